// The cloud PIN typed on the keyboard into an edit that the keyboard-security
// kit protects; six bullets count the characters and the sixth submits.
#pragma once

#include "cloud/pin/pin_look.h"
#include "cloud/pin/pin_dialog.h"
#include "cloud/pin/typed_entry.h"

namespace tarvo::cloud {

inline constexpr WORD kSignPinTemplate = 2304;

class CApiSignPin : public CloudPinDialog {
public:
    explicit CApiSignPin(HWND parent);
    ~CApiSignPin() override;

    void OnLButtonDown(UINT keyFlags, int x, int y) override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    void UpdatePinBullets();
    int activeKit() const { return entry_.activeKit(); }

protected:
    void ResetEntry() override;
    bool EndsAfterProof() const override { return true; }
    const char* UnlockedText() const override;

private:
    TypedPinEntry entry_;
};

} // namespace tarvo::cloud
