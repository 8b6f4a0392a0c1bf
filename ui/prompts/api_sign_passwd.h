// The certificate password prompt, also the PIN prompt of a PKCS#11 token.
// Its edit is protected by the keyboard-security kit, kept in alphanumeric
// input mode, and watched for Caps Lock.
#pragma once

#include "ui/framework/caps_lock_warning.h"
#include "ui/framework/dialog_set.h"
#include "ui/keysafer/keysafer_kit.h"

namespace tarvo {

class CApiSignPasswd : public CDialogSet {
public:
    // Shortest accepted texts.
    static constexpr int kMinPassword = 8;
    static constexpr int kMinPin = 6;
    static constexpr int kMaxLength = 30;

    explicit CApiSignPasswd(HWND parent);
    ~CApiSignPasswd() override;

    // Non-zero: the token PIN wording and a 6-character minimum.
    CApiSignPasswd& SetPinMode(int mode) {
        pinMode_ = mode;
        return *this;
    }

    // The accepted text after DoModal returned 1; the caller copies and wipes it.
    CAnsiString password;
    // The Korean caption the caller wants; a kit's caption replaces it.
    CAnsiString caption;

    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

    void UpdateOkButton();
    void UpdateCapsLockWarning(bool hide);
    void RegisterProtectedEdit() { kit_.RegisterProtectedEdits(window_); }
    int activeKit() const { return kit_.activeKit(); }

private:
    void SetTexts();

    AlphanumericInput inputContext_;
    HWND edit_ = nullptr;
    HWND label_ = nullptr;
    KeySaferKit kit_;
    int pinMode_ = 0;
};

} // namespace tarvo
