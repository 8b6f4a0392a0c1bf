#include "cloud/account/phone_authentication.h"

#include "cloud/account/account_text.h"
#include "cloud/client/cloud_text.h"
#include "resources/cloud_account_ids.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace tarvo::cloud {

namespace {

constexpr std::size_t kCallNumberBytes = 19;
constexpr std::size_t kOwnNumberChars = 63;
constexpr char kAbroadPrefix[] = "+82-";
constexpr char kMismatchFormat[] =
    "보내신 인증코드가 일치하지\n않습니다.\n알맞은 인증코드를\n전송해 주시기 바랍니다.[%d/5]";
constexpr int kNoticeLeft = 60;
constexpr int kNoticeTop = 160;
constexpr int kOkWidth = 257;
constexpr int kOkHeight = 48;
constexpr int kDigitFontHeight = 64;
constexpr int kCountdownFontHeight = 13;
constexpr int kBigNumberFontHeight = 25;
constexpr int kSmallNumberFontHeight = 13;
constexpr COLORREF kBlack = RGB(0, 0, 0);

constexpr ButtonSkin kMoButtons[] = {
    {IDC_CA_MO_CLOSE, IDB_CA_CLOSE, 42, 42, kCloudBackground},
    {IDC_CA_MO_CANCEL, IDB_CA_CANCEL, 128, 48, kCloudBackground},
    {IDC_CA_MO_SWITCH, IDB_CA_SWITCH_ARS, 95, 26, kCloudBackground},
};
constexpr TextSkin kMoTexts[] = {
    {IDC_CA_MO_DIGIT1, kBlack, kCloudWhite},
    {IDC_CA_MO_DIGIT2, kBlack, kCloudWhite},
    {IDC_CA_MO_COUNTDOWN, kCloudTextCountdown, kCloudWhite},
};
constexpr int kMoPictures[] = {IDC_CA_MO_PIC_TITLE, IDC_CA_MO_PIC_SEND, IDC_CA_MO_PIC_TIME,
                               IDC_CA_MO_PIC_AFTER};
constexpr WORD kMoBitmaps[] = {IDB_CA_MO_TITLE, IDB_CA_MO_SEND, IDB_CA_TIME_LEFT, IDB_CA_MO_AFTER};

constexpr ButtonSkin kHomeLandButtons[] = {
    {IDC_CA_HL_CLOSE, IDB_CA_CLOSE, 42, 42, kCloudBackground},
    {IDC_CA_HL_CANCEL, IDB_CA_CANCEL, 128, 48, kCloudBackground},
    {IDC_CA_HL_SWITCH, IDB_CA_SWITCH_SMS, 95, 26, kCloudBackground},
};
constexpr TextSkin kHomeLandTexts[] = {
    {IDC_CA_HL_DIGIT1, kBlack, kCloudWhite},
    {IDC_CA_HL_DIGIT2, kBlack, kCloudWhite},
    {IDC_CA_HL_COUNTDOWN, kCloudTextCountdown, kCloudWhite},
    {IDC_CA_HL_OWN_NUMBER, kCloudTextOrange, kCloudBackground},
    {IDC_CA_HL_CALL_NUMBER, kCloudTextOrange, kCloudWhite},
};
constexpr int kHomeLandPictures[] = {IDC_CA_HL_PIC_TITLE, IDC_CA_HL_PIC_OWN,   IDC_CA_HL_PIC_NOTE,
                                     IDC_CA_HL_PIC_CALL,  IDC_CA_HL_PIC_STEP1, IDC_CA_HL_PIC_STEP2,
                                     IDC_CA_HL_PIC_KEYIN, IDC_CA_HL_PIC_TIME};
constexpr WORD kHomeLandBitmaps[] = {IDB_CA_ARS_TITLE, IDB_CA_ARS_OWN,  IDB_CA_HL_NOTE,   IDB_CA_ARS_CALL,
                                     IDB_CA_HL_STEP1,  IDB_CA_HL_STEP2, IDB_CA_ARS_KEYIN, IDB_CA_TIME_LEFT};

constexpr ButtonSkin kAbroadButtons[] = {
    {IDC_CA_AB_CLOSE, IDB_CA_CLOSE, 42, 42, kCloudBackground},
    {IDC_CA_AB_CANCEL, IDB_CA_CANCEL, 128, 48, kCloudBackground},
};
constexpr TextSkin kAbroadTexts[] = {
    {IDC_CA_AB_DIGIT1, kBlack, kCloudWhite},
    {IDC_CA_AB_DIGIT2, kBlack, kCloudWhite},
    {IDC_CA_AB_COUNTDOWN, kCloudTextCountdown, kCloudWhite},
    {IDC_CA_AB_OWN_NUMBER, kCloudTextOrange, kCloudBackground},
    {IDC_CA_AB_CALL_NUMBER, kCloudTextOrange, kCloudWhite},
    {IDC_CA_AB_CALL_NUMBER2, kBlack, kCloudBackground},
};
constexpr int kAbroadPictures[] = {IDC_CA_AB_PIC_TITLE, IDC_CA_AB_PIC_OWN,   IDC_CA_AB_PIC_ROAMING,
                                   IDC_CA_AB_PIC_CALL,  IDC_CA_AB_PIC_INTL,  IDC_CA_AB_PIC_KEYIN,
                                   IDC_CA_AB_PIC_TIME,  IDC_CA_AB_PIC_STEP1, IDC_CA_AB_PIC_STEP2};
constexpr WORD kAbroadBitmaps[] = {IDB_CA_ARS_TITLE, IDB_CA_ARS_OWN,   IDB_CA_ARS_ROAMING,
                                   IDB_CA_ARS_CALL,  IDB_CA_ARS_INTL,  IDB_CA_ARS_KEYIN,
                                   IDB_CA_TIME_LEFT, IDB_CA_ARS_STEP1, IDB_CA_ARS_STEP2};

const AuthLayout kMoLayout = {IDD_CA_MO_AUTH,
                              IDC_CA_MO_DIGIT1,
                              IDC_CA_MO_DIGIT2,
                              IDC_CA_MO_COUNTDOWN,
                              IDC_CA_MO_OK,
                              IDC_CA_MO_CANCEL,
                              IDC_CA_MO_CLOSE,
                              IDC_CA_MO_SWITCH,
                              0,
                              0,
                              0,
                              false,
                              kMoButtons,
                              kMoTexts,
                              kMoPictures,
                              kMoBitmaps};
const AuthLayout kHomeLandLayout = {IDD_CA_ARS_HOMELAND,
                                    IDC_CA_HL_DIGIT1,
                                    IDC_CA_HL_DIGIT2,
                                    IDC_CA_HL_COUNTDOWN,
                                    IDC_CA_HL_OK,
                                    IDC_CA_HL_CANCEL,
                                    IDC_CA_HL_CLOSE,
                                    IDC_CA_HL_SWITCH,
                                    IDC_CA_HL_OWN_NUMBER,
                                    IDC_CA_HL_CALL_NUMBER,
                                    0,
                                    false,
                                    kHomeLandButtons,
                                    kHomeLandTexts,
                                    kHomeLandPictures,
                                    kHomeLandBitmaps};
const AuthLayout kAbroadLayout = {
    IDD_CA_ARS_ABROAD,    IDC_CA_AB_DIGIT1,      IDC_CA_AB_DIGIT2,       IDC_CA_AB_COUNTDOWN,
    IDC_CA_AB_OK,         IDC_CA_AB_CANCEL,      IDC_CA_AB_CLOSE,        0,
    IDC_CA_AB_OWN_NUMBER, IDC_CA_AB_CALL_NUMBER, IDC_CA_AB_CALL_NUMBER2, true,
    kAbroadButtons,       kAbroadTexts,          kAbroadPictures,        kAbroadBitmaps};

std::int64_t Now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

ICCWClient* CCloudMOAuthentication::client = nullptr;
CCloudComment* CCloudMOAuthentication::MismatchNotice = nullptr;
ICCWClient* CCloudHomeLandARSMOAuthentication::client = nullptr;
CCloudComment* CCloudHomeLandARSMOAuthentication::MismatchNotice = nullptr;
ICCWClient* CCloudARSMOAuthentication::client = nullptr;
CCloudComment* CCloudARSMOAuthentication::MismatchNotice = nullptr;

CCloudMOAuthentication::CCloudMOAuthentication(HWND parent)
    : CCloudAuthentication(kMoLayout, client, MismatchNotice, parent) {}
CCloudHomeLandARSMOAuthentication::CCloudHomeLandARSMOAuthentication(HWND parent)
    : CCloudAuthentication(kHomeLandLayout, client, MismatchNotice, parent) {}
CCloudARSMOAuthentication::CCloudARSMOAuthentication(HWND parent)
    : CCloudAuthentication(kAbroadLayout, client, MismatchNotice, parent) {}

CCloudAuthentication::CCloudAuthentication(const AuthLayout& layout, ICCWClient*& client,
                                           CCloudComment*& notice, HWND parent)
    : CCloudAccountDialog(layout.templateId, parent), layout_(layout), client_(client), notice_(notice) {}

void CCloudAuthentication::FormatRemaining(std::int64_t deadline, std::int64_t now, char out[8]) {
    std::int64_t left = deadline - now;
    if (left < 0) left = 0;
    std::snprintf(out, 8, "%02d:%02d", static_cast<int>(left / 60 % 100), static_cast<int>(left % 60));
}

INT_PTR CCloudAuthentication::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    for (std::size_t i = 0; i < layout_.pictures.size() && i < layout_.pictureBitmaps.size(); ++i)
        SetPicture(layout_.pictures[i], layout_.pictureBitmaps[i]);
    ICCWClient* c = client_;
    if (c && layout_.callNumber) {
        const std::string number = ToAnsi(c->vtbl->GetArsPhoneNumber(c), kCallNumberBytes + 1);
        if (layout_.abroad) {
            const std::string shown = kAbroadPrefix + number;
            ::SetDlgItemTextA(window, layout_.callNumber, shown.c_str());
            ::SetDlgItemTextA(window, layout_.callNumber2, shown.c_str());
        } else {
            ::SetDlgItemTextA(window, layout_.callNumber, number.c_str());
        }
    }
    // The code has two digits; a larger one shows its first two.
    char code[16] = {};
    std::snprintf(code, sizeof code, "%02d", c ? c->vtbl->GetAuthCode(c) : 0);
    const char first[2] = {code[0], '\0'};
    const char second[2] = {code[1], '\0'};
    ::SetDlgItemTextA(window, layout_.digit1, first);
    ::SetDlgItemTextA(window, layout_.digit2, second);

    ::EnableWindow(item(layout_.ok), FALSE);
    ::SetTimer(window, kAuthPollTimer, kAuthPollMs, nullptr);
    countdown_ = item(layout_.countdown);
    if (c) {
        if (ICCWAuthStatus* status = c->vtbl->GetAuthStatus(c)) c->vtbl->ReleaseEntity(c, status);
    }
    StartCountdown();
    UpdateCountdown();
    if (c && layout_.ownNumber) {
        const wchar_t* phone = c->vtbl->GetUserPhoneNumber(c);
        std::wstring cut = phone ? std::wstring(phone).substr(0, kOwnNumberChars) : std::wstring();
        ::SetDlgItemTextA(window, layout_.ownNumber, ToAnsi(cut.c_str(), 256).c_str());
    }

    HFONT digits = MakeFont(kDigitFontHeight, FW_BOLD);
    SetFont(layout_.digit1, digits);
    SetFont(layout_.digit2, digits);
    SetFont(layout_.countdown, MakeFont(kCountdownFontHeight, FW_BOLD));
    if (layout_.ownNumber) SetFont(layout_.ownNumber, MakeFont(kBigNumberFontHeight, FW_BOLD));
    if (layout_.callNumber) SetFont(layout_.callNumber, MakeFont(kBigNumberFontHeight, FW_BOLD));
    if (layout_.callNumber2) SetFont(layout_.callNumber2, MakeFont(kSmallNumberFontHeight, FW_BOLD));
    return 0;
}

void CCloudAuthentication::StartCountdown() {
    if (deadline_ != 0) return;
    deadline_ = Now() + kAuthSeconds;
    ::SetTimer(window_, kAuthCountdownTimer, kAuthCountdownMs, nullptr);
}

void CCloudAuthentication::UpdateCountdown() {
    char shown[8] = {};
    const std::int64_t now = Now();
    FormatRemaining(deadline_, now, shown);
    if (countdown_) ::SetWindowTextA(countdown_, shown);
    // At zero only the display stops; the client's status decides the end.
    if (deadline_ <= now) ::KillTimer(window_, kAuthCountdownTimer);
}

void CCloudAuthentication::CheckAuthStatus() {
    ICCWClient* c = client_;
    if (!c) return;
    ICCWAuthStatus* status = c->vtbl->GetAuthStatus(c);
    if (!status) return;
    const int state = status->vtbl->GetState(status);
    const int wrongCodes = status->vtbl->GetWrongCodes(status);
    c->vtbl->ReleaseEntity(c, status);
    switch (state) {
    case TV_CCW_AUTH_VERIFIED:
        ::KillTimer(window_, kAuthPollTimer);
        verified_ = 1;
        ::EnableWindow(item(layout_.ok), TRUE);
        ::InvalidateRect(item(layout_.ok), nullptr, TRUE);
        OnOK();
        break;
    case TV_CCW_AUTH_FAILED:
        ::KillTimer(window_, kAuthCountdownTimer);
        OnCancel();
        break;
    case TV_CCW_AUTH_WRONG_CODE:
        if (wrongCodes >= TV_CCW_AUTH_MAX_WRONG_CODES)
            OnCancel();
        else
            ShowMismatch(wrongCodes);
        break;
    case TV_CCW_AUTH_EXPIRED:
        OnCancel();
        break;
    case TV_CCW_AUTH_REFUSED:
        ::KillTimer(window_, kAuthCountdownTimer);
        ::KillTimer(window_, kAuthPollTimer);
        OnCancel();
        break;
    default: // pending, or a state this library does not know
        break;
    }
}

void CCloudAuthentication::ShowMismatch(int wrongCodes) {
    char text[256] = {};
    std::snprintf(text, sizeof text, kMismatchFormat, wrongCodes);
    if (!notice_)
        notice_ = new CCloudComment(window_);
    else
        notice_->DestroyWindow();
    notice_->SetMessage(text, kCommentIconInfo);
    if (!notice_->Create(kCloudCommentTemplate, window_)) return;
    RECT r{};
    ::GetWindowRect(window_, &r);
    notice_->SetWindowPos(HWND_TOP, r.left + kNoticeLeft, r.top + kNoticeTop, 0, 0,
                          SWP_NOSIZE | SWP_SHOWWINDOW);
}

void CCloudAuthentication::DestroyNotice() {
    if (!notice_) return;
    if (notice_->window() && ::IsWindow(notice_->window())) notice_->DestroyWindow();
    delete notice_;
    notice_ = nullptr;
}

void CCloudAuthentication::OnTimer(UINT_PTR id) {
    if (id == kAuthPollTimer)
        CheckAuthStatus();
    else if (id == kAuthCountdownTimer)
        UpdateCountdown();
    CCloudAccountDialog::OnTimer(id);
}

void CCloudAuthentication::OnDestroy() {
    DestroyNotice();
    CCloudAccountDialog::OnDestroy();
}

void CCloudAuthentication::OnOK() {
    DestroyNotice();
    if (verified_ != 1) return;
    result_ = kAuthVerified;
    ::EndDialog(window_, kDialogAccepted);
}

void CCloudAuthentication::OnCancel() {
    DestroyNotice();
    result_ = kAuthCancelled;
    CCloudAccountDialog::OnCancel();
}

INT_PTR CCloudAuthentication::OnCommand(int controlId, HWND, int) {
    if (controlId == layout_.ok) {
        OnOK();
        return 1;
    }
    if (controlId == layout_.cancel || controlId == layout_.close) {
        OnCancel();
        return 1;
    }
    if (layout_.switchMethod && controlId == layout_.switchMethod) {
        DestroyNotice();
        result_ = kAuthSwitchMethod;
        ::EndDialog(window_, kDialogAccepted);
        return 1;
    }
    return 0;
}

HBRUSH CCloudAuthentication::OnCtlColor(HDC dc, HWND control, int kind) {
    if (kind == kCtlColorButton && ::GetDlgCtrlID(control) == layout_.ok) {
        const ButtonSkin ok = {layout_.ok, IDB_CA_OK, kOkWidth, kOkHeight, kCloudBackground};
        ::SetBkColor(dc, kCloudBackground);
        PaintButton(ok, verified_ ? IDB_CA_OK : IDB_CA_OK_WAITING);
        return Brush(kCloudBackground);
    }
    if (HBRUSH brush = SkinColour(dc, control, kind, kCloudBackground, layout_.buttons, layout_.texts))
        return brush;
    return CCloudAccountDialog::OnCtlColor(dc, control, kind);
}

} // namespace tarvo::cloud
