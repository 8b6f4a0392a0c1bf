#include "ui/framework/caps_lock_warning.h"

#include "resources/ids.h"
#include "ui/framework/text_pair.h"
#include "ui/framework/ui_environment.h"

#include <imm.h>

namespace tarvo {

CCapsLockWarning* CapsLockNotice = nullptr;

namespace {

constexpr TextPair kCapsText = {"<Caps Lock>이 켜져 있으면 암호를 올바르게 입력하지 못할 수 "
                                "있습니다.\n암호를 입력하기 전에 <Caps Lock>을 꺼야 "
                                "합니다.",
                                "Having Caps Lock on may cause you to enter your password incorrectly.\nYou "
                                "should press Caps Lock to turn it "
                                "off."};
constexpr TextPair kCapsCaption = {"<Caps Lock>이 켜져있습니다", "Caps Lock is on"};

constexpr char kPreviousProcProperty[] = "TarvoPasswordEditProc";

LRESULT CALLBACK PasswordEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(::GetPropA(edit, kPreviousProcProperty));
    if (message == WM_KEYDOWN && wParam == VK_PROCESSKEY) {
        if (HIMC context = ::ImmGetContext(edit)) {
            ::ImmSetConversionStatus(context, 0, 0);
            ::ImmReleaseContext(edit, context);
        }
        return 0;
    }
    if (message == WM_KEYDOWN && wParam == VK_CAPITAL) {
        ::SetTimer(::GetParent(edit), kCapsCheckTimer, kCapsCheckDelayMs, nullptr);
        return 0;
    }
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        ::RemovePropA(edit, kPreviousProcProperty);
    }
    return previous ? ::CallWindowProcA(previous, edit, message, wParam, lParam)
                    : ::DefWindowProcA(edit, message, wParam, lParam);
}

void FocusBack(HWND focus) {
    if (focus && ::IsWindow(focus)) ::SetFocus(focus);
}

void DeleteNotice() {
    CCapsLockWarning* notice = CapsLockNotice;
    CapsLockNotice = nullptr;
    if (!notice) return;
    if (notice->window() && ::IsWindow(notice->window())) notice->DestroyWindow();
    delete notice;
}

} // namespace

CCapsLockWarning::CCapsLockWarning(HWND parent) : CDialogSet(IDD_CAPS_LOCK_WARNING, parent) {}

INT_PTR CCapsLockWarning::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    SetPicture(IDC_CAPS_PICTURE, IDB_CAPS_LOCK);
    SetItemText(window, IDC_CAPS_TEXT, Pick(kCapsText));
    ::SetWindowTextA(window, Pick(kCapsCaption));
    return 0;
}

void HookPasswordEdit(HWND edit) {
    if (!edit || ::GetPropA(edit, kPreviousProcProperty)) return;
    auto previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PasswordEditProc)));
    ::SetPropA(edit, kPreviousProcProperty, reinterpret_cast<HANDLE>(previous));
}

void AlphanumericInput::Attach(const HWND* edits, int count) {
    Release();
    if (ui::IsVistaOrLater() || !edits || count <= 0) return;
    context_ = ::ImmCreateContext();
    if (!context_) return;
    count_ = count < kMaxEdits ? count : kMaxEdits;
    for (int i = 0; i < count_; ++i) {
        edits_[i] = edits[i];
        ::ImmAssociateContext(edits_[i], context_);
    }
    DWORD conversion = 0, sentence = 0;
    ::ImmGetConversionStatus(context_, &conversion, &sentence);
    ::ImmSetConversionStatus(context_, 0, sentence);
}

void AlphanumericInput::Release() {
    if (!context_) return;
    for (int i = 0; i < count_; ++i) ::ImmAssociateContext(edits_[i], nullptr);
    ::ImmDestroyContext(context_);
    context_ = nullptr;
    count_ = 0;
}

bool HandleCapsLockTimer(HWND dialog, UINT_PTR id, const CapsLockPlacement& placement) {
    if (id != kCapsHideTimer && id != kCapsCheckTimer) return false;
    ::KillTimer(dialog, id);
    UpdateCapsLockNotice(dialog, id == kCapsHideTimer, placement);
    return true;
}

void UpdateCapsLockNotice(HWND dialog, bool hide, const CapsLockPlacement& placement) {
    HWND focus = placement.focusBack ? placement.focusBack : ::GetFocus();
    if (hide) {
        DeleteNotice();
        return;
    }
    const SHORT state = ::GetKeyState(VK_CAPITAL);
    if (state == 1) {
        if (!CapsLockNotice) {
            CapsLockNotice = new CCapsLockWarning(dialog);
            if (CapsLockNotice->Create(IDD_CAPS_LOCK_WARNING, dialog)) {
                RECT r{};
                ::GetWindowRect(dialog, &r);
                CapsLockNotice->SetWindowPos(HWND_TOP, r.left + placement.dx, r.top + placement.dy, 0, 0,
                                             SWP_NOSIZE | SWP_SHOWWINDOW);
            }
            FocusBack(focus);
        }
        ::SetTimer(dialog, kCapsHideTimer, kCapsShowMs, nullptr);
    } else if (state == 0 && CapsLockNotice) {
        DeleteNotice();
        FocusBack(focus);
    }
}

void DestroyCapsLockNotice() {
    DeleteNotice();
}

} // namespace tarvo
