#include "media/token/token_login.h"

#include "foundation/deployment.h"
#include "foundation/error_report.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "foundation/records.h"
#include "media/texts.h"
#include "media/token/driver_list.h"
#include "media/upcalls.h"

#include <shellapi.h>

#include <cstring>

namespace tarvo {

namespace {

constexpr char kInstallPage[] = "/certs/hsm.html";
constexpr int kProgramsMax = 259;

void CopyDriver(char* out, const char* name) {
    std::memset(out, 0, kDriverNameSize);
    CopyTextField(out, kDriverNameSize, name);
}

void AppendDriverName(CAnsiString& list, const char* name) {
    if (StrFindNoCase(list, name)) return;
    list += name;
    list += ";";
}

void OfferInstallPage() {
    const int answer =
        ShowMediaBox({"PC에 설치된 보안토큰 구동프로그램을 찾을 수 없습니다.\r\n\n보안토큰을 구동하기 "
                      "위해서는 제조사가 공급하는 "
                      "\r\n구동프로그램을 먼저 설치 하셔야 합니다.\r\n\n'확인'을 클릭 하시면 보안토큰 안내 "
                      "및 설치 화면으로 "
                      "연결합니다.",
                      "install the PKCS#11 softWare to connect Security Token \r\n Click 'OK' to another "
                      "Informaition this"},
                     {"보안토큰 연동 확인 ", "Security Token Information"}, MB_OKCANCEL | MB_ICONINFORMATION);
    if (answer != IDOK) {
        LogErrorReport(kCompStorage, 0, "user click the cancle in install HSM link page in ");
        return;
    }
    CAnsiString page(deployment::kRootAuthorityWeb);
    page += kInstallPage;
    if (reinterpret_cast<INT_PTR>(
            ::ShellExecuteA(nullptr, "open", "iexplore", page, nullptr, SW_SHOWNORMAL)) <= 32)
        LogErrorReport(kCompStorage, 0, "(HSM Install Page) URL Link ShellExecute Error");
}

} // namespace

void CheckTrustedToken(const char* driver, const char* signatureToken, const char* programs, int installed) {
    if (!installed) {
        LogErrorReport(kCompStorage, 0, "SignatureToken infomation is not ready in npki_pkcs11");
        return;
    }
    if (StrFindNoCase(TrustedTokenDrivers, driver)) return;
    if (!signatureToken || !*signatureToken) return;
    CertBlob root = {};
    if (cert_Pem2Bin(NationalRootCertificate, &root) != 0)
        LogErrorReport(kCompStorage, 0, "Confirm Root Cert to verify Trusted HSM");
    char programText[kProgramsMax + 1] = {};
    if (programs) CopyTextField(programText, sizeof(programText), programs, kProgramsMax);
    const int answer = cert_verifyTrustedToken(&root, driver, signatureToken, programText);
    if (root.data) cert_MemFree(root.data);
    if (answer != 0) {
        LogErrorReport(kCompStorage, answer, "fail to verify SignatureToken (not Trusted HSM)");
        return;
    }
    LogErrorReport(kCompStorage, 0, " verify SignatureToken (Trusted HSM)");
    AppendDriverName(TrustedTokenDrivers, driver);
}

int hsm_SelectDlg(char* driver, HWND parent) {
    HsmDriverList list;
    TokenDriverChoice choice;
    const int count = LoadDriverList(list, choice);
    if (count <= 0) {
        if (Settings.scanByDialogChoice) OfferInstallPage();
        return -1;
    }
    if (!(count == 1 && !Settings.scanByDialogChoice && !choice.mobile && !choice.name.IsEmpty())) {
        if (RunTokenDriverDialog(parent, list, choice) != kPromptAccepted)
            return ReportFailure(kCompStorage, kErrCancelled, "hsm-SelectDlg, cancel()"), -1;
    }
    CopyDriver(driver, choice.name);
    if (choice.biometric) AppendDriverName(BioTokenDrivers, choice.name);
    CheckTrustedToken(choice.name, choice.signatureToken, choice.programs, choice.installed);
    return 0;
}

int hsm_PinSetting(PasswordValue* pin, HWND parent) {
    CAnsiString typed;
    if (AskCertificatePassword(parent, nullptr, 1, typed) != kPromptAccepted)
        return ReportFailure(kCompStorage, kErrCancelled, "hsm-PinSetting, cancel(pin)"), -1;
    SecureZero(pin, sizeof(*pin));
    if (!(Settings.passwordEncryption && cert_GetEncryptedPassword(typed, pin) == 0)) {
        PasswordValue plain;
        ScopedWipe wipe(plain);
        SecureZero(&plain, sizeof(plain));
        CopyTextField(reinterpret_cast<char*>(plain.bytes), sizeof(plain.bytes), typed);
        SecureZero(pin, sizeof(*pin));
        CopyPasswordValue(pin, &plain);
    }
    return 0;
}

namespace {

int TokenBox(HWND owner, const MediaText& text, const MediaText& caption, unsigned icon, int code,
             const char* log) {
    ShowMediaBox(text, caption, MB_OK | icon, owner);
    ReportFailure(kCompStorage, code, log);
    return -1;
}

// The driver (when it goes back) and a PIN the core took itself go back to
// the caller, and the session is open.
int LoggedIn(char* driver, PasswordValue* pin, const TokenLibRequest& request) {
    if (driver) CopyDriver(driver, request.driver);
    if (pin && (request.resultFlags & TV_TOKEN_PIN_FROM_CORE)) std::memcpy(pin, &request.pin, sizeof(*pin));
    TokenSessionOpen = 1;
    return 0;
}

} // namespace

int HSM_CHECK(char* driver, PasswordValue* pin, std::uint32_t flags, HWND parent, CStatusBar* progress) {
    TokenLibRequest request;
    ScopedWipe wipe(request);
    SecureZero(&request, sizeof(request));
    // A caller's mobile driver is not for tokens: it is neither used nor
    // overwritten.
    bool writeBack = false;
    if (flags & kTokenNeedsDriver) {
        // The driver may be a host's field filled to the brim: only what the
        // login takes of it is read.
        const bool mobile = driver && StrFindNoCaseIn(driver, kDriverNameSize - 1, "MOBILE");
        if (driver && driver[0] && !mobile)
            CopyTextField(request.driver, sizeof(request.driver), driver, sizeof(request.driver) - 1);
        else if (hsm_SelectDlg(request.driver, parent) != 0)
            return -1;
        writeBack = driver && !mobile;
    }
    const bool callerPin = pin && IsPasswordValueValid(pin);
    for (;;) {
        if (flags & kTokenNeedsPin) {
            if (pin && IsPasswordValueValid(pin)) {
                std::memcpy(&request.pin, pin, sizeof(request.pin));
            } else if (hsm_PinSetting(&request.pin, parent) != 0) {
                return -1;
            }
        }
        if (progress)
            progress->Show(EnglishMode() ? "Checking selected Signature Token(HSM)..."
                                         : "보안토큰의 연결을 확인하고 있습니다....",
                           nullptr);
        request.option = StrFindNoCase(BioTokenDrivers, request.driver) ? TV_TOKEN_OPTION_BIO : 0;
        const int result = cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, flags);
        if (progress) progress->Close();
        switch (result) {
        case TV_P11_OK:
            return LoggedIn(writeBack ? driver : nullptr, pin, request);
        case TV_P11_PIN_INCORRECT:
            if (flags & kTokenPinFinal) {
                const int code =
                    callerPin ? static_cast<int>(kErrPasswordLimit) : static_cast<int>(kErrTokenWrongPin);
                return ReportFailure(kCompStorage, code, "Security Token(HSM) Access pin is incorrect"), -1;
            }
            ShowMediaBox(
                {"입력하신 보안토큰 비밀번호가 일치하지 않습니다.\t\r\n일정 횟수 이상 오류 시 토큰을 사용 할 "
                 "수 없습니다. \r\n반드시 확인 후 입력하십시오.",
                 "Access password is wrong"},
                {"보안토큰 접근 비밀번호 확인", "Security Token(HSM)"}, MB_OK | MB_ICONSTOP, parent);
            if (pin) SecureZero(pin, sizeof(*pin));
            SecureZero(&request.pin, sizeof(request.pin));
            // Asked again; the token itself counts and locks.
            flags = kTokenPinRetry;
            continue;
        case TV_P11_PIN_LEN_RANGE:
            return TokenBox(
                parent,
                {"지정된 보안토큰 비밀번호가 길이제한을 만족하지 않습니다.\r\n(구입하신 보안토큰 업체에 "
                 "문의하세요!)",
                 "the length of Security Token(HSM) password is too short or long!"},
                {"보안토큰 접근 비밀번호 확인", "Security Token(HSM)"}, MB_ICONSTOP, kErrTokenPinLength,
                "Security Token(HSM) Access pin length is out of range");
        case TV_P11_PIN_EXPIRED:
        case TV_P11_PIN_LOCKED:
            return TokenBox(
                parent,
                {"보안토큰이 잠겨(LOCK)있거나 비밀번호가 만료되었습니다.\r\n초기화하여 사용 하십시오. "
                 "\r\n(구입하신 보안토큰 업체에 문의하세요!)",
                 "pin is Locked. \r\nDo initialize Security Token(HSM)!"},
                {"보안토큰 잠김 확인", "Security Token(HSM)"}, MB_ICONSTOP, kErrTokenLocked,
                "Security Token(HSM) Access pin is locked or expired");
        case TV_P11_USER_ALREADY_LOGGED_IN:
            LogErrorReport(kCompStorage, 0, " HSM_CHECK CKR_USER_ALREADY_LOGGED_IN");
            return 0;
        case TV_P11_TWO_TOKENS:
            return TokenBox(
                parent,
                {"동일제품의 보안토큰이 여러개 인식되었습니다.\r\n정상적인 연동을 위해 한개만 연결한 후 "
                 "다시 시도하여 주십시오",
                 "Two or more identical Security Tokens(HSMs) are connected to the PC.\r\nFor a normal "
                 "operation, please retry while only one HSM is connected."},
                {"알림", "Security Token(HSM)"}, MB_ICONINFORMATION, kErrTokenTwins,
                "Security Token(HSM)s using same module are connected in multislot");
        default:
            return result;
        }
    }
}

int USIM_CHECK(char* driver, PasswordValue* pin, std::uint32_t flags, HWND parent, void*) {
    TokenLibRequest request;
    ScopedWipe wipe(request);
    SecureZero(&request, sizeof(request));
    request.site = static_cast<std::uint32_t>(Settings.siteWord);
    if (flags & kTokenNeedsDriver) {
        if (driver && driver[0])
            CopyTextField(request.driver, sizeof(request.driver), driver, sizeof(request.driver) - 1);
        else if (hsm_SelectDlg(request.driver, parent) != 0)
            return -1;
    }
    if ((flags & kTokenNeedsPin) && pin && IsPasswordValueValid(pin))
        std::memcpy(&request.pin, pin, sizeof(request.pin));
    const int result = cert_USIM_LibManager(TV_TOKEN_LOGIN, &request, flags);
    switch (result) {
    case TV_P11_OK:
        return LoggedIn(driver, pin, request);
    case TV_P11_USER_ALREADY_LOGGED_IN:
        LogErrorReport(kCompStorage, 0, " USIM_CHECK CKR_USER_ALREADY_LOGGED_IN");
        return 0;
    case TV_P11_PIN_EXPIRED:
    case TV_P11_PIN_LOCKED:
        return TokenBox(parent,
                        {"USIM이 (LOCK)있거나 비밀번호가 만료되었습니다.\r\n초기화하여 사용 하십시오. "
                         "\r\n(통신사에 문의하세요!)",
                         "pin is Locked. \r\nDo initialize Security Token(USIM)!"},
                        {"모바일 USIM 잠김 확인", "Security Token(USIM)"}, MB_ICONSTOP, kErrTokenLocked,
                        "Security USIM(HSM) Access pin is locked or expired");
    case TV_P11_TWO_TOKENS:
        return ReportFailure(kCompStorage, kErrTokenTwins,
                             "Security USIM(HSM)s using same module are connected in multislot"),
               -1;
    case TV_P11_USIM_CANCELLED:
        return ReportFailure(kCompStorage, kErrCancelled, "Process is canceled by user(USIM)"), -1;
    default:
        return ReportFailure(kCompStorage, 1, "Undefined Error(USIM)"), -1;
    }
}

} // namespace tarvo
