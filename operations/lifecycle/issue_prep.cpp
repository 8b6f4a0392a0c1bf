// Everything an issue needs before the authority is called: the accepted
// terms, the reference number and authorisation code, the target medium with
// its PIN or login, and the new password.
#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "media/card/card_checks.h"
#include "media/token/token_login.h"
#include "media/upcalls.h"
#include "operations/lifecycle/issue_prep.h"
#include "operations/scan/engine_context.h"
#include "operations/selection/handlers.h"
#include "operations/selection/dialog_hooks.h"
#include "ui/framework/text_pair.h"
#include "ui/lifecycle/issue_dialogs.h"

#include <windows.h>

#include <cstring>

namespace tarvo {

namespace {

constexpr INT_PTR kDialogOk = 1;
constexpr std::size_t kCodeMax = 32;

// Trailing blanks go, the first character always stays.
void CutTrailingBlanks(char* text, std::size_t size) {
    std::size_t length = strnlen(text, size);
    while (length > 1 && text[length - 1] == ' ') text[--length] = '\0';
}

// An untrusted token may still take the certificate, without the token's
// trust information, when the user says so.
bool UserAcceptsUntrustedToken() {
    const char* text =
        Pick({"선택하신 보안토큰이 한국인터넷진흥원에서 서명한 인증제품인지    \r\n확인할 수 "
              "없습니다.\n\n\r'확인' "
              "버튼을 누르시면 보안토큰 인증정보를 포함하지 않고\n\r인증서를 발급합니다.\r\n\n취소' 버튼을 "
              "누르시면 "
              "진행이 중단됩니다.\n\n\r(※보안토큰 인증정보는 1등급 거래에 선택적으로 이용됩니다.)",
              "Trusted signature Info didn't exist in selected HSM \r\n Click 'OK' to continue with the "
              "certificate "
              "issuing process \r\n\r\n,or click 'Cancel' to quit certificate issuing"});
    return ::MessageBoxA(nullptr, text, Pick({"보안토큰 인증여부 확인", "Security Token Information"}),
                         MB_OKCANCEL | MB_ICONINFORMATION | MB_SYSTEMMODAL) == IDOK;
}

} // namespace

int CheckCPSConfirm() {
    CCertCpsConfirm terms(nullptr);
    if (terms.DoModal() != kDialogOk)
        return ReportFailure(kCompInterface, kErrCancelled, "CheckCPSConfirm, cancel"), -1;
    return 0;
}

int GetRefAuthCode(char* reference, char* authorisation) {
    CCertRefAuthDlg dialog(nullptr);
    if (dialog.DoModal() != kDialogOk)
        return ReportFailure(kCompInterface, kErrCancelled, "GetRefAuthCode, cancel"), -1;
    std::memset(reference, 0, kCodeMax + 1);
    std::memset(authorisation, 0, kCodeMax + 1);
    std::strncpy(reference, ui::TextOf(dialog.referenceNumber), kCodeMax);
    std::strncpy(authorisation, ui::TextOf(dialog.authorisationCode), kCodeMax);
    return 0;
}

int PrepareCertIssue(CStatusBar* progress, CertEngineContext* engine) {
    CertKeySetBlock& sign = engine->workCopy.sign;
    if (StrFindNoCaseIn(sign.operationText, "NO_CPS")) {
        std::memset(sign.operationText, 0, sizeof sign.operationText);
    } else if (CheckCPSConfirm() != 0) {
        return kIssueRefused;
    }

    if (sign.referenceNumber[0] && sign.authorisationCode[0]) {
        CutTrailingBlanks(sign.referenceNumber, sizeof sign.referenceNumber);
        CutTrailingBlanks(sign.authorisationCode, sizeof sign.authorisationCode);
    } else if (GetRefAuthCode(sign.referenceNumber, sign.authorisationCode) != 0) {
        return kIssueNoReference;
    }

    std::uint8_t target = sign.targetMedium;
    if (IsKnownMediaType(target)) {
        if (target == TV_MEDIUM_SMARTCARD && PinSetting(&engine->workCopy) != 0) return kIssueNoCardPin;
        if (target == TV_MEDIUM_PKCS11 &&
            HSM_CHECK(sign.driverModule, &sign.newPassword, kTokenDriverPin, nullptr, progress) != 0)
            return kIssueRefused;
    } else if (SelectStorage("", nullptr, 0, &target, &engine->workCopy) != 0) {
        return kIssueNoStorage;
    }
    sign.targetMedium = target;
    sign.medium = target;

    if (target != TV_MEDIUM_PKCS11) {
        if (target == TV_MEDIUM_SMARTCARD && ICCardCheck(sign.cardPin) == 0) sign.card2048 = 1;
        if (!IsPasswordValueValid(&sign.newPassword) &&
            GetPassword(0, 1, 0, nullptr, &sign.newPassword) != kPromptAccepted)
            return kIssueNoPassword;
        sign.password = sign.newPassword;
        return 0;
    }

    sign.password = sign.newPassword;
    if (IsDriverListed(TrustedTokenDrivers, sign.driverModule)) {
        sign.trustedToken = 1;
        return 0;
    }
    sign.trustedToken = 0;
    if (!UserAcceptsUntrustedToken()) {
        LogErrorReport(kCompCertManager, kErrNone,
                       "token is not trusted SecurityToken and operation is cancled by user ");
        return kIssueRefused;
    }
    return 0;
}

} // namespace tarvo
