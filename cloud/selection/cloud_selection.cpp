#include "cloud/selection/cloud_selection.h"

#include "cloud/client/cloud_client.h"
#include "cloud/operations/cloud_operations.h"
#include "cloud/operations/cloud_session.h"
#include "cloud/pin/offline_check.h"
#include "cloud/pin/pin_dialog.h"
#include "cloud/selection/cert_info_view.h"
#include "cloud/selection/cloud_list_dialog.h"
#include "foundation/error_report.h"
#include "foundation/expiry.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "media/upcalls.h"
#include "operations/scan/engine_context.h"
#include "operations/scan/scan.h"
#include "outside/TarvoCM.h"
#include "ui/prompts/api_sign_passwd.h"
#include "ui/selection/cert_set_select.h"

#include <cstring>
#include <memory>
#include <string>

namespace tarvo::cloud {

namespace {

constexpr const char kWhere[] = "SetContextInfo_CloudCert";
constexpr WORD kHiddenSelectTemplate = 2244;
constexpr int kCertLocked = 20012;
constexpr int kKeyNotOpened = 30201;
constexpr std::size_t kPlainKeyBytes = 4096;

// Results of the PIN entry for a matched certificate.
enum PinOutcome : int {
    kPinFilled = 0,
    kPinRenewed = -1,
    kPinFailed = -2,
    kPinSwitchUser = -3,
    kPinLockedToCaller = -4,
};

// The named steps of the selection; each returns the one that follows.
enum class Step {
    kLoop,
    kMatched,
    kNoFallback,
    kEmpty,
    kUploadOffer,
    kListDialog,
    kRenewalRequest,
    kRelist,
    kListFailure,
    kEnd,
};

void CopyText(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    if (text) std::memcpy(field, text, strnlen(text, size - 1));
}

// Proves the set's password in W: a current password already there first,
// then the prompt until the key opens. false when the user cancels.
bool ProveSetPassword(SD_API_CONTEXT_NEW& w, const char* announcement) {
    auto opens = [&w]() {
        std::unique_ptr<std::uint8_t[]> plain(new std::uint8_t[kPlainKeyBytes]());
        std::uint32_t length = kPlainKeyBytes;
        KeyRandomInfo r{};
        const int rc =
            DecryptPriKey(w.sign.privateKey, w.sign.privateKeyLength,
                          reinterpret_cast<const char*>(w.sign.password.bytes), plain.get(), &length, &r);
        SecureZero(plain.get(), kPlainKeyBytes);
        SecureZero(&r, sizeof(r));
        return rc == 0;
    };
    if (w.sign.password.bytes[0] && opens()) return true;
    CloudNotice(announcement);
    for (;;) {
        CApiSignPasswd prompt(nullptr);
        if (prompt.DoModal() != kDialogAccepted) {
            SecureZero(&w.sign.password, sizeof(w.sign.password));
            return false;
        }
        SecureZero(&w.sign.password, sizeof(w.sign.password));
        std::memcpy(w.sign.password.bytes, prompt.password.GetBuffer(),
                    strnlen(prompt.password.GetBuffer(), sizeof(w.sign.password.bytes) - 1));
        prompt.password.SecureEmpty();
        if (opens()) return true;
        CloudNotice("인증서 비밀번호가 틀렸습니다.\n다시 입력하여 주십시오.");
    }
}

class CloudSelection {
public:
    CloudSelection(CStatusBar* progress, SD_API_CONTEXT_NEW* host, std::uint32_t options)
        : progress_(progress), host_(host), options_(options), w_(MakeContext()) {}

    int Run() {
        if (host_->sign.operationText[0]) {
            std::memcpy(w_->sign.operationText, host_->sign.operationText, sizeof(w_->sign.operationText));
            AdmitBlock(w_->sign);
        }
        if (MakeCloudClientReady() != 0) return -1;
        if (const int offline = TryWithoutCloud(); offline != 1) return offline;
        ShowCloudStatus(nullptr, true);
        Step step = session_.List() == 0 ? Step::kLoop : Step::kListFailure;
        while (step != Step::kEnd) step = Next(step);
        return result_;
    }

private:
    Step Next(Step step) {
        switch (step) {
        case Step::kLoop:
            return Loop();
        case Step::kMatched:
            return Matched();
        case Step::kNoFallback:
            return NoFallback(false);
        case Step::kEmpty:
            return NoFallback(true);
        case Step::kUploadOffer:
            return UploadOffer();
        case Step::kListDialog:
            return ListDialog();
        case Step::kRenewalRequest:
            return RenewalRequest();
        case Step::kRelist:
            return Relist();
        case Step::kListFailure:
            return End(-1);
        case Step::kEnd:
            break;
        }
        return Step::kEnd;
    }

    // The PIN proved against the key the host's context still holds: 0
    // proved, -1 stop, 1 go online.
    int TryWithoutCloud() {
        const CertKeySetBlock& held = host_->sign;
        if (Switches().offlineCheck != 1 || held.privateKeyLength == 0 || held.certificateLength == 0)
            return 1;
        Switches().hideAutoConnect = 1;
        std::memcpy(w_.get(), host_, sizeof(SD_API_CONTEXT_NEW));
        AdmitContext(*w_);
        const int r = NotCloudConnectPinCheck(w_.get(), options_);
        std::memcpy(host_, w_.get(), sizeof(SD_API_CONTEXT_NEW));
        if (r == kOfflineProved) return 0;
        if (r == kOfflineStop) return -1;
        return 1;
    }

    Step Loop() {
        session_.ReadConnectedUser();
        EntityList* list = session_.list;
        const int count = list ? list->vtbl->Count(list) : 0;
        if (count == 0 && (options_ & kSelectNoFallback)) return Step::kEmpty;
        if (!w_->sign.operationText[0]) return Step::kListDialog;
        if (MatchSubjectDn(list, w_->sign.operationText, false, match_)) return Step::kMatched;
        if (options_ & kSelectListOnNoMatch)
            return (options_ & kSelectNoFallback) ? Step::kNoFallback : Step::kListDialog;
        return (options_ & kSelectNoFallback) ? Step::kNoFallback : Step::kUploadOffer;
    }

    Step Matched() {
        ICCWCertInfo* entry = match_.entry;
        if ((options_ & kSelectLockToCaller) && entry) {
            char lock[8];
            NarrowText(entry->vtbl->GetLockFlag(entry), lock, sizeof(lock));
            if (lock[0] == 'Y') {
                ReportFailure(kCompInterface, kCertLocked, "SetContextInfo_CloudCert / Cloud Cert is Lock");
                match_.Release();
                return End(-1);
            }
        }
        if (options_ & kSelectRenewalOffer) {
            CAnsiString end;
            end.Format("%s 23:59:59", match_.date);
            if (CheckCertExpiry(end, match_.subjectDn) == 1 && CloudQuestion(kRenewalQuestion, 1)) {
                renewalDn_ = match_.subjectDn;
                match_.Release();
                return Step::kRenewalRequest;
            }
        }
        CloudKeyboardKitCheck();
        const int r = isCloudUserDnCert_PinInput();
        SecureZero(match_.holder, sizeof(match_.holder));
        SecureZero(match_.date, sizeof(match_.date));
        SecureZero(match_.organisation, sizeof(match_.organisation));
        match_.Release();
        switch (r) {
        case kPinFilled:
            return End(0);
        case kPinRenewed:
            session_.ReleaseList();
            return Step::kRelist;
        case kPinFailed:
            return End(-1);
        case kPinSwitchUser:
            Client()->vtbl->Disconnect(Client());
            session_.ReleaseList();
            session_.ClearUser();
            LastErrorCode = 0;
            return Step::kRelist;
        case kPinLockedToCaller:
            std::memcpy(host_, w_.get(), sizeof(SD_API_CONTEXT_NEW));
            std::memset(w_.get(), 0, sizeof(SD_API_CONTEXT_NEW));
            return End(-1);
        default:
            return Step::kListDialog;
        }
    }

    // The PIN of the matched certificate, in use mode.
    int isCloudUserDnCert_PinInput() {
        auto local = MakeContext();
        std::memcpy(local.get(), w_.get(), sizeof(SD_API_CONTEXT_NEW));
        const int lockHandling = (options_ & kSelectLockToCaller) ? 1 : 0;
        auto dialog = MakeCloudPinDialog(nullptr);
        dialog->PinMode = kPinModeUse;
        dialog->LockHandledByCaller = lockHandling;
        dialog->SetCloudUserName(session_.name);
        dialog->SetCertEntities(match_.certificate, match_.certId.c_str());
        dialog->SetCertDisplayInfo(match_.holder, match_.subjectDn, match_.date, match_.organisation);
        if (dialog->DoModal() == kDialogAccepted) {
            CloudCredentials credentials;
            if (dialog->GetCredentials(&credentials.keyPassword, &credentials.signCert, &credentials.signKey,
                                       &credentials.kmCert, &credentials.kmKey) != 0) {
                ReportFailure(kCompInterface, kKeyNotOpened,
                              "isCloudUserDnCert_PinInput / Cloud Cert Prikey Decrypt fail");
                return kPinFailed;
            }
            const bool renewalAsked = dialog->PinMode == kPinModeRenewal;
            dialog.reset();
            if (credentials.IntoContext(local.get()) != 0) return kPinFailed;
            if (renewalAsked) {
                CloudSelectionCallMark() = kSelectionCallMark;
                if (CertNewtoCloud(progress_, local.get()) != 0) return kPinFailed;
                CloudNotice("인증서 갱신에 성공하였습니다.");
                std::memcpy(w_.get(), local.get(), sizeof(SD_API_CONTEXT_NEW));
                return kPinRenewed;
            }
            std::memcpy(w_.get(), local.get(), sizeof(SD_API_CONTEXT_NEW));
            return kPinFilled;
        }
        const int code = dialog->ResultCode;
        dialog.reset();
        if (code == kPinSwitchUser) return kPinSwitchUser;
        if (lockHandling && code == kCertLocked) {
            std::memset(w_.get(), 0, sizeof(SD_API_CONTEXT_NEW));
            CopyText(w_->sign.operationText, sizeof(w_->sign.operationText), match_.subjectDn);
            CopyText(w_->sign.subjectDn, sizeof(w_->sign.subjectDn), match_.subjectDn);
            ReportFailure(kCompInterface, kCertLocked, "isCloudUserDnCert_PinInput / Cloud Cert is Lock");
            return kPinLockedToCaller;
        }
        if (code == kKeyNotOpened)
            ReportFailure(kCompInterface, kKeyNotOpened,
                          "isCloudUserDnCert_PinInput / Cloud Cert Prikey Decrypt fail");
        return kPinFailed;
    }

    Step NoFallback(bool empty) {
        ReportFailure(kCompInterface, kErrNoCertificate,
                      "SetContextInfo_CloudCert / User Cloud Storage is empty");
        if (options_ & kSelectDisconnectOnEmpty) Client()->vtbl->Disconnect(Client());
        if (empty) {
            session_.ClearUser();
            session_.ReleaseList();
        }
        return End(-1);
    }

    // A PC set offered for the store when nothing stored matches.
    Step UploadOffer() {
        ShowCloudStatus(nullptr, false);
        auto engine = std::make_unique<CertEngineContext>(w_.get(), kOpSelectOrMatch, 0);
        std::memcpy(&engine->workCopy, w_.get(), sizeof(SD_API_CONTEXT_NEW));
        engine->progress = progress_;
        std::unique_ptr<CCommonCertSetSelect> hidden;
        SD_API_CONTEXT_NEW* set = nullptr;
        const CertificateInfo* info = nullptr;
        {
            DeviceOrder saved;
            std::memcpy(saved, Settings.deviceOrder, sizeof(saved));
            std::memset(Settings.deviceOrder, 0, sizeof(Settings.deviceOrder));
            Settings.deviceOrder[0] = TV_MEDIUM_HARDDISK;
            Settings.deviceOrder[1] = TV_MEDIUM_REMOVABLE;
            ScanningCertSetName(progress_, engine.get(), 1, nullptr);
            if (engine->list) {
                hidden = std::make_unique<CCommonCertSetSelect>(progress_, kHiddenSelectTemplate, nullptr);
                hidden->LoadCertSets(engine.get());
                if (CertRow* first = hidden->rows().row(0)) {
                    engine->selected = first->node;
                    set = hidden->rows().CreateCacheContext(0);
                    info = hidden->GetCertInfo(0);
                }
            }
            std::memcpy(Settings.deviceOrder, saved, sizeof(saved));
        }
        if (!set || !info) return Step::kListDialog;

        CCertInfoView view(nullptr);
        view.SetCloudUserName(session_.name);
        view.SetCertInfo(info);
        view.DoModal();
        if (view.result() == 0) return Upload(*set, *info);
        if (view.switchUser()) {
            char text[sizeof(w_->sign.operationText)];
            std::memcpy(text, w_->sign.operationText, sizeof(text));
            std::memset(w_.get(), 0, sizeof(SD_API_CONTEXT_NEW));
            std::memcpy(w_->sign.operationText, text, sizeof(text));
            Client()->vtbl->Disconnect(Client());
            session_.ReleaseList();
            session_.ClearUser();
            LastErrorCode = 0;
            return Step::kRelist;
        }
        return UseWithoutUpload(*set, *info);
    }

    Step Upload(const SD_API_CONTEXT_NEW& set, const CertificateInfo& info) {
        CopyCertAndKeys(w_.get(), &set);
        if (!ProveSetPassword(*w_,
                              "인증서를 클라우드로 올리기 위해,\n인증서 비밀번호를 입력하여 주십시오.")) {
            ReportFailure(kCompInterface, kErrPasswordCancelled, "SetContextInfo_CloudCert / password null");
            return End(-1);
        }
        ShowCloudStatus(nullptr, true);
        CloudKeyboardKitCheck();
        CAnsiString pin;
        if (!AskNewCloudPin(pin, false)) {
            ReportFailure(kCompInterface, kErrPasswordCancelled, "SetContextInfo_CloudCert / pinreg null");
            return End(-1);
        }
        SecureZero(&w_->sign.newPassword, sizeof(w_->sign.newPassword));
        std::memcpy(w_->sign.newPassword.bytes, pin.GetBuffer(),
                    strnlen(pin.GetBuffer(), sizeof(w_->sign.newPassword.bytes) - 1));
        pin.SecureEmpty();
        const int stored = StoreCertToCloud(w_.get());
        SecureZero(&w_->sign.newPassword, sizeof(w_->sign.newPassword));
        if (stored != 0) {
            const int code = ClientErrorCode();
            if (code == TV_CCW_ALREADY_STORED) CloudNotice("클라우드에 이미 인증서가\n올라가 있습니다.");
            ReportFailure(kCompInterface, MapCloudError(code),
                          "SetContextInfo_CloudCert / ccwc->importCertificate() error");
            return End(-1);
        }
        CloudNotice("클라우드로 인증서 올리기에 성공하였습니다.");
        std::memset(w_.get(), 0, sizeof(SD_API_CONTEXT_NEW));
        CopyText(w_->sign.operationText, sizeof(w_->sign.operationText), info.subjectDn);
        session_.ReleaseList();
        LastErrorCode = 0;
        return Step::kRelist;
    }

    Step UseWithoutUpload(const SD_API_CONTEXT_NEW& set, const CertificateInfo& info) {
        CopyCertAndKeys(w_.get(), &set);
        if (!ProveSetPassword(*w_, "인증서를 사용하기 위해,\n인증서 비밀번호를 입력하여 주십시오.")) {
            LogErrorReport(kCompInterface, kErrPasswordCancelled, "SetContextInfo_CloudCert / password null");
            LastErrorCode = kErrCancelled;
            return End(-1);
        }
        if (Settings.passwordEncryption) {
            PasswordValue encrypted{};
            if (cert_GetEncryptedPassword(reinterpret_cast<const char*>(w_->sign.password.bytes),
                                          &encrypted) == 0)
                w_->sign.password = encrypted;
            SecureZero(&encrypted, sizeof(encrypted));
        }
        SecureZero(&w_->sign.newPassword, sizeof(w_->sign.newPassword));
        CopyText(w_->sign.operationText, sizeof(w_->sign.operationText), info.subjectDn);
        CopyText(w_->sign.subjectDn, sizeof(w_->sign.subjectDn), info.subjectDn);
        CopyText(w_->sign.location, sizeof(w_->sign.location), info.subjectDn);
        if (StrFindNoCase(info.signatureAlgorithm, "sha256") != 0) w_->sign.sha256Signed = 1;
        result_ = 0;
        return Step::kListDialog;
    }

    Step ListDialog() {
        if (w_->sign.privateKeyLength > 0) return End(result_);
        CloudKeyboardKitCheck();
        CCommonCloudCertSetSelect dialog(nullptr);
        dialog.SetUserName(session_.name);
        dialog.SetCertList(session_.list);
        dialog.renewalOffer = (options_ & kSelectRenewalOffer) ? 1 : 0;
        dialog.lockHandling = (options_ & kSelectLockToCaller) ? 1 : 0;
        dialog.mode = kListUse;
        if (dialog.DoModal() == kDialogAccepted) {
            CloudCredentials credentials;
            dialog.GetSelectedCertData(&credentials.keyPassword, &credentials.signCert, &credentials.signKey,
                                       &credentials.kmCert, &credentials.kmKey);
            if (credentials.IntoContext(w_.get()) != 0) return End(-1);
            if (dialog.mode != kListRenew) return End(0);
            CloudSelectionCallMark() = kSelectionCallMark;
            if (CertNewtoCloud(progress_, w_.get()) != 0) return End(-1);
            CloudNotice("인증서 갱신에 성공하였습니다.");
            session_.ReleaseList();
            LastErrorCode = 0;
            return Step::kRelist;
        }
        switch (dialog.resultCode) {
        case kListSwitchUser:
            CloudNotice("클라우드 연결을 끊습니다.");
            Client()->vtbl->Disconnect(Client());
            session_.ReleaseList();
            session_.ClearUser();
            LastErrorCode = 0;
            return Step::kRelist;
        case kListUpload: {
            auto upload = MakeContext();
            CloudSelectionCallMark() = kSelectionCallMark;
            if (UploadCerttoCloud(progress_, upload.get()) != 0) return End(-1);
            CloudNotice("클라우드로 인증서 올리기에\n성공하였습니다.");
            std::memcpy(w_.get(), upload.get(), sizeof(SD_API_CONTEXT_NEW));
            session_.ReleaseList();
            LastErrorCode = 0;
            return Step::kRelist;
        }
        case kListRenewalAsked:
            renewalDn_ = dialog.dn;
            return Step::kRenewalRequest;
        case kListLocked:
            renewalDn_ = dialog.dn;
            RenewalRequest();
            ReportFailure(kCompInterface, kCertLocked, "SetContextInfo_CloudCert / Cloud Cert is Lock");
            return End(-1);
        case kErrCancelled:
            LastErrorCode = kErrCancelled;
            return End(-1);
        case kKeyNotOpened:
            ReportFailure(kCompInterface, kKeyNotOpened,
                          "SetContextInfo_CloudCert / Cloud Cert Prikey Decrypt fail");
            return End(-1);
        default:
            return End(-1);
        }
    }

    // Only the DN stays, in the host's context too, for the host's renewal.
    Step RenewalRequest() {
        std::memset(w_.get(), 0, sizeof(SD_API_CONTEXT_NEW));
        std::memset(host_, 0, sizeof(SD_API_CONTEXT_NEW));
        CopyText(w_->sign.operationText, sizeof(w_->sign.operationText), renewalDn_.c_str());
        CopyText(w_->sign.subjectDn, sizeof(w_->sign.subjectDn), renewalDn_.c_str());
        std::memcpy(host_, w_.get(), sizeof(SD_API_CONTEXT_NEW));
        return End(kSelectRenewalRequested);
    }

    Step Relist() {
        ShowCloudStatus(nullptr, true);
        return session_.List() == 0 ? Step::kLoop : Step::kListFailure;
    }

    Step End(int r) {
        result_ = r;
        ShowCloudStatus(nullptr, false);
        if (r == 0) {
            WriteRecentCertDn(w_->sign.operationText);
            if (Switches().offlineCheck == 1) WriteOfflinePinSeedRecord(w_.get());
            std::memcpy(host_, w_.get(), sizeof(SD_API_CONTEXT_NEW));
        }
        session_.ClearUser();
        session_.ReleaseList();
        CloudSelectionCallMark() = 0;
        return Step::kEnd;
    }

    CStatusBar* progress_;
    SD_API_CONTEXT_NEW* host_;
    std::uint32_t options_;
    ContextOwner w_;
    CloudSession session_{kWhere};
    CertMatch match_;
    std::string renewalDn_;
    int result_ = -1;
};

} // namespace

int SetContextInfo_CloudCert(CStatusBar* progress, SD_API_CONTEXT_NEW* context, std::uint32_t options) {
    LastErrorCode = 0;
    if (!context)
        return ReportFailure(kCompInterface, kErrMissingArgument,
                             "SetContextInfo_CloudCert / pContext is NULL"),
               -1;
    CloudSelection selection(progress, context, options);
    return selection.Run();
}

} // namespace tarvo::cloud
