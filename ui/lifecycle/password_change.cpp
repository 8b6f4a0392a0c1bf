/*
 * Collects a certificate's current password and, when a change is wanted, a new one typed twice.
 * OnInitDialog attaches the keyboard kit and hooks the edits; OnOK reads the texts through the kit
 * and lets FirstFailedCheck pick the first objection. A refusal shows that message and empties the
 * fields, while success closes the dialog with the passwords left in the public members. The flags
 * behind the setters decide which edits are enabled and which checks run. The destructor wipes the
 * strings, so a caller has to copy them while the dialog object lives.
 */
#include "ui/lifecycle/password_change.h"

#include "foundation/secret.h"
#include "resources/ids.h"
#include "ui/framework/caps_lock_warning.h"
#include "ui/lifecycle/rules.h"

#include <cstring>
#include <string>

namespace tarvo {

namespace {

constexpr TextPair kCaption = {"인증서(전자서명) 비밀번호 입력",
                               "Password to encrypt Private Key(Signature Password)"};
constexpr TextPair kCheckTitle = {"인증서 비밀번호 입력", "check input"};
// The English half is null because NewPasswordEditProc reads the Korean member directly and shows
// nothing in English mode.
constexpr TextPair kForbiddenNotice = {"인증서 비밀번호로 허용되지 않는 특수문자 입니다", nullptr};

constexpr TextPair kNoCurrent = {"이전 인증서 비밀번호를 입력하십시오.", "input current password !"};
constexpr TextPair kShortCurrent = {"8자 이상의 이전 인증서 비밀번호를 입력 하십시오.",
                                    "You must input minimum 8 characters(current password) !"};
constexpr TextPair kNoNew = {"신규 인증서 비밀번호를 입력하십시오.", "input new password !"};
constexpr TextPair kSameAsCurrent = {"신규 인증서 비밀번호와 이전 인증서 비밀번호가 동일합니다.",
                                     "current password is equal to new one!"};
constexpr TextPair kShortNew = {"10자 이상의 신규 인증서 비밀번호를 입력 하십시오.",
                                "input minimum 10 characters(new password) !"};
constexpr TextPair kMismatch = {"입력한 비밀번호(확인)이 동일하지 않습니다.",
                                "new password is mismatched to retyped password !"};

constexpr TextPair kRuleNoDigit = {"숫자를 반드시 포함 하십시오.", "Include numbers"};
constexpr TextPair kRuleNoLetter = {"영문자 하나 이상 포함 하십시오.", "Include alphabetical characters !"};
constexpr TextPair kRuleNoSpecial = {"특수문자를 하나 이상 포함 하십시오. ( ' \" \\ | 제외) ",
                                     "Include special characters( ' \" \\ | exclusion) !"};
constexpr TextPair kRuleForbidden = {"특수문자 ' \" \\ | 은  사용하실 수 없습니다.",
                                     "Special character(' \" \\ |) don't use "};
constexpr TextPair kRulePattern = {"인증서 비밀번호 생성규칙에 맞지 않습니다."
                                   "\r\n영문자, 숫자, 특수문자가 반드시 포함되어야 하고  "
                                   "\r\n2자리 영숫자 문자열이 3회 이상 반복되거나 (121212)"
                                   "\r\n3자리 영숫자 문자열이 2회 이상 반복되거나 (123123)"
                                   "\r\n3자리 동일한 영숫자 문자열이 2회 이상 반복되거나 (111222)"
                                   "\r\n4자리 이상 영숫자가 반복되거나 연속되는 경우에는 (1111 or 1234)"
                                   "\r\n인증서 비밀번호로 사용할 수 없습니다.",
                                   "You violated the Password Generation Rule !\r\n"
                                   "\r\n - (x, y, z:one of ascii characters can be typed in)"
                                   "\r\n invalid : xyxyxyxy"
                                   "\r\n invalid : xyzxyzxyz"
                                   "\r\n invalid : xxxyyyzzz"
                                   "\r\n invalid : xxxxyyyy"};

// The notice sits 130 pixels right of and 35 above the dialog's corner.
constexpr int kNoticeDx = 130;
constexpr int kNoticeDy = -35;
constexpr COLORREF kRuleColour = RGB(255, 0, 0);

// The rule runs on a bounded copy: longer texts are judged on their first 32.
constexpr std::size_t kRuleCopyLength = 32;

// The Korean caption for a kit: kits 3 to 7 and 9 have two blanks before
// the mark, kit 1 three, the others one; every caption ends with a blank.
std::string KitCaption(int kit) {
    const char* gap = kit == kKit1 ? "   " : (kit == kKit2 || kit == kKit8 || kit == kKit10) ? " " : "  ";
    return std::string(kCaption.korean) + gap + KeySaferKitMark(kit) + " ";
}

void ShowCheckMessage(HWND owner, const TextPair& text) {
    ::MessageBoxA(owner, Pick(text), Pick(kCheckTitle), MB_ICONERROR | MB_SYSTEMMODAL);
}

// The array has 33 zeroed bytes and strncpy fills at most 32, so the copy stays terminated however
// long the text is. The wipe is set up before the password goes in and runs when the function
// returns.
int JudgeBounded(const CAnsiString& text) {
    char copy[kRuleCopyLength + 1] = {};
    ScopedWipe wipe(copy, sizeof(copy));
    const char* source = ui::TextOf(text);
    std::strncpy(copy, source, kRuleCopyLength);
    return CheckPasswordRule(copy);
}

bool SameText(const CAnsiString& a, const CAnsiString& b) {
    return std::strcmp(ui::TextOf(a), ui::TextOf(b)) == 0;
}

// The new-password edit drops the four forbidden characters; in Korean mode
// a notice says why. Everything else goes to the Caps Lock hook beneath.
LRESULT CALLBACK NewPasswordEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure beneath is kept as a property of the edit itself, so no global is needed and
    // several edits could be hooked independently.
    const auto previous = reinterpret_cast<WNDPROC>(::GetPropA(edit, "TarvoNewPasswordProc"));
    // Returning 0 without calling the procedure beneath keeps the character out of the edit.
    // CheckPasswordRule tests for the same four characters again when OK is pressed.
    if (message == WM_CHAR && IsForbiddenPasswordChar(static_cast<char>(wParam))) {
        if (!ui::IsEnglish()) ::MessageBoxA(edit, kForbiddenNotice.korean, "알림", MB_OK);
        return 0;
    }
    // The hook takes itself off with the edit's last message. The local copy of the old procedure
    // was read before the property goes, so the call below still reaches it.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        ::RemovePropA(edit, "TarvoNewPasswordProc");
    }
    return previous ? ::CallWindowProcA(previous, edit, message, wParam, lParam)
                    : ::DefWindowProcA(edit, message, wParam, lParam);
}

// The order stacks the hooks: HookPasswordEdit goes on first and this filter on top, so a
// forbidden character is dropped before the Caps Lock hook sees it. The property can be stored
// only after the swap has returned the old procedure.
void HookNewPasswordEdit(HWND edit) {
    HookPasswordEdit(edit);
    const LONG_PTR previous =
        ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NewPasswordEditProc));
    ::SetPropA(edit, "TarvoNewPasswordProc", reinterpret_cast<HANDLE>(previous));
}

} // namespace

// The default covers the four repetition results, 5 to 8, which share one text. It would also
// answer for kPasswordRuleOk, so callers test for that result first.
const TextPair& PasswordRuleMessage(int result) {
    switch (result) {
    case kPasswordTooShort:
        return kShortNew;
    case kPasswordNoDigit:
        return kRuleNoDigit;
    case kPasswordNoLetter:
        return kRuleNoLetter;
    case kPasswordNoSpecial:
        return kRuleNoSpecial;
    case kPasswordForbiddenChar:
        return kRuleForbidden;
    default:
        return kRulePattern;
    }
}

CCertSignPasswdDlg::CCertSignPasswdDlg(HWND parent)
    : CDialogSet(IDD_PASSWORD_CHANGE, parent), kit_(*this, kPasswordChangeKitProfile) {}

CCertSignPasswdDlg::~CCertSignPasswdDlg() {
    currentPassword.SecureEmpty();
    confirmation.SecureEmpty();
    newPassword.SecureEmpty();
    DestroyCapsLockNotice();
}

// The current password is only tested for being present; it is not compared with the new one. A
// new text of 9 characters, for example, gives kPasswordTooShort, shows kShortNew and returns 1.
int CCertSignPasswdDlg::ShowPasswordRuleError(const char* current, const char* newText, HWND owner) {
    if (!current || !*current || !newText || !*newText) return 0;
    const int result = JudgeBounded(CAnsiString(newText));
    if (result == kPasswordRuleOk) return 0;
    ShowCheckMessage(owner, PasswordRuleMessage(result));
    return 1;
}

INT_PTR CCertSignPasswdDlg::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    currentEdit_ = ::GetDlgItem(window, IDC_PWC_CURRENT);
    newEdit_ = ::GetDlgItem(window, IDC_PWC_NEW);
    confirmEdit_ = ::GetDlgItem(window, IDC_PWC_CONFIRM);
    changeBox_ = ::GetDlgItem(window, IDC_PWC_CHANGE);
    const HWND edits[] = {currentEdit_, newEdit_, confirmEdit_};
    // The kit is attached early because the choice of hook for the confirmation edit and the
    // caption built in SetTexts both ask for activeKit().
    kit_.AttachKeySaferKit(window, edits, 3);
    CDialogSet::OnInitDialog(window, wParam, lParam);

    HookPasswordEdit(currentEdit_);
    HookNewPasswordEdit(newEdit_);
    // With a kit the kit owns the confirmation edit's keys.
    if (kit_.activeKit() == kKitNone) HookPasswordEdit(confirmEdit_);
    // The limit of 30 characters stays below the 32 that JudgeBounded copies, so a password typed
    // here is judged whole.
    for (HWND edit : edits) ::SendMessageA(edit, EM_LIMITTEXT, kMaxLength, 0);
    inputContext_.Attach(edits, 3);
    SetTexts();
    ::EnableWindow(currentEdit_, !currentNotAsked_);
    ::SendMessageA(changeBox_, BM_SETCHECK, noChange_ ? BST_UNCHECKED : BST_CHECKED, 0);
    ::EnableWindow(newEdit_, !noChange_);
    ::EnableWindow(confirmEdit_, !noChange_);
    ::EnableWindow(changeBox_, !changeNotAllowed_);
    // The value 1 means Caps Lock is switched on and the key is not held down at this moment; a
    // held key sets the high bit and makes the value negative.
    if (::GetKeyState(VK_CAPITAL) == 1) UpdateCapsLockWarning(false);
    return 1;
}

// In Korean mode the labels are left as the dialog template has them, and the window text is
// replaced only when a kit is active.
void CCertSignPasswdDlg::SetTexts() {
    if (!ui::IsEnglish()) {
        const int kit = kit_.activeKit();
        if (kit >= kKit1 && kit <= kKitLast) ::SetWindowTextA(window_, KitCaption(kit).c_str());
        SetCaption(nullptr, 1);
        return;
    }
    SetItemText(
        window_, IDC_PWC_NOTICE,
        "This Application Program Distinguish CAPS.\nYou make known to only yourself the password.\n");
    SetItemText(window_, IDC_PWC_RULE,
                "* The password sequence is consist of 10 ~ 30 characters.\n"
                "* Must include alphabetical character and special character\n"
                "* Don't Use special character(' \" \\ |)");
    SetItemText(window_, IDC_PWC_CURRENT_LABEL, "current password");
    SetItemText(window_, IDC_PWC_NEW_LABEL, "new password");
    SetItemText(window_, IDC_PWC_CONFIRM_LABEL, "retype new password");
    SetItemText(window_, IDC_PWC_CHANGE, "change current password");
    SetItemText(window_, IDOK, "O&k");
    SetItemText(window_, IDCANCEL, "&Cancel");
    SetCaption(kCaption.english, 0);
}

HBRUSH CCertSignPasswdDlg::OnCtlColor(HDC dc, HWND control, int kind) {
    if (control == item(IDC_PWC_RULE)) {
        ::SetTextColor(dc, kRuleColour);
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        // The system asks for the colours at each repaint, so the brush is made once and reused; a
        // new one per call would use up GDI handles.
        if (!ruleBrush_) ruleBrush_ = KeepGdiObject(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE)));
        return ruleBrush_;
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

INT_PTR CCertSignPasswdDlg::OnCommand(int controlId, HWND, int notifyCode) {
    if (controlId == IDC_PWC_CHANGE && notifyCode == BN_CLICKED) {
        ToggleChangePassword();
        return 1;
    }
    return 0;
}

// Text already typed into the two new-password edits stays there when the box is unchecked. It
// does no harm, because OnOK then reads the current edit alone.
void CCertSignPasswdDlg::ToggleChangePassword() {
    const bool checked = ::SendMessageA(changeBox_, BM_GETCHECK, 0, 0) == BST_CHECKED;
    noChange_ = !checked;
    ::EnableWindow(newEdit_, checked);
    ::EnableWindow(confirmEdit_, checked);
    ::SetFocus(checked ? newEdit_ : currentEdit_);
}

// The order of the tests decides which message the user sees. A new password of 8 characters equal
// to the current one is reported as identical, not as too short. ruleResult is written only when
// all earlier tests passed and a change is wanted, so the caller initialises it.
const TextPair* CCertSignPasswdDlg::FirstFailedCheck(int& ruleResult) {
    const bool change = !noChange_;
    if (!currentNotAsked_) {
        if (currentPassword.IsEmpty()) return &kNoCurrent;
        if (currentPassword.GetLength() < kMinCurrent) return &kShortCurrent;
    }
    // Without a change the new password is a copy of the current one. This test then fails only
    // when the current password was not asked for and came back empty.
    if (newPassword.IsEmpty()) return &kNoNew;
    if (change && SameText(newPassword, currentPassword)) return &kSameAsCurrent;
    if (change && newPassword.GetLength() < kPasswordRuleMin) return &kShortNew;
    if (!SameText(confirmation, newPassword)) return &kMismatch;
    if (change) {
        ruleResult = JudgeBounded(newPassword);
        if (ruleResult != kPasswordRuleOk) return &PasswordRuleMessage(ruleResult);
    }
    return nullptr;
}

void CCertSignPasswdDlg::OnOK() {
    if (!CanClose()) return;
    currentPassword.SecureEmpty();
    newPassword.SecureEmpty();
    confirmation.SecureEmpty();
    if (!noChange_) {
        // The two arrays are matched by index, so edits and strings must stay in the same order.
        const HWND edits[] = {currentEdit_, newEdit_, confirmEdit_};
        CAnsiString* const texts[] = {&currentPassword, &newPassword, &confirmation};
        kit_.ReadKeySaferTexts(edits, texts, 3);
    } else {
        kit_.ReadKeySaferText(currentEdit_, currentPassword);
        // Copying the current password into the other two lets FirstFailedCheck run unchanged, and
        // the caller finds a usable value in newPassword whether or not it was changed.
        newPassword = currentPassword;
        confirmation = currentPassword;
    }
    int ruleResult = kPasswordRuleOk;
    // The base class's OnOK is not reached on a refusal, so the dialog stays open for another try.
    if (const TextPair* failure = FirstFailedCheck(ruleResult)) {
        ShowCheckMessage(window_, *failure);
        ResetAfterRefusal();
        return;
    }
    // The confirmation has served its purpose once it matched; the other two strings stay filled
    // for the caller.
    confirmation.SecureEmpty();
    CDialogSet::OnOK();
}

void CCertSignPasswdDlg::ResetAfterRefusal() {
    // Emptying the edits is not the whole reset for kits 3, 7 and 9: kit 7 has its edits
    // registered again, and kits 3 and 9 are told to clear the texts they hold.
    if (kit_.activeKit() == kKit7) kit_.RegisterProtectedEdits(window_);
    if (kit_.activeKit() == kKit3 || kit_.activeKit() == kKit9) kit_.ClearKeySaferTexts();
    ::SetWindowTextA(currentEdit_, "");
    ::SetWindowTextA(newEdit_, "");
    ::SetWindowTextA(confirmEdit_, "");
    currentPassword.SecureEmpty();
    newPassword.SecureEmpty();
    confirmation.SecureEmpty();
    ::SetFocus(currentNotAsked_ ? newEdit_ : currentEdit_);
}

// A timer that does not belong to the Caps Lock notice is passed on to the base class.
void CCertSignPasswdDlg::OnTimer(UINT_PTR id) {
    if (!HandleCapsLockTimer(window_, id, CapsLockPlacement{kNoticeDx, kNoticeDy, nullptr}))
        CDialogSet::OnTimer(id);
}

void CCertSignPasswdDlg::UpdateCapsLockWarning(bool hide) {
    UpdateCapsLockNotice(window_, hide, CapsLockPlacement{kNoticeDx, kNoticeDy, nullptr});
}

// WM_DESTROY reaches the dialog before its child windows are destroyed, so the kit is released
// while the edits still exist. The destructor calls DestroyCapsLockNotice again, which therefore
// has to accept a second call.
void CCertSignPasswdDlg::OnDestroy() {
    kit_.ReleaseKeySaferKit();
    DestroyCapsLockNotice();
    CDialogSet::OnDestroy();
    inputContext_.Release();
}

} // namespace tarvo
