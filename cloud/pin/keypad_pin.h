// The cloud PIN on an on-screen keypad whose digits are placed at random; the
// sixth digit submits the entry. In the PIN change and the new-PIN mode the
// same window then asks the new PIN twice.
#pragma once

#include "cloud/pin/pin_look.h"
#include "cloud/pin/pin_dialog.h"

namespace tarvo::cloud {

inline constexpr WORD kKeypadPinTemplate = 2369;

class CApiKeyPadPin : public CloudPinDialog {
public:
    explicit CApiKeyPadPin(HWND parent);

    void OnOK() override;
    void OnCancel() override;
    void OnLButtonDown(UINT keyFlags, int x, int y) override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    // The sixth digit of a new PIN or of its repetition.
    void OnNewPinEntered();
    void ResetPinDisplay();
    // 1 the new PIN, 2 or 3 its repetition (the caption variant); 0 nothing.
    void SetEntryStage(HWND window, int stage);
    void ShuffleKeypad(HWND window);
    void UpdatePinBullets();
    void SetButtonBitmap(HWND window, int buttonId, WORD bitmapId);

    int entryStage() const { return entryStage_; }
    // The digits of the keys in button order; 0 before the first shuffle.
    static char ButtonDigit(int index);

protected:
    void ResetEntry() override { ResetPinDisplay(); }
    bool EndsAfterProof() const override { return false; }
    void BeginNewPinEntry() override;

private:
    void OnDigitKey(int controlId);
    void OnRemoveDigit();

    CAnsiString entry_;
    int entryStage_ = 0;
    std::uint32_t confirmed_ = 0;
    HWND bullets_[6] = {};
    HWND userLine_ = nullptr;
    int nextBullet_ = 1;
    int captionVariant_ = 0;
    std::uint32_t keypadPlaced_ = 0;
};

// Draws a bitmap's top-left width x height pixels at the control's client
// origin with one colour transparent: selector 0 black, 1 magenta, any other
// white. 1 drawn, 0 not.
int DrawTransparentBitmapColor(HWND control, HBITMAP bitmap, int width, int height, int selector);

} // namespace tarvo::cloud
