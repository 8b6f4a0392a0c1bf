// The entry of the typed PIN dialogs: one hidden edit protected by the
// keyboard-security kit, and the bullets that count what is typed into it;
// and what the two dialogs do around it.
#pragma once

#include "cloud/pin/pin_look.h"
#include "foundation/secret.h"
#include "ui/framework/dialog_set.h"
#include "ui/framework/ui_environment.h"
#include "ui/keysafer/keysafer_kit.h"

#include <utility>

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
    // The first length characters typed, or false when fewer were typed.
    bool ReadFirst(int length, SecretBuffer<kMaxBullets + 1>& out);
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

// What the typed PIN dialogs do around their entry: its changes count the
// bullets and submit it, OK, cancel and close act, a press focuses or moves,
// and the kit goes with the window. Base is the dialog's own base class.
template <typename Base> class TypedPinDialog : public Base {
public:
    struct Controls {
        int edit, ok, cancel, close;
    };
    template <typename... BaseArgs>
    explicit TypedPinDialog(const Controls& controls, BaseArgs&&... args)
        : Base(std::forward<BaseArgs>(args)...), controls_(controls),
          entry_(*this, controls.edit, controls.ok) {}

    void OnLButtonDown(UINT, int x, int y) override { entry_.Press(x, y); }
    void OnDestroy() override {
        entry_.Release();
        Base::OnDestroy();
    }
    INT_PTR OnCommand(int controlId, HWND, int notifyCode) override {
        if (controlId == controls_.edit) {
            if (notifyCode != EN_CHANGE) return 0;
            UpdatePinBullets();
        } else if (controlId == controls_.ok) {
            this->OnOK();
        } else if (controlId == controls_.cancel || controlId == controls_.close) {
            this->OnCancel();
        } else {
            return 0;
        }
        return 1;
    }
    void UpdatePinBullets() {
        if (entry_.OnChange()) this->OnOK();
    }
    int activeKit() const { return entry_.activeKit(); }

protected:
    // The colours both answer first: the background picture, the picture
    // buttons and the bullets; null for any other control.
    template <std::size_t N>
    HBRUSH PaintTypedPin(HDC dc, HWND control, int kind, PinBrushes& brushes, WORD background,
                         const PinButtonLook (&buttons)[N]) {
        if (kind == kCtlColorDialog) {
            ::SetBkColor(dc, kPinGrey);
            return brushes.Background(ui::DialogModule(), background);
        }
        if (HBRUSH brush = PaintPinButton(buttons, dc, control, brushes)) return brush;
        return entry_.IsBullet(control) ? TransparentText(dc, kPinBulletBlue) : nullptr;
    }

    Controls controls_;
    TypedPinEntry entry_;
};

} // namespace tarvo::cloud
