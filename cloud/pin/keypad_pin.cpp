#include "cloud/pin/keypad_pin.h"

#include "cloud/dialogs/cloud_comment.h"
#include "cloud/pin/pin_look.h"
#include "cloud/pin/pin_rule.h"
#include "cloud/pin/pin_texts.h"
#include "ui/framework/ui_environment.h"
#include "foundation/expiry.h"
#include "foundation/secret.h"
#include "resources/cloud_pin_ids.h"
#include "ui/framework/transparent_bitmap.h"

#include <windows.h>
#include <ntsecapi.h>

#include <cstring>

namespace tarvo::cloud {

namespace {

constexpr int kKeyCount = 10;
constexpr int kBulletCount = 6;
constexpr int kBulletFont = 21;
constexpr int kKeyWidth = 128;
constexpr int kKeyHeight = 48;
constexpr int kCaptionWidth = 322;
constexpr int kCaptionHeight = 30;
constexpr int kCloseSize = 42;
constexpr int kNewPinBulletStep = 30;
constexpr int kNewPinBulletLift = 46;
// Large enough for the bullet glyph of the 21-pixel font, and within the
// 30-pixel step, so that no bullet is clipped or overlaps the next.
constexpr int kNewPinBulletSize = 26;
constexpr int kSelectorBlack = 0;
constexpr int kSelectorMagenta = 1;
constexpr int kSelectorWhite = 2;

struct KeyPicture {
    WORD bitmap;
    char digit;
};
// The picture of each digit, in the order the shuffle hands them out.
constexpr KeyPicture kKeyTable[kKeyCount] = {
    {IDB_KEYPAD_DIGIT1, '1'}, {IDB_KEYPAD_DIGIT2, '2'}, {IDB_KEYPAD_DIGIT3, '3'}, {IDB_KEYPAD_DIGIT4, '4'},
    {IDB_KEYPAD_DIGIT5, '5'}, {IDB_KEYPAD_DIGIT6, '6'}, {IDB_KEYPAD_DIGIT7, '7'}, {IDB_KEYPAD_DIGIT8, '8'},
    {IDB_KEYPAD_DIGIT9, '9'}, {IDB_KEYPAD_DIGIT0, '0'},
};

struct KeyButton {
    int id;
    char digit;
};
// One keypad is open at a time, so the keys' digits and the typed digits are
// the process's.
KeyButton gButtons[kKeyCount] = {{2268, 0}, {2269, 0}, {2270, 0}, {2271, 0}, {2272, 0},
                                 {2273, 0}, {2274, 0}, {2275, 0}, {2276, 0}, {IDC_KEYPAD_KEY0, 0}};
char gDigits[32] = {};
int gDigitCount = 0;

void WipeDigits() {
    SecureZero(gDigits, sizeof gDigits);
    gDigitCount = 0;
}

int ButtonIndex(int id) {
    for (int i = 0; i < kKeyCount; ++i)
        if (gButtons[i].id == id) return i;
    return -1;
}

std::uint32_t RandomWord() {
    std::uint32_t r = 0;
    RtlGenRandom(&r, sizeof r);
    return r;
}

COLORREF TransparentColour(int selector) {
    if (selector == kSelectorBlack) return RGB(0, 0, 0);
    if (selector == kSelectorMagenta) return RGB(255, 0, 255);
    return kPinWhite;
}

HBITMAP LoadModuleBitmap(WORD id) {
    return ::LoadBitmapA(ui::DialogModule(), MAKEINTRESOURCEA(id));
}

void DrawModulePicture(HWND control, WORD id, int width, int height, int selector) {
    if (const GdiHandle<HBITMAP> bitmap{LoadModuleBitmap(id)})
        DrawTransparentBitmapColor(control, bitmap.get(), width, height, selector);
}

} // namespace

int DrawTransparentBitmapColor(HWND control, HBITMAP bitmap, int width, int height, int selector) {
    return PaintTransparentBitmapColor(control, bitmap, width, height, TransparentColour(selector));
}

CApiKeyPadPin::CApiKeyPadPin(HWND parent) : CloudPinDialog(kKeypadPinTemplate, parent, "ApiKeyPadPin") {}

char CApiKeyPadPin::ButtonDigit(int index) {
    return index >= 0 && index < kKeyCount ? gButtons[index].digit : 0;
}

INT_PTR CApiKeyPadPin::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    // The keys carry no digit until this window's first placement.
    for (KeyButton& key : gButtons) key.digit = 0;
    WipeDigits();
    nextBullet_ = 1;
    for (int i = 0; i < kBulletCount; ++i) bullets_[i] = item(IDC_KEYPAD_BULLET1 + i);
    userLine_ = item(IDC_KEYPAD_USER_LINE);
    SetPicture(IDC_KEYPAD_CERT_MARK, IDB_PIN_CERT_MARK);
    SetPicture(IDC_KEYPAD_RENEWAL_HINT, IDB_PIN_RENEWAL_HINT);

    if (PinMode == kPinModeNewPin && bullets_[0]) {
        RECT first{};
        ::GetWindowRect(bullets_[0], &first);
        POINT origin{first.left, first.top};
        ::ScreenToClient(window_, &origin);
        for (int i = 0; i < kBulletCount; ++i)
            ::MoveWindow(bullets_[i], origin.x + 2 + kNewPinBulletStep * i, origin.y - kNewPinBulletLift,
                         kNewPinBulletSize, kNewPinBulletSize, TRUE);
    }
    HFONT bulletFont = PinFont(kBulletFont);
    for (HWND bullet : bullets_)
        ::SendMessageA(bullet, WM_SETFONT, reinterpret_cast<WPARAM>(bulletFont), TRUE);

    if (PinMode == kPinModeNewPin) {
        for (int id : {IDC_KEYPAD_HOLDER, IDC_KEYPAD_VALIDITY, IDC_KEYPAD_ISSUER, IDC_KEYPAD_USER_LINE,
                       IDC_KEYPAD_CERT_MARK})
            ::ShowWindow(item(id), SW_HIDE);
    } else {
        PlaceLabels({IDC_KEYPAD_HOLDER, IDC_KEYPAD_VALIDITY, IDC_KEYPAD_ISSUER, IDC_KEYPAD_USER_LINE,
                     IDC_KEYPAD_RENEWAL_HINT});
    }
    ::ShowWindow(item(IDC_KEYPAD_STAGE_CAPTION), SW_HIDE);
    entryStage_ = 0;
    confirmed_ = 0;
    return 0;
}

HBRUSH CApiKeyPadPin::OnCtlColor(HDC dc, HWND control, int kind) {
    const int id = control ? ::GetDlgCtrlID(control) : 0;
    if (kind == kCtlColorDialog) {
        ::SetBkColor(dc, kPinGrey);
        return brushes_.Background(ui::DialogModule(), PinMode == kPinModeNewPin ? IDB_KEYPAD_NEW_BACKGROUND
                                                                                 : IDB_KEYPAD_BACKGROUND);
    }
    // A picture on its own colour, answered with that colour's brush.
    auto picture = [&](COLORREF background, WORD bitmap, int width, int height, int selector) {
        ::SetBkColor(dc, background);
        if (bitmap) DrawModulePicture(control, bitmap, width, height, selector);
        return brushes_.Solid(background);
    };
    if (kind == kCtlColorButton || kind == kCtlColorStatic) {
        if (id == IDC_KEYPAD_CLOSE)
            return picture(kPinGrey, IDB_PIN_CLOSE, kCloseSize, kCloseSize, kSelectorMagenta);
        if (id == IDC_KEYPAD_STAGE_CAPTION) {
            const WORD caption = captionVariant_ == 1                           ? IDB_KEYPAD_NEW_CAPTION
                                 : captionVariant_ == 2 || captionVariant_ == 3 ? IDB_KEYPAD_CONFIRM_CAPTION
                                                                                : 0;
            return picture(kPinGrey, caption, kCaptionWidth, kCaptionHeight, kSelectorWhite);
        }
        const int key = ButtonIndex(id);
        if (key >= 0) {
            ::SetBkColor(dc, kPinWhite);
            if (keypadPlaced_ == 1) {
                const char digit = gButtons[key].digit;
                const int entry = digit == '0' ? kKeyCount - 1 : digit - '1';
                if (entry >= 0 && entry < kKeyCount) SetButtonBitmap(window_, id, kKeyTable[entry].bitmap);
            }
            return brushes_.Solid(kPinWhite);
        }
        if (id == IDC_KEYPAD_SHUFFLE)
            return picture(kPinWhite, IDB_KEYPAD_SHUFFLE, kKeyWidth, kKeyHeight, kSelectorWhite);
        if (id == IDC_KEYPAD_BACKSPACE) {
            if (keypadPlaced_ == 0) {
                // The first paint asks for the first placement of the digits.
                ::PostMessageA(window_, WM_COMMAND, IDC_KEYPAD_SHUFFLE, 1);
                keypadPlaced_ = 1;
            }
            return picture(kPinWhite, IDB_KEYPAD_BACKSPACE, kKeyWidth, kKeyHeight, kSelectorWhite);
        }
        if (id >= IDC_KEYPAD_BULLET1 && id <= IDC_KEYPAD_BULLET6) {
            return TransparentText(dc, kPinBulletBlue);
        }
        if (HBRUSH brush = LabelColours(dc, control)) return brush;
    }
    if (kind == kCtlColorStatic) {
        // Labels stand on the dialog's picture.
        return TransparentText(dc);
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

void CApiKeyPadPin::OnLButtonDown(UINT keyFlags, int x, int y) {
    DragDialogOnLButtonDown(*this, keyFlags, x, y);
}

INT_PTR CApiKeyPadPin::OnCommand(int controlId, HWND, int) {
    if (ButtonIndex(controlId) >= 0) {
        OnDigitKey(controlId);
        return 0;
    }
    switch (controlId) {
    case IDC_KEYPAD_SHUFFLE:
        ShuffleKeypad(window_);
        return 0;
    case IDC_KEYPAD_BACKSPACE:
        OnRemoveDigit();
        return 0;
    case IDC_KEYPAD_CLOSE:
        ResetPinDisplay();
        OnCancel();
        return 1;
    default:
        return 0;
    }
}

void CApiKeyPadPin::ShuffleKeypad(HWND window) {
    int order[kKeyCount];
    for (int i = 0; i < kKeyCount; ++i) order[i] = i;
    for (int round = 0; round < kKeyCount; ++round) {
        const int i = static_cast<int>(RandomWord() % kKeyCount);
        const int j = static_cast<int>(RandomWord() % kKeyCount);
        const int t = order[i];
        order[i] = order[j];
        order[j] = t;
    }
    for (int k = 0; k < kKeyCount; ++k) {
        gButtons[order[k]].digit = kKeyTable[k].digit;
        SetButtonBitmap(window, gButtons[order[k]].id, kKeyTable[k].bitmap);
    }
    ResetPinDisplay();
}

void CApiKeyPadPin::SetButtonBitmap(HWND window, int buttonId, WORD bitmapId) {
    DrawModulePicture(::GetDlgItem(window, buttonId), bitmapId, kKeyWidth, kKeyHeight, kSelectorBlack);
}

// The digit buffer follows the entry: an entry emptied by a shuffle, a short
// PIN or a new stage must give no digit back to the remove key.
void CApiKeyPadPin::ResetPinDisplay() {
    for (HWND bullet : bullets_) ::ShowWindow(bullet, SW_HIDE);
    WipeDigits();
    entry_.SecureEmpty();
    nextBullet_ = 1;
}

void CApiKeyPadPin::OnDigitKey(int controlId) {
    if (entry_.IsEmpty()) WipeDigits();
    const char digit = gButtons[ButtonIndex(controlId)].digit;
    if (!digit || gDigitCount >= kCloudPinLength) return;
    const std::size_t length = std::strlen(gDigits);
    if (length + 1 >= sizeof gDigits) return;
    gDigits[length] = digit;
    entry_.Assign(gDigits);
    if (++gDigitCount == kCloudPinLength) SecureZero(gDigits, sizeof gDigits);
    UpdatePinBullets();
}

void CApiKeyPadPin::OnRemoveDigit() {
    const std::size_t length = std::strlen(gDigits);
    if (length) gDigits[length - 1] = '\0';
    if (gDigitCount > 0) --gDigitCount;
    entry_.Assign(gDigits);
    UpdatePinBullets();
}

void CApiKeyPadPin::UpdatePinBullets() {
    if (!StepPinBullets(bullets_, kBulletCount, nextBullet_, entry_.GetLength())) return;
    if (entryStage_ == 0)
        OnOK();
    else
        OnNewPinEntered();
}

void CApiKeyPadPin::SetEntryStage(HWND window, int stage) {
    if (stage == 0) return;
    HWND caption = ::GetDlgItem(window, IDC_KEYPAD_STAGE_CAPTION);
    ::ShowWindow(caption, SW_HIDE);
    if (stage == 1) {
        entryStage_ = 1;
        captionVariant_ = 1;
        if (PinMode == kPinModeNewPin) return;
    } else {
        entryStage_ = 2;
        captionVariant_ = stage;
    }
    ::ShowWindow(caption, SW_SHOW);
    ::InvalidateRect(caption, nullptr, TRUE);
    ResetPinDisplay();
}

void CApiKeyPadPin::BeginNewPinEntry() {
    SetEntryStage(window_, 1);
}

void CApiKeyPadPin::OnOK() {
    if (!CanClose()) return;
    Pin.Assign("");
    if (entry_.GetLength() < kCloudPinLength) {
        ShowBox(kPinSixDigitsText);
        ResetPinDisplay();
        return;
    }
    Pin.Assign(entry_);
    entry_.SecureEmpty();
    if (PinMode == kPinModeNewPin) {
        if (Pin.GetLength() == kCloudPinLength && NewPin.GetLength() < kCloudPinLength) {
            if (CheckSimplePasswordRule(Pin, 0) != kPinRuleAccepted) {
                Pin.SecureEmpty();
                ShowBox(kPinRuleText);
                ResetPinDisplay();
                return;
            }
            NewPin.Assign(Pin);
            Pin.SecureEmpty();
            SetEntryStage(window_, 3);
        }
        return;
    }
    SubmitPin();
}

void CApiKeyPadPin::OnNewPinEntered() {
    if (entryStage_ == 1) {
        if (CheckSimplePasswordRule(entry_, 0) != kPinRuleAccepted) {
            ShowBox(kPinRuleText);
            ResetPinDisplay();
            return;
        }
        NewPin.Assign(entry_);
        SetEntryStage(window_, 2);
        return;
    }
    if (entry_ != NewPin) {
        ShowBox(kPinMismatchText);
        ResetPinDisplay();
        NewPin.SecureEmpty();
        SetEntryStage(window_, 1);
        return;
    }
    NewPin.Assign(entry_);
    entry_.SecureEmpty();
    confirmed_ = 1;
    if (PinMode == kPinModeNewPin) {
        Pin.SecureEmpty();
        EndWith(kDialogAccepted);
    } else if (PinMode == kPinModeChangePin) {
        ChangeStoredPin();
    }
}

void CApiKeyPadPin::OnCancel() {
    if (NoCancel == 1) return;
    WipeDigits();
    CloudPinDialog::OnCancel();
}

} // namespace tarvo::cloud
