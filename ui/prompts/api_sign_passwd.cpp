#include "ui/prompts/api_sign_passwd.h"

#include "resources/ids.h"
#include "ui/framework/caps_lock_warning.h"
#include "ui/framework/text_pair.h"

#include <string>

namespace tarvo {

namespace {

// The Korean password texts are the template's.
constexpr TextPair kCaption = {"인증서(전자서명) 비밀번호 입력", "Enter Password"};
constexpr TextPair kLabel = {"인증서\n비밀번호", "Signature\nPassword"};
constexpr TextPair kPinCaption = {"보안토큰(HSM) 비밀번호 입력", "HSM(PKCS#11) Media Authentication"};
constexpr TextPair kPinLabel = {"보안토큰\n비밀번호", "Token Access\nPassword"};

// The notice sits 25 pixels right of and 60 above the prompt's corner.
constexpr int kNoticeDx = 25;
constexpr int kNoticeDy = -60;

// The Korean caption while a kit protects the edit. Kit 9's caption has two
// blanks before its mark.
std::string KitCaption(int kit) {
    std::string text = kCaption.korean;
    text += kit == kKit9 ? "  " : " ";
    text += KeySaferKitMark(kit);
    return text;
}

} // namespace

CApiSignPasswd::CApiSignPasswd(HWND parent)
    : CDialogSet(IDD_SIGN_PASSWORD, parent), kit_(*this, kSignPasswordKitProfile) {}

CApiSignPasswd::~CApiSignPasswd() {
    password.SecureEmpty();
    DestroyCapsLockNotice();
}

INT_PTR CApiSignPasswd::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    edit_ = ::GetDlgItem(window, IDC_SIGN_PASSWORD_EDIT);
    label_ = ::GetDlgItem(window, IDC_SIGN_PASSWORD_LABEL);
    kit_.AttachKeySaferKit(window, &edit_, 1);
    CDialogSet::OnInitDialog(window, wParam, lParam);

    SetPicture(IDC_SIGN_PASSWORD_PICTURE, IDB_SIGN_PASSWORD);
    HookPasswordEdit(edit_);
    ::SendMessageA(edit_, EM_LIMITTEXT, kMaxLength, 0);
    inputContext_.Attach(edit_);
    ::EnableWindow(item(IDOK), FALSE);
    SetTexts();
    if (::GetKeyState(VK_CAPITAL) == 1) UpdateCapsLockWarning(false);
    ::SetFocus(edit_);
    return 0;
}

void CApiSignPasswd::SetTexts() {
    if (ui::IsEnglish()) {
        SetCaption(Pick(pinMode_ ? kPinCaption : kCaption), 0);
        ::SetWindowTextA(label_, Pick(pinMode_ ? kPinLabel : kLabel));
        SetItemText(window_, IDOK, "&OK");
        SetItemText(window_, IDCANCEL, "&Cancel");
        return;
    }
    if (pinMode_) {
        caption.Assign(kPinCaption.korean);
        ::SetWindowTextA(label_, kPinLabel.korean);
    } else if (kit_.activeKit() >= 1 && kit_.activeKit() <= kKitLast) {
        caption.Assign(KitCaption(kit_.activeKit()).c_str());
    }
    if (!caption.IsEmpty()) ::SetWindowTextA(window_, ui::TextOf(caption));
    SetCaption(nullptr, 1);
}

INT_PTR CApiSignPasswd::OnCommand(int controlId, HWND, int notifyCode) {
    if (controlId == IDC_SIGN_PASSWORD_EDIT && notifyCode == EN_CHANGE) {
        UpdateOkButton();
        return 1;
    }
    return 0;
}

void CApiSignPasswd::UpdateOkButton() {
    if (!::IsWindow(edit_)) return;
    HWND ok = item(IDOK);
    ::EnableWindow(ok, FALSE);
    // With a kit the window may hold substitute characters; only their count matters.
    if (::GetWindowTextLengthA(edit_) >= (pinMode_ ? kMinPin : kMinPassword)) ::EnableWindow(ok, TRUE);
}

void CApiSignPasswd::OnOK() {
    if (!CanClose()) return;
    password.SecureEmpty();
    if (!::IsWindow(edit_)) return;
    CAnsiString text;
    kit_.ReadKeySaferText(edit_, text);
    if (text.GetLength() >= kMinPin && (pinMode_ || text.GetLength() >= kMinPassword)) {
        password = text;
        CDialogSet::OnOK();
        return;
    }
    if (kit_.activeKit() == kKit7) RegisterProtectedEdit();
    ::SetFocus(edit_);
}

void CApiSignPasswd::OnCancel() {
    password.SecureEmpty();
    CDialogSet::OnCancel();
}

void CApiSignPasswd::OnTimer(UINT_PTR id) {
    if (!HandleCapsLockTimer(window_, id, CapsLockPlacement{kNoticeDx, kNoticeDy, edit_}))
        CDialogSet::OnTimer(id);
}

void CApiSignPasswd::UpdateCapsLockWarning(bool hide) {
    UpdateCapsLockNotice(window_, hide, CapsLockPlacement{kNoticeDx, kNoticeDy, edit_});
}

void CApiSignPasswd::OnDestroy() {
    kit_.ReleaseKeySaferKit();
    DestroyCapsLockNotice();
    CDialogSet::OnDestroy();
    inputContext_.Release();
}

} // namespace tarvo
