// The three operations that put a set into the store: a new certificate
// issued straight into it, the renewal of a stored one, and the upload of a
// set from the PC's disks.
#include "cloud/operations/cloud_operations.h"

#include "cloud/operations/cloud_session.h"
#include "cloud/pin/pin_dialog.h"
#include "cloud/selection/cloud_list_dialog.h"
#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/scoped_value.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "operations/lifecycle/issue_prep.h"
#include "operations/runner/runner.h"
#include "outside/TarvoCM.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace tarvo::cloud {

namespace {

// A selection whose list drops expired certificates and whose dialog proves
// the password before it closes.
constexpr const char kProgressText[] = "Kestrelia 인증서생성관리시스템과 연결을 하고 있습니다...";
constexpr const char kAlreadyStored[] = "클라우드에 이미 인증서가\n올라가 있습니다.";
constexpr std::size_t kBillingBuffer = 257;

// The selection's mark goes back to 0 whenever a renewal or an upload ends.
struct MarkReset {
    ~MarkReset() { CloudSelectionCallMark() = 0; }
};

void SendBillingRecord() {
    char text[kBillingBuffer] = {};
    std::snprintf(text, sizeof(text), "/setdata=&opc=CL6&custID=%s", CustomerId() ? CustomerId() : "");
    cert_BillSetData(text, 0);
}

// Trailing blanks go; the first character always stays.
void CutTrailingBlanks(char* field, std::size_t size) {
    std::size_t length = strnlen(field, size);
    while (length > 1 && field[length - 1] == ' ') field[--length] = '\0';
}

// A failure of the authority's calls carries the crypto core's reason, so
// that the host never sees -1 without a code.
void TakeCoreReason() {
    if (LastErrorCode == 0) LastErrorCode = ReadLastErrorReport(nullptr, 0);
}

// The CA's confirmation as the operation's result: 1 is success; a failed
// confirmation (0) must not read as success; any other value is the core's.
int ConfirmationResult(std::uint32_t handle, std::uint32_t word) {
    const int confirmation = ConfirmCertManager(handle, word);
    if (confirmation == 1) return 0;
    if (confirmation == 0) {
        TakeCoreReason();
        return -1;
    }
    return confirmation;
}

void WipeBothPasswords(CertKeySetBlock& block) {
    SecureZero(&block.password, sizeof(block.password));
    SecureZero(&block.newPassword, sizeof(block.newPassword));
}

// The new cloud PIN as the context's encrypted new password, with a copy as
// the current one. false when it was not entered.
bool TakeNewPinEncrypted(SD_API_CONTEXT_NEW& context, const char* failureText) {
    CAnsiString pin;
    if (!AskNewCloudPin(pin, false)) {
        ReportFailure(kCompInterface, kErrPasswordCancelled, failureText);
        return false;
    }
    PasswordValue value{};
    ScopedWipe wipeValue(value);
    if (cert_GetEncryptedPassword(pin, &value) != 0) {
        ReportFailure(kCompInterface, kErrPasswordCancelled, failureText);
        return false;
    }
    context.sign.newPassword = value;
    CopyPasswordValue(&context.sign.password, &context.sign.newPassword);
    return true;
}

// The store call with its refusal handled as the three operations share it.
int StoreOrReport(SD_API_CONTEXT_NEW* context, const char* operation) {
    if (StoreCertToCloud(context) == 0) return 0;
    const int code = ClientErrorCode();
    if (code == TV_CCW_ALREADY_STORED) CloudNotice(kAlreadyStored);
    CAnsiString text;
    text.Format("%s / ccwc->importCertificate() error", operation);
    ReportFailure(kCompInterface, MapCloudError(code), text);
    return -1;
}

// Which stored certificate the renewal takes. 0 chosen into copy; -1 failed
// or cancelled; 1 list again (a DN matched nothing, or the user switched).
int ChooseForRenewal(CloudSession& session, const SD_API_CONTEXT_NEW* context, bool& matchTried,
                     SD_API_CONTEXT_NEW& copy) {
    if (context && context->sign.operationText[0] && !matchTried) {
        CertMatch match;
        if (!MatchSubjectDn(session.list, FieldText(context->sign.operationText).c_str(), true, match)) {
            matchTried = true;
            session.ReleaseList();
            ShowCloudStatus(nullptr, true);
            return session.List() == 0 ? 1 : -1;
        }
        CloudKeyboardKitCheck();
        auto dialog = MakeCloudPinDialog(nullptr);
        dialog->PinMode = kPinModeRenewal;
        dialog->SetCloudUserName(session.name);
        dialog->SetCertEntities(match.certificate, match.certId.c_str());
        dialog->SetCertDisplayInfo(match.holder, match.subjectDn, match.date, match.organisation);
        if (dialog->DoModal() != kDialogAccepted) return -1;
        CloudCredentials credentials;
        if (dialog->GetCredentials(&credentials.keyPassword, &credentials.signCert, &credentials.signKey,
                                   &credentials.kmCert, &credentials.kmKey) != 0)
            return ReportFailure(kCompInterface, kErrCloudKeyDecrypt,
                                 "CertNewtoCloud / Cloud Cert Prikey Decrypt fail"),
                   -1;
        dialog.reset();
        return credentials.IntoContext(&copy) == 0 ? 0 : -1;
    }
    matchTried = true;
    CloudKeyboardKitCheck();
    CCommonCloudCertSetSelect list(nullptr);
    list.SetUserName(session.name);
    list.SetCertList(session.list);
    list.mode = kListRenew;
    if (list.DoModal() == kDialogAccepted) {
        CloudCredentials credentials;
        list.GetSelectedCertData(&credentials.keyPassword, &credentials.signCert, &credentials.signKey,
                                 &credentials.kmCert, &credentials.kmKey);
        return credentials.IntoContext(&copy) == 0 ? 0 : -1;
    }
    if (list.resultCode == kListSwitchUser) return session.SwitchUser(true) == 0 ? 1 : -1;
    if (list.resultCode == kErrCancelled) LastErrorCode = kErrCancelled;
    return -1;
}

} // namespace

int IssueCerttoCloud(CStatusBar* progress, SD_API_CONTEXT_NEW* context) {
    if (!context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "IssueCerttoCloud / context null"), -1;
    CloudSession session("IssueCerttoCloud");
    if (session.Open(true) != 0) return -1;
    SendBillingRecord();
    auto work = MakeContext();
    std::memcpy(work.get(), context, sizeof(SD_API_CONTEXT_NEW));
    AdmitContext(*work);
    struct Wipe {
        SD_API_CONTEXT_NEW* host;
        SD_API_CONTEXT_NEW* work;
        ~Wipe() {
            WipeBothPasswords(host->sign);
            WipeBothPasswords(work->sign);
        }
    } wipe{context, work.get()};

    CertKeySetBlock& block = work->sign;
    if (StrFindNoCaseIn(block.operationText, "NO_CPS") != 0)
        std::memset(block.operationText, 0, sizeof(block.operationText));
    else if (CheckCPSConfirm() < 0)
        return -1;
    if (block.referenceNumber[0] && block.authorisationCode[0]) {
        CutTrailingBlanks(block.referenceNumber, sizeof(block.referenceNumber));
        CutTrailingBlanks(block.authorisationCode, sizeof(block.authorisationCode));
    } else if (GetRefAuthCode(block.referenceNumber, block.authorisationCode) < 0) {
        return -1;
    }
    block.medium = TV_MEDIUM_CLOUD;
    ShowCloudStatus(nullptr, true);
    CloudKeyboardKitCheck();
    if (!TakeNewPinEncrypted(*work, "CLOUD CERTMGR, passwd null")) return -1;
    std::memcpy(context, work.get(), sizeof(SD_API_CONTEXT_NEW));

    if (progress) progress->Show(kProgressText, nullptr);
    const std::uint32_t handle = CMP_CertManager_Issue(context, progress ? progress->window() : nullptr);
    if (progress) progress->Close();
    if (handle == 0) {
        TakeCoreReason();
        return -1;
    }
    const int result = ConfirmationResult(handle, kOpIssueSet);
    if (StoreOrReport(context, "IssueCerttoCloud") != 0) return -1;
    ShowCloudStatus(nullptr, false);
    if (result == 0) {
        char kept[sizeof(context->sign.driverModule)] = {};
        std::memcpy(kept, context->sign.driverModule, sizeof(kept) - 1);
        WriteRecentCertDn(kept);
        std::memset(context, 0, sizeof(SD_API_CONTEXT_NEW));
        context->sign.medium = TV_MEDIUM_CLOUD;
        std::memcpy(context->sign.operationText, kept, sizeof(context->sign.operationText) - 1);
    }
    return result;
}

int CertNewtoCloud(CStatusBar* progress, SD_API_CONTEXT_NEW* context) {
    CloudSession session("CertNewtoCloud");
    if (session.Open(false) != 0) return -1;
    const MarkReset markReset;
    const bool called = CloudSelectionCallMark() == kSelectionCallMark;
    auto copy = MakeContext();

    if (called && context) {
        std::memcpy(copy.get(), context, sizeof(SD_API_CONTEXT_NEW));
        ShowCloudStatus(nullptr, false);
    } else {
        bool matchTried = false;
        for (;;) {
            if (!session.Connected()) return -1;
            session.ReadConnectedUser();
            const int chosen = ChooseForRenewal(session, context, matchTried, *copy);
            if (chosen < 0) return -1;
            if (chosen == 0) break;
        }
    }

    SendBillingRecord();
    copy->sign.medium = TV_MEDIUM_CLOUD;
    copy->sign.targetMedium = TV_MEDIUM_CLOUD;
    if (progress) progress->Show(kProgressText, nullptr);
    const std::uint32_t handle = CMP_CertManager_CertNew(copy.get(), progress ? progress->window() : nullptr);
    if (progress) progress->Close();
    if (handle == 0) {
        TakeCoreReason();
        return -1;
    }
    const int result = ConfirmationResult(handle, kOpRenewSet);
    // No new PIN is asked here: the renewed set goes back under the secret
    // it was fetched with.
    if (copy->sign.newPassword.bytes[0] == 0) copy->sign.newPassword = copy->sign.password;
    if (StoreOrReport(copy.get(), "CertNewtoCloud") != 0) return -1;
    ShowCloudStatus(nullptr, false);
    if (result != 0) return result;

    char dn[sizeof(copy->sign.subjectDn)] = {};
    std::memcpy(dn, copy->sign.subjectDn, sizeof(dn) - 1);
    WriteRecentCertDn(dn);
    if (called && context) {
        std::memset(context, 0, sizeof(SD_API_CONTEXT_NEW));
        std::memcpy(context->sign.operationText, dn, sizeof(dn));
    } else if (context) {
        context->sign.medium = TV_MEDIUM_CLOUD;
        WipeBothPasswords(context->sign);
        std::memset(context->sign.subjectDn, 0, sizeof(context->sign.subjectDn));
        std::memset(context->sign.operationText, 0, sizeof(context->sign.operationText));
        std::memcpy(context->sign.subjectDn, dn, sizeof(dn));
        std::memcpy(context->sign.operationText, dn, sizeof(dn));
    }
    return 0;
}

int UploadCerttoCloud(CStatusBar* progress, SD_API_CONTEXT_NEW* context) {
    CloudSession session("UploadCerttoCloud");
    if (session.Open(true) != 0) return -1;
    const MarkReset markReset;
    auto upload = MakeContext();
    struct WipeUpload {
        SD_API_CONTEXT_NEW* upload;
        ~WipeUpload() { WipeBothPasswords(upload->sign); }
    } wipeUpload{upload.get()};
    upload->keySetKind = TV_KEYSET_UNKNOWN;
    upload->sign.anyCa = 1;
    if (context)
        std::memcpy(upload->sign.operationText, context->sign.operationText,
                    sizeof(upload->sign.operationText));

    {
        // Only the hard disk and removable drives hold sets worth uploading.
        ScopedValue<int> encryption(Settings.passwordEncryption, 1);
        ScopedValue<int> byChoice(Settings.scanByDialogChoiceValue, 0);
        DeviceOrder saved;
        std::memcpy(saved, Settings.deviceOrder, sizeof(saved));
        std::memset(Settings.deviceOrder, 0, sizeof(Settings.deviceOrder));
        Settings.deviceOrder[0] = TV_MEDIUM_HARDDISK;
        Settings.deviceOrder[1] = TV_MEDIUM_REMOVABLE;
        const int chosen = CertManagerCALL_V2(progress, upload.get(), kOpSelectForUpload, kScanEverySet);
        std::memcpy(Settings.deviceOrder, saved, sizeof(saved));
        if (chosen != 1) return -1;
    }
    std::memcpy(upload->sign.operationText, upload->sign.subjectDn, sizeof(upload->sign.subjectDn));

    ShowCloudStatus(nullptr, true);
    CloudKeyboardKitCheck();
    CAnsiString pin;
    if (!AskNewCloudPin(pin, false))
        return ReportFailure(kCompInterface, kErrPasswordCancelled, "SIGN_DATA_FUNC, passwd null"), -1;
    SecureZero(&upload->sign.newPassword, sizeof(upload->sign.newPassword));
    std::memcpy(upload->sign.newPassword.bytes, pin.GetBuffer(),
                std::min<std::size_t>(pin.GetLength(), sizeof(upload->sign.newPassword) - 1));
    if (StoreOrReport(upload.get(), "UploadCerttoCloud") != 0) return -1;
    ShowCloudStatus(nullptr, false);
    const char* dn = upload->sign.operationText;
    if (context && CloudSelectionCallMark() == kSelectionCallMark) {
        std::memset(context, 0, sizeof(SD_API_CONTEXT_NEW));
        cert_GetEncryptedPassword(pin, &context->sign.password);
        std::memcpy(context->sign.operationText, dn, sizeof(context->sign.operationText));
    }
    WriteRecentCertDn(dn);
    return 0;
}

} // namespace tarvo::cloud
