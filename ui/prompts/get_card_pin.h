// The PIN of a smart card, USB key or security-token medium.
#pragma once

#include "ui/framework/dialog_set.h"

namespace tarvo {

class CGetCardPin : public CDialogSet {
public:
    static constexpr int kMaxLength = 8;

    explicit CGetCardPin(HWND parent);
    ~CGetCardPin() override;

    // 1: the security-token wording; anything else the smart-card wording.
    CGetCardPin& SetTokenMode(int mode) {
        tokenMode_ = mode;
        return *this;
    }

    // The typed PIN after DoModal returned 1; the caller copies it.
    CAnsiString pin;

    void OnOK() override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

private:
    HWND label_ = nullptr;   // 2080
    HWND warning_ = nullptr; // 2079
    HWND hint_ = nullptr;    // 2078
    HWND edit_ = nullptr;
    int tokenMode_ = 0;
};

} // namespace tarvo
