// Short numbers typed by the user: the 12-digit approval number that pairs
// the PC with a smartphone, and the registration number of the identity
// checks, protected by the keyboard-security kit.
#pragma once

#include "ui/framework/dialog_set.h"
#include "ui/keysafer/keysafer_kit.h"

namespace tarvo {

class CGetAuthCodeDlg : public CDialogSet {
public:
    explicit CGetAuthCodeDlg(HWND parent);
    ~CGetAuthCodeDlg() override;

    // Non-zero: the user types the phone's number; 0: the PC shows code.
    CGetAuthCodeDlg& SetEntryMode(int entry) {
        displayMode_ = entry == 0;
        return *this;
    }

    CAnsiString parts[3];
    // Display mode: set by the caller (12 characters). Entry mode: the typed
    // number after DoModal gave 1.
    CAnsiString code;

    void OnOK() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    void OnCodeChange(int editId);

private:
    HWND edits_[3] = {}; // parts 1, 2, 3
    bool displayMode_ = true;
    HFONT font_ = nullptr;
};

class CGetSSNDlg : public CDialogSet {
public:
    explicit CGetSSNDlg(HWND parent);

    // The number's text; valid while the dialog lives.
    const char* GetSSN() const { return ui::TextOf(number_); }

    void OnOK() override;
    void OnDestroy() override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

    void RegisterProtectedEdit() { kit_.RegisterProtectedEdits(window_); }
    int activeKit() const { return kit_.activeKit(); }

private:
    CAnsiString number_;
    HWND edit_ = nullptr;
    KeySaferKit kit_;
};

} // namespace tarvo
