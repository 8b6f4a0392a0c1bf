// A new cloud PIN typed twice in one go into one kit-protected edit: twelve
// digits, the PIN and then its repetition, counted by two rows of bullets.
// The dialog only checks the PIN and hands it back.
#pragma once

#include "cloud/pin/pin_look.h"
#include "ui/framework/dialog_set.h"
#include "cloud/pin/typed_entry.h"

#include <cstdint>

namespace tarvo::cloud {

inline constexpr WORD kNewPinTemplate = 2305;

class CCertSignPindDlg : public TypedPinDialog<CDialogSet> {
public:
    explicit CCertSignPindDlg(HWND parent);

    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    // The accepted new PIN after DoModal gave 1, for the caller to copy.
    CAnsiString Pin;
    // 4: a PIN change (its own background); anything else a registration.
    std::uint32_t PinMode = 0;
    // 1: cancelling is refused.
    std::uint32_t NoCancel = 0;

private:
    PinBrushes brushes_;
};

} // namespace tarvo::cloud
