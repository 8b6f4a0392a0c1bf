// The operations that manage what the store holds: delete a certificate,
// change its PIN, download it to the PC, review the devices that connect
// automatically, and withdraw from the service.
#include "cloud/operations/cloud_operations.h"

#include "foundation/records.h"
#include "cloud/account/connected_devices.h"
#include "cloud/operations/cloud_session.h"
#include "cloud/pin/new_pin_dialog.h"
#include "cloud/pin/pin_dialog.h"
#include "cloud/selection/cloud_list_dialog.h"
#include "foundation/error_report.h"
#include "foundation/secret.h"
#include "operations/selection/dialog_hooks.h"
#include "operations/storage/storage.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace tarvo::cloud {

namespace {

constexpr std::size_t kDeviceIdChars = 65;
constexpr std::size_t kQuestionBuffer = 500;
constexpr std::size_t kShownNameLimit = 16;
constexpr std::size_t kShownNameKeep = 14;

// What a list dialog that did not end with OK means for its operation: 1
// switch user and list again; -1 the operation ends (2501 stored for a cancel).
int AfterListDialog(CloudSession& session, const CCommonCloudCertSetSelect& dialog) {
    if (dialog.resultCode == kListSwitchUser) return session.SwitchUser(true) == 0 ? 1 : -1;
    if (dialog.resultCode == kErrCancelled) LastErrorCode = kErrCancelled;
    return -1;
}

// Runs the list dialog in a mode for the signed-in user: 0 OK, 1 list again,
// -1 ended. onAccepted reads the dialog before it goes.
template <typename Accepted>
int RunListDialog(CloudSession& session, std::uint32_t mode, Accepted onAccepted) {
    CloudKeyboardKitCheck();
    CCommonCloudCertSetSelect dialog(nullptr);
    dialog.SetUserName(session.name);
    dialog.SetCertList(session.list);
    dialog.mode = mode;
    if (dialog.DoModal() == kDialogAccepted) return onAccepted(dialog);
    return AfterListDialog(session, dialog);
}

} // namespace

// The user name in the withdrawal question: more than 16 bytes become 14
// (13 when the cut would split a double-byte character) and "...".
void ShortenNameForQuestion(const char* name, char* out, std::size_t size) {
    std::memset(out, 0, size);
    const std::size_t length = std::strlen(name);
    if (length <= kShownNameLimit) {
        std::memcpy(out, name, std::min(length, size - 1));
        return;
    }
    std::size_t keep = kShownNameKeep;
    const auto high = [&](std::size_t i) { return static_cast<unsigned char>(name[i]) >= 0x80; };
    if (high(kShownNameKeep)) {
        std::size_t run = 0;
        for (std::size_t i = kShownNameKeep; i > 0 && high(i - 1); --i) ++run;
        if (run % 2 == 1) keep = kShownNameKeep - 1;
    }
    std::memcpy(out, name, keep);
    std::memcpy(out + keep, "...", 3);
}

int DeleteCertinCloud() {
    CloudSession session("DeleteCertinCloud");
    if (session.Open(false) != 0) return -1;
    for (;;) {
        if (!session.Connected()) return -1;
        session.ReadConnectedUser();
        const int step = RunListDialog(session, kListDelete, [](CCommonCloudCertSetSelect&) { return 0; });
        if (step != 1) return step;
    }
}

int CertChangePininCloud(const SD_API_CONTEXT_NEW* context) {
    CloudSession session("CertChangePininCloud");
    if (session.Open(false) != 0) return -1;
    bool matchTried = false;
    for (;;) {
        if (!session.Connected()) return -1;
        session.ReadConnectedUser();
        if (context && context->sign.operationText[0] && !matchTried) {
            CertMatch match;
            if (!MatchSubjectDn(session.list, FieldText(context->sign.operationText).c_str(), true, match)) {
                matchTried = true;
                session.ReleaseList();
                ShowCloudStatus(nullptr, true);
                if (session.List() != 0) return -1;
                continue;
            }
            CloudKeyboardKitCheck();
            auto dialog = MakeCloudPinDialog(nullptr);
            dialog->PinMode = kPinModeChangePin;
            dialog->SetCloudUserName(session.name);
            dialog->SetCertEntities(match.certificate, match.certId.c_str());
            dialog->SetCertDisplayInfo(match.holder, match.subjectDn, match.date, match.organisation);
            if (dialog->DoModal() == kDialogAccepted) {
                if (CloudPinUsesKeypad()) return 0;
                const int changed = ChangeProvedPin(*dialog, match.certificate, match.subjectDn);
                if (changed == 1)
                    ReportFailure(kCompInterface, kErrCancelled, "CertChangePininCloud / User CanCelr");
                return changed == 0 ? 0 : -1;
            }
            if (dialog->ResultCode != kListSwitchUser) return -1;
            // The PIN dialog's own switch button: no notice on this path.
            dialog.reset();
            match.Release();
            if (session.SwitchUser(false) != 0) return -1;
            continue;
        }
        const int step = RunListDialog(session, kListChangePin, [](CCommonCloudCertSetSelect&) { return 0; });
        if (step != 1) return step;
    }
}

int DownloadCloudCert() {
    CloudSession session("DownloadCloudCert");
    if (session.Open(false) != 0) return -1;
    auto work = MakeContext();
    for (;;) {
        if (!session.Connected()) return -1;
        session.ReadConnectedUser();
        std::memset(work.get(), 0, sizeof(SD_API_CONTEXT_NEW));
        const int step = RunListDialog(session, kListDownload, [&](CCommonCloudCertSetSelect& dialog) {
            CloudCredentials credentials;
            dialog.GetSelectedCertData(&credentials.keyPassword, &credentials.signCert, &credentials.signKey,
                                       &credentials.kmCert, &credentials.kmKey);
            return credentials.IntoContext(work.get()) == 0 ? 0 : -1;
        });
        if (step == 1) continue;
        if (step != 0) return -1;
        // The storage token and the security token cannot take a downloaded set.
        static constexpr std::uint8_t kLeftOut[] = {TV_MEDIUM_SMARTCARD, TV_MEDIUM_PKCS11};
        std::uint8_t medium = 0;
        if (SelectStorage("인증서 저장매체 선택", kLeftOut, 2, &medium, nullptr) != 0) return -1;
        work->sign.medium = TV_MEDIUM_CLOUD;
        work->sign.targetMedium = medium;
        CStatusBar progress;
        return ChangeMediaExt(&progress, work.get()) == 0 ? -1 : 0;
    }
}

int CloudConnectedDeviceCheck(int) {
    CloudSession session("CloudConnectedDeviceCheck");
    if (session.Open(false) != 0) return -1;
    for (;;) {
        if (!session.Connected()) return -1;
        EntityList* devices = nullptr;
        struct ReleaseDevices {
            EntityList*& devices;
            ~ReleaseDevices() {
                if (devices && Client()) Client()->vtbl->ReleaseEntity(Client(), devices);
                devices = nullptr;
            }
        } releaseDevices{devices};
        if (!Client()->vtbl->getAutoConnectInfo(Client(), &devices)) {
            devices = nullptr;
            const int code = ClientErrorCode();
            ShowCloudStatus(nullptr, false);
            return ReportFailure(kCompInterface, MapCloudError(code),
                                 "CloudConnectedDeviceCheck / ccwc->getAutoConnectInfo() error"),
                   -1;
        }
        wchar_t wideId[kDeviceIdChars] = {};
        if (!Client()->vtbl->getCurrentDeviceId(Client(), wideId, static_cast<int>(kDeviceIdChars))) {
            const int code = ClientErrorCode();
            ShowCloudStatus(nullptr, false);
            return ReportFailure(kCompInterface, MapCloudError(code),
                                 "CloudConnectedDeviceCheck / ccwc->getCurrentDeviceId() error"),
                   -1;
        }
        ShowCloudStatus(nullptr, false);
        session.ReadConnectedUser();
        char deviceId[128] = {};
        NarrowText(wideId, deviceId, sizeof(deviceId));
        int result = 0;
        {
            CCloudConnectedDeviceList dialog(nullptr);
            dialog.SetUserName(session.name);
            dialog.SetDeviceList(devices);
            dialog.SetCurrentDeviceId(deviceId);
            dialog.hideSwitchUser = 1;
            dialog.includeOwnDevice = 0;
            dialog.DoModal();
            result = dialog.result();
        }
        SecureZero(deviceId, sizeof(deviceId));
        if (result != kListSwitchUser) return 0;
        // releaseDevices runs at the end of this pass.
        if (session.SwitchUser(true) != 0) return -1;
    }
}

int CloudUserDeleteAccount(int) {
    CloudSession session("CloudUserDeleteAccount");
    if (session.Open(false) != 0) return -1;
    ShowCloudStatus(nullptr, false);
    session.ReadConnectedUser();
    char shown[256];
    ShortenNameForQuestion(session.name, shown, sizeof(shown));
    char question[kQuestionBuffer] = {};
    std::snprintf(question, sizeof(question),
                  "%s님\n클라우드 서비스를 탈퇴하시겠습니까?\n보관된 인증서도 함께 삭제됩니다.", shown);
    if (!CloudQuestion(question)) return 0;
    CloudNotice("회원 탈퇴를 위해\nMO인증을 수행합니다.");
    const bool withdrawn = Client()->vtbl->DeleteAccount(Client());
    ShowCloudStatus(nullptr, false);
    CloudNotice(withdrawn ? "회원 탈퇴에 성공하였습니다." : "회원 탈퇴에 실패하였습니다.");
    // The user has read the outcome in the notice; -1 would tell the host
    // that nothing was shown and invite a second message over this one. A
    // failed withdrawal goes to the log only and leaves the host's code.
    if (!withdrawn) LogErrorReport(kCompInterface, 0, "CloudUserDeleteAccount / ccwc->DeleteAccount() error");
    return 0;
}

} // namespace tarvo::cloud
