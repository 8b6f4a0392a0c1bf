#include "cloud/account/user_info_input.h"

#include "cloud/account/account_text.h"
#include "cloud/account/nation_code.h"
#include "cloud/client/cloud_client.h"
#include "resources/cloud_account_ids.h"

#include <cstring>
#include <memory>
#include <string>

namespace tarvo::cloud {

namespace {

constexpr char kHintMark[] = "예)";
constexpr char kAbroadMobileMark[] = "국가";
constexpr char kNameHint[] = "예) 홍길동";
constexpr char kMobileHint[] = "예) 01012345678";
constexpr char kBirthHintOpen[] = "예) 19900101";
constexpr char kBirthHintRestored[] = "예) 19900102";
constexpr char kCountryHint[] = "옆 버튼 눌러 입력";
constexpr char kAbroadMobileHint[] = "국가코드 제외입력";
constexpr char kOtherOwner[] =
    "다른 이름으로 가입된 정보가 있습니다.\n재가입 하시겠습니까?\n저장된 인증서는 모두 삭제됩니다.";
constexpr std::size_t kWideFieldChars = 63;
constexpr std::size_t kBirthDateDigits = 8;
constexpr int kEditFontHeight = 12;
constexpr COLORREF kHintText = RGB(0x9A, 0x9A, 0x9A);
constexpr COLORREF kFieldText = RGB(0x22, 0x22, 0x22);

constexpr ButtonSkin kDomesticButtons[] = {
    {IDC_CA_UI_CLOSE, IDB_CA_CLOSE, 42, 42, kCloudBackground},
    {IDC_CA_UI_ARS, IDB_CA_SWITCH_ARS, 95, 26, kCloudBackground},
    {IDC_CA_UI_ABROAD, IDB_CA_ABROAD, 95, 26, kCloudBackground},
    {IDC_CA_UI_CANCEL, IDB_CA_CANCEL, 128, 48, kCloudBackground},
    {IDC_CA_UI_OK, IDB_CA_USER_INFO_OK, 257, 48, kCloudBackground},
};
constexpr ButtonSkin kAbroadButtons[] = {
    {IDC_CA_UA_COUNTRY_BUTTON, IDB_CA_COUNTRY_BUTTON, 35, 35, kCloudBackground},
    {IDC_CA_UA_CLOSE, IDB_CA_CLOSE, 42, 42, kCloudBackground},
    {IDC_CA_UA_CANCEL, IDB_CA_CANCEL, 128, 48, kCloudBackground},
    {IDC_CA_UA_OK, IDB_CA_USER_INFO_OK, 257, 48, kCloudBackground},
    {IDC_CA_UA_DOMESTIC, IDB_CA_DOMESTIC, 95, 26, kCloudBackground},
};
constexpr TextSkin kAbroadTexts[] = {{IDC_CA_UA_COUNTRY, kFieldText, kCloudWhite}};

const CCloudUserInfoBase::Controls kDomesticControls = {IDC_CA_UI_NAME,      0,
                                                        IDC_CA_UI_MOBILE,    IDC_CA_UI_BIRTH,
                                                        IDC_CA_UI_AUTO,      IDC_CA_UI_AUTO_LABEL,
                                                        IDC_CA_UI_AUTO_NOTE, IDC_CA_UI_OK,
                                                        IDC_CA_UI_CANCEL,    IDC_CA_UI_CLOSE,
                                                        kMobileHint,         kHintMark};
const CCloudUserInfoBase::Controls kAbroadControls = {
    IDC_CA_UA_NAME,   IDC_CA_UA_COUNTRY,    IDC_CA_UA_MOBILE,    IDC_CA_UA_BIRTH,
    IDC_CA_UA_AUTO,   IDC_CA_UI_AUTO_LABEL, IDC_CA_UI_AUTO_NOTE, IDC_CA_UA_OK,
    IDC_CA_UA_CANCEL, IDC_CA_UA_CLOSE,      kAbroadMobileHint,   kAbroadMobileMark};

bool Contains(const char* text, const char* mark) {
    return text && mark && std::strstr(text, mark) != nullptr;
}

bool Blank(const char* text, const char* mark) {
    return !text || !*text || Contains(text, mark);
}

} // namespace

UserInfoFault CheckUserInfo(const UserInfoFields& f) {
    if (Blank(f.name, kHintMark)) return UserInfoFault::Name;
    if (f.country && Blank(f.country, kCountryHint)) return UserInfoFault::Country;
    // The abroad mobile edit's hint has a mark of its own; a hint left in
    // place is no number either.
    if (Blank(f.mobile, kHintMark) || Contains(f.mobile, f.mobileHintMark)) return UserInfoFault::Mobile;
    if (Blank(f.birthDate, kHintMark)) return UserInfoFault::BirthDate;
    if (CCloudUserInfoInput::CheckDigitField(f.mobile, kDigitsAnyLength) != kDigitsOk)
        return UserInfoFault::MobileFormat;
    if (CCloudUserInfoInput::CheckDigitField(f.birthDate, kDigitsBirthDate) != kDigitsOk)
        return UserInfoFault::BirthDateFormat;
    return UserInfoFault::None;
}

const char* UserInfoFaultText(UserInfoFault fault) {
    switch (fault) {
    case UserInfoFault::Name:
        return "이름을 입력하여 주십시오.";
    case UserInfoFault::Country:
        return "국가코드를 입력하여 주십시오.";
    case UserInfoFault::Mobile:
        return "핸드폰 번호를 입력하여 주십시오.";
    case UserInfoFault::BirthDate:
        return "생년월일을 입력하여 주십시오.";
    case UserInfoFault::MobileFormat:
        return "핸드폰 번호를 알맞은 형식으로\n입력하여 주십시오.";
    case UserInfoFault::BirthDateFormat:
        return "생년월일을 알맞은 형식으로\n입력하여 주십시오.\n예) 19050101";
    case UserInfoFault::None:
        break;
    }
    return "";
}

int CCloudUserInfoInput::CheckDigitField(const char* text, int mode) {
    if (!text || !*text) return kDigitsEmpty;
    const std::size_t length = std::strlen(text);
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] < '0' || text[i] > '9') return kDigitsBad;
    if (mode == kDigitsBirthDate && length != kBirthDateDigits) return kDigitsBad;
    return kDigitsOk;
}

// ---- the shared body ---------------------------------------------------

CCloudUserInfoBase::CCloudUserInfoBase(WORD templateId, HWND parent, const Controls& controls)
    : CCloudAccountDialog(templateId, parent), c_(controls) {}

void CCloudUserInfoBase::WipeTexts() {
    name_.SecureEmpty();
    mobile_.SecureEmpty();
    birthDate_.SecureEmpty();
    country_ = nullptr;
}

void CCloudUserInfoBase::InitFields(int nameLimit, int mobileLimit, int birthLimit, bool fontOnCountry) {
    ::SendDlgItemMessageA(window_, c_.name, EM_LIMITTEXT, nameLimit, 0);
    ::SendDlgItemMessageA(window_, c_.mobile, EM_LIMITTEXT, mobileLimit, 0);
    ::SendDlgItemMessageA(window_, c_.birthDate, EM_LIMITTEXT, birthLimit, 0);
    HFONT font = MakeFont(kEditFontHeight, FW_BOLD);
    for (int id : {c_.name, c_.mobile, c_.birthDate}) SetFont(id, font);
    if (fontOnCountry) SetFont(c_.country, font);
    ::SetDlgItemTextA(window_, c_.name, kNameHint);
    ::SetDlgItemTextA(window_, c_.mobile, c_.mobileHint);
    ::SetDlgItemTextA(window_, c_.birthDate, kBirthHintOpen);
    if (c_.country) ::SetDlgItemTextA(window_, c_.country, kCountryHint);
    if (Switches().hideAutoConnect == 1) {
        for (int id : {c_.autoConnect, c_.autoLabel, c_.autoNote}) ::ShowWindow(item(id), SW_HIDE);
    }
}

void CCloudUserInfoBase::RestoreHints(HWND focused) {
    const int focusedId = ::GetDlgCtrlID(focused);
    CAnsiString text;
    GetItemText(focused, text);
    const char* mark = focusedId == c_.mobile ? c_.mobileHintMark : kHintMark;
    if (Contains(ui::TextOf(text), mark)) ::SetWindowTextA(focused, "");
    const struct {
        int id;
        const char* hint;
    } hints[] = {{c_.name, kNameHint}, {c_.mobile, c_.mobileHint}, {c_.birthDate, kBirthHintRestored}};
    for (const auto& h : hints) {
        if (h.id == focusedId) continue;
        if (::GetWindowTextLengthA(item(h.id)) == 0) ::SetDlgItemTextA(window_, h.id, h.hint);
    }
}

void CCloudUserInfoBase::ToggleAutoConnect() {
    autoConnect_ = autoConnect_ ? 0 : 1;
    const ButtonSkin box = {c_.autoConnect, IDB_CA_CHECK_OFF, 22, 22, kCloudBackground};
    PaintButton(box, autoConnect_ ? IDB_CA_CHECK_ON : IDB_CA_CHECK_OFF);
    ::InvalidateRect(item(c_.autoConnect), nullptr, FALSE);
}

void CCloudUserInfoBase::OnCancel() {
    result_ = kCloudDialogCancelled;
    CCloudAccountDialog::OnCancel();
}

INT_PTR CCloudUserInfoBase::OnCommand(int controlId, HWND control, int) {
    if (controlId == c_.name || controlId == c_.mobile || controlId == c_.birthDate) {
        if (control && ::GetFocus() == control) RestoreHints(control);
        return 0;
    }
    if (controlId == c_.autoConnect) {
        ToggleAutoConnect();
        return 1;
    }
    if (controlId == c_.ok) {
        OnOK();
        return 1;
    }
    if (controlId == c_.cancel || controlId == c_.close) {
        OnCancel();
        return 1;
    }
    return 0;
}

bool CCloudUserInfoBase::SendRequest(ICCWClient* client, bool ars) {
    GetItemText(item(c_.name), name_);
    GetItemText(item(c_.mobile), mobile_);
    GetItemText(item(c_.birthDate), birthDate_);
    if (c_.country) GetItemText(item(c_.country), country_);
    const UserInfoFields fields = {ui::TextOf(name_), c_.country ? ui::TextOf(country_) : nullptr,
                                   ui::TextOf(mobile_), ui::TextOf(birthDate_), c_.mobileHintMark};
    const UserInfoFault fault = CheckUserInfo(fields);
    if (fault != UserInfoFault::None) {
        WipeTexts();
        AskCloudComment(window_, UserInfoFaultText(fault), kCommentIconInfo, false);
        return false;
    }
    std::wstring name = WideText(ui::TextOf(name_), kWideFieldChars);
    std::wstring mobile = WideText(ui::TextOf(mobile_), kWideFieldChars);
    std::wstring birth = WideText(ui::TextOf(birthDate_), kWideFieldChars);
    std::wstring country = WideText(ui::TextOf(country_), kWideFieldChars);
    const int autoConnect = autoConnect_ ? 1 : 0;
    int answer = 0;
    if (client) {
        if (c_.country)
            answer = client->vtbl->RequestAbroadAuthentication(client, name.c_str(), country.c_str(),
                                                               mobile.c_str(), birth.c_str(), autoConnect);
        else if (ars)
            answer = client->vtbl->RequestArsAuthentication(client, name.c_str(), mobile.c_str(),
                                                            birth.c_str(), autoConnect);
        else
            answer = client->vtbl->RequestMoAuthentication(client, name.c_str(), mobile.c_str(),
                                                           birth.c_str(), autoConnect);
    }
    bool done = true;
    if (answer == TV_CCW_OTHER_OWNER) {
        if (AskCloudComment(window_, kOtherOwner, kCommentIconAlert, true) == kCloudDialogDone)
            client->vtbl->ConfirmReRegistration(client, 1);
        else
            done = false;
    }
    for (std::wstring* w : {&name, &mobile, &birth, &country}) WipeWide(*w);
    WipeTexts();
    if (!done) return false;
    result_ = kCloudDialogDone;
    ::EndDialog(window_, kDialogAccepted);
    return true;
}

HBRUSH CCloudUserInfoBase::OnCtlColor(HDC dc, HWND control, int kind) {
    if (kind == kCtlColorEdit) {
        // Example texts are grey until the user types over them.
        const int id = ::GetDlgCtrlID(control);
        char text[64] = {};
        ::GetWindowTextA(control, text, sizeof text);
        const bool hint = Contains(text, id == c_.mobile ? c_.mobileHintMark : kHintMark);
        ::SecureZeroMemory(text, sizeof text);
        ::SetTextColor(dc, hint ? kHintText : kFieldText);
        ::SetBkColor(dc, kCloudWhite);
        return Brush(kCloudWhite);
    }
    if (kind == kCtlColorButton && ::GetDlgCtrlID(control) == c_.autoConnect) {
        const ButtonSkin box = {c_.autoConnect, IDB_CA_CHECK_OFF, 22, 22, kCloudBackground};
        ::SetBkColor(dc, kCloudBackground);
        PaintButton(box, autoConnect_ ? IDB_CA_CHECK_ON : IDB_CA_CHECK_OFF);
        return Brush(kCloudBackground);
    }
    if (HBRUSH brush = Colours(dc, control, kind)) return brush;
    return CCloudAccountDialog::OnCtlColor(dc, control, kind);
}

// ---- the domestic phone ------------------------------------------------

ICCWClient* CCloudUserInfoInput::client = nullptr;

CCloudUserInfoInput::CCloudUserInfoInput(HWND parent)
    : CCloudUserInfoBase(IDD_CA_USER_INFO, parent, kDomesticControls) {}

INT_PTR CCloudUserInfoInput::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    SetPicture(IDC_CA_UI_PIC_BACK, IDB_CA_USER_INFO_BACK);
    SetPicture(IDC_CA_UI_AUTO_LABEL, IDB_CA_AUTO_LABEL);
    SetPicture(IDC_CA_UI_AUTO_NOTE, IDB_CA_AUTO_NOTE);
    InitFields(30, 11, 8, false);
    if (Switches().abroad == 0) ::ShowWindow(item(IDC_CA_UI_ABROAD), SW_HIDE);
    return 1;
}

void CCloudUserInfoInput::OnOK() {
    const bool ars = ars_ == 1;
    ars_ = 0; // a refused request must not turn the next OK into a call
    SendRequest(client, ars);
}

INT_PTR CCloudUserInfoInput::OnCommand(int controlId, HWND control, int notifyCode) {
    if (controlId == IDC_CA_UI_ARS) {
        ars_ = 1;
        OnOK();
        return 1;
    }
    if (controlId == IDC_CA_UI_ABROAD) {
        RunAbroad();
        return 1;
    }
    return CCloudUserInfoBase::OnCommand(controlId, control, notifyCode);
}

void CCloudUserInfoInput::RunAbroad() {
    CCloudUserInfoInputARS abroad(window_);
    CCloudUserInfoInputARS::SetClient(client);
    ::ShowWindow(window_, SW_HIDE);
    abroad.DoModal();
    switch (abroad.result()) {
    case kCloudDialogDone:
        result_ = kCloudDialogDone;
        ::EndDialog(window_, kDialogAccepted);
        break;
    case kUserInfoBackToDomestic:
        ::ShowWindow(window_, SW_SHOW);
        ::SetFocus(item(IDC_CA_UI_NAME));
        break;
    default:
        OnCancel();
        break;
    }
}

HBRUSH CCloudUserInfoInput::Colours(HDC dc, HWND control, int kind) {
    return SkinColour(dc, control, kind, kCloudBackground, kDomesticButtons, {});
}

// ---- a phone abroad ----------------------------------------------------

ICCWClient* CCloudUserInfoInputARS::client = nullptr;

CCloudUserInfoInputARS::CCloudUserInfoInputARS(HWND parent)
    : CCloudUserInfoBase(IDD_CA_USER_INFO_ABROAD, parent, kAbroadControls) {}

INT_PTR CCloudUserInfoInputARS::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    SetPicture(IDC_CA_UA_PIC_BACK, IDB_CA_ABROAD_BACK);
    SetPicture(IDC_CA_UI_AUTO_LABEL, IDB_CA_AUTO_LABEL);
    SetPicture(IDC_CA_UI_AUTO_NOTE, IDB_CA_AUTO_NOTE);
    InitFields(30, 14, 8, true);
    ::SetFocus(item(IDC_CA_UA_NAME));
    return 1;
}

void CCloudUserInfoInputARS::OnOK() {
    SendRequest(client, false);
}

INT_PTR CCloudUserInfoInputARS::OnCommand(int controlId, HWND control, int notifyCode) {
    if (controlId == IDC_CA_UA_DOMESTIC) {
        result_ = kUserInfoBackToDomestic;
        CCloudAccountDialog::OnCancel();
        return 1;
    }
    if (controlId == IDC_CA_UA_COUNTRY_BUTTON) {
        ChooseCountry();
        return 1;
    }
    return CCloudUserInfoBase::OnCommand(controlId, control, notifyCode);
}

void CCloudUserInfoInputARS::ChooseCountry() {
    CCloudNAtionCodeList list(window_);
    CCloudNAtionCodeList::SetClient(client);
    list.DoModal();
    ::SetDlgItemTextA(window_, IDC_CA_UA_COUNTRY,
                      list.result() == kCloudDialogDone ? list.code() : kCountryHint);
}

HBRUSH CCloudUserInfoInputARS::Colours(HDC dc, HWND control, int kind) {
    HBRUSH brush = SkinColour(dc, control, kind, kCloudBackground, kAbroadButtons, kAbroadTexts);
    if (brush && ::GetDlgCtrlID(control) == IDC_CA_UA_COUNTRY) {
        char text[kNationCodeSize + 32] = {};
        ::GetWindowTextA(control, text, sizeof text);
        if (Contains(text, kCountryHint)) ::SetTextColor(dc, kHintText);
    }
    return brush;
}

} // namespace tarvo::cloud
