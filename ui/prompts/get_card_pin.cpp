#include "ui/prompts/get_card_pin.h"

#include "resources/ids.h"
#include "ui/framework/text_pair.h"

namespace tarvo {

namespace {

constexpr TextPair kTokenCaption = {" 표준보안매체 비밀번호(PIN) 입력", " HSM-Token Media Authentication"};
constexpr TextPair kCardCaption = {" 스마트카드/스마트키 비밀번호(PIN) 입력",
                                   " SMARTCARD/SMARTKEY PIN Password"};
constexpr TextPair kEmptyPin = {"1~8자리의 비밀번호를 입력하십시오.",
                                "Password sequence is consist of 1~8 digits"};
constexpr TextPair kEmptyPinTitle = {"매체비밀번호 입력", "Media Authentication"};

} // namespace

CGetCardPin::CGetCardPin(HWND parent) : CDialogSet(IDD_MEDIA_PIN, parent) {}

CGetCardPin::~CGetCardPin() {
    pin.SecureEmpty();
}

INT_PTR CGetCardPin::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    label_ = item(IDC_PIN_LABEL);
    warning_ = item(IDC_PIN_WARNING);
    hint_ = item(IDC_PIN_HINT);
    edit_ = item(IDC_PIN_EDIT);
    ::SendMessageA(edit_, EM_LIMITTEXT, kMaxLength, 0);

    SetCaption(Pick(tokenMode_ == 1 ? kTokenCaption : kCardCaption), 0);
    if (ui::IsEnglish()) {
        ::SetWindowTextA(hint_, "Maximum is 8 digits (is not signature password)");
        ::SetWindowTextA(warning_, "if you fail for 3~5 times repeatedly, Your Media is locked");
        ::SetWindowTextA(label_, "Media auth. code : ");
        SetItemText(window, IDCANCEL, "&Cancle");
        SetItemText(window, IDOK, "&Ok");
    } else {
        SetCaption(nullptr, 1);
    }
    ::SetFocus(edit_);
    return 0;
}

void CGetCardPin::OnOK() {
    if (!CanClose()) return;
    CAnsiString text;
    GetItemText(edit_, text);
    if (text.IsEmpty()) {
        ::MessageBoxA(window_, Pick(kEmptyPin), Pick(kEmptyPinTitle), MB_ICONERROR | MB_SYSTEMMODAL);
        return;
    }
    pin = text;
    ::EndDialog(window_, kDialogAccepted);
}

} // namespace tarvo
