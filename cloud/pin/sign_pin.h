// The cloud PIN typed on the keyboard into an edit that the keyboard-security
// kit protects; six bullets count the characters and the sixth submits.
#pragma once

#include "cloud/pin/pin_look.h"
#include "cloud/pin/pin_dialog.h"
#include "cloud/pin/typed_entry.h"

namespace tarvo::cloud {

inline constexpr WORD kSignPinTemplate = 2304;

class CApiSignPin : public TypedPinDialog<CloudPinDialog> {
public:
    explicit CApiSignPin(HWND parent);

    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

protected:
    void ResetEntry() override { entry_.Reset(); }
    bool EndsAfterProof() const override { return true; }
    const char* UnlockedText() const override;
};

} // namespace tarvo::cloud
