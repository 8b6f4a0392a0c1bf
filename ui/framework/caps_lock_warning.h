// The Caps Lock notice that the password dialogs show over themselves, and
// the protocol they share: a subclassed password edit that keeps the input
// method alphanumeric and starts a check when Caps Lock is pressed.
#pragma once

#include "ui/framework/dialog_set.h"

#include <imm.h>

namespace tarvo {

class CCapsLockWarning : public CDialogSet {
public:
    explicit CCapsLockWarning(HWND parent);
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
};

// The one notice on screen, shared by every password dialog; null when none.
extern CCapsLockWarning* CapsLockNotice;

// Timer ids on the password dialog: 102 runs the check 200 ms after Caps Lock
// was pressed, 101 hides the notice 3 s after it was shown.
inline constexpr UINT_PTR kCapsHideTimer = 101;
inline constexpr UINT_PTR kCapsCheckTimer = 102;
inline constexpr UINT kCapsCheckDelayMs = 200;
inline constexpr UINT kCapsShowMs = 3000;

// Subclasses a password edit: an input-method key turns the edit's input
// context back to alphanumeric, Caps Lock starts the check timer of the
// edit's dialog; both keys are swallowed.
void HookPasswordEdit(HWND edit);

// Before Windows Vista a dialog's password edits get an input context of
// their own, one for all of them, set to alphanumeric conversion; it is
// released with the dialog (or the owner).
class AlphanumericInput {
public:
    static constexpr int kMaxEdits = 3;

    AlphanumericInput() = default;
    AlphanumericInput(const AlphanumericInput&) = delete;
    AlphanumericInput& operator=(const AlphanumericInput&) = delete;
    ~AlphanumericInput() { Release(); }

    void Attach(HWND edit) { Attach(&edit, 1); }
    void Attach(const HWND* edits, int count);
    void Release();

private:
    HWND edits_[kMaxEdits] = {};
    int count_ = 0;
    HIMC context_ = nullptr;
};

// Where a dialog shows the notice and whom it gives the focus back to
// (null: the control that had the focus).
struct CapsLockPlacement {
    int dx;
    int dy;
    HWND focusBack;
};

// The Caps Lock timers of a password dialog: each is stopped, then the check
// shows or removes the notice and the hide timer removes it. false for any
// other timer, which the dialog handles itself.
bool HandleCapsLockTimer(HWND dialog, UINT_PTR id, const CapsLockPlacement& placement);

// hide: the notice goes (timer 101). Otherwise the check: Caps Lock on shows
// the notice (once) and restarts the hide timer; off removes it.
void UpdateCapsLockNotice(HWND dialog, bool hide, const CapsLockPlacement& placement);
// Removes the notice when one is shown (a dialog being destroyed).
void DestroyCapsLockNotice();

} // namespace tarvo
