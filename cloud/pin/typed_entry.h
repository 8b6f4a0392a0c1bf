// The entry of the typed PIN dialogs: one hidden edit protected by the
// keyboard-security kit, and the bullets that count what is typed into it.
#pragma once

#include "ui/framework/dialog_set.h"
#include "ui/keysafer/keysafer_kit.h"

namespace tarvo::cloud {

class TypedPinEntry {
public:
    static constexpr int kMaxBullets = 12;

    // okId: the command that submits the entry.
    TypedPinEntry(CDialogSet& dialog, int editId, int okId);

    // Protects the edit; runs before the dialog's base initialisation.
    void Attach(HWND window);
    // After it: the bullets (in counting order) get their font, the edit the focus.
    void Start(const int* bulletIds, int count, HFONT font);
    // The edit's text changed. True when the entry is complete and is to be
    // submitted now; under kit 1 the submission is posted instead, once the
    // edit's own change is done.
    bool OnChange();
    // The typed text: through the kit, else the window text.
    void Read(CAnsiString& out) { kit_.ReadKeySaferText(edit_, out); }
    // Back to empty after a refused entry.
    void Reset();
    // Empties the edit without touching the kit.
    void Empty() { ::SetWindowTextA(edit_, ""); }
    // A press on a bullet focuses the edit; elsewhere it also moves the window.
    void Press(int x, int y);
    void Release() { kit_.ReleaseKeySaferKit(); }

    bool exists() const { return edit_ && ::IsWindow(edit_); }
    int activeKit() const { return kit_.activeKit(); }
    bool IsBullet(HWND control) const;

private:
    CDialogSet& dialog_;
    int editId_;
    int okId_;
    HWND edit_ = nullptr;
    HWND bullets_[kMaxBullets] = {};
    int count_ = 0;
    int next_ = 1;
    KeySaferKit kit_;
};

} // namespace tarvo::cloud
