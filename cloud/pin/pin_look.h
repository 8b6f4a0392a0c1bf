// The colours of the cloud PIN dialogs, and the brushes their colour
// handlers answer with: made once per colour and kept until the dialog goes,
// so that painting makes no new GDI objects.
#pragma once

#include "cloud/dialogs/cloud_comment.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace tarvo::cloud {

inline constexpr COLORREF kPinGrey = RGB(247, 247, 247);
inline constexpr COLORREF kPinWhite = RGB(255, 255, 255);
inline constexpr COLORREF kPinBulletBlue = RGB(15, 120, 214);

// One step of the bullets that count an entry of length characters: the
// next bullet is shown when a character was added, the last one hidden when
// one was removed. next runs from 1 to count + 1. True when the bullet just
// shown was the last one (it is painted at once): the entry is complete.
inline bool StepPinBullets(const HWND* bullets, int count, int& next, int length) {
    if (next == length && next >= 1 && next <= count) {
        HWND bullet = bullets[next - 1];
        ::ShowWindow(bullet, SW_SHOW);
        ++next;
        if (next - 1 < count) return false;
        ::UpdateWindow(bullet);
        return true;
    }
    if (next == length + 2 && next >= 2) {
        ::ShowWindow(bullets[next - 2], SW_HIDE);
        --next;
    }
    return false;
}

// The press of the typed PIN dialogs: on a bullet it only puts the focus on
// the hidden edit; elsewhere it also starts moving the window.
inline void PressOnTypedPinDialog(HWND dialog, HWND edit, const HWND* bullets, int count, int x, int y) {
    const POINT at{x, y};
    for (int i = 0; i < count; ++i) {
        RECT r{};
        ::GetWindowRect(bullets[i], &r);
        ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        if (::PtInRect(&r, at)) {
            ::SetFocus(edit);
            return;
        }
    }
    ::ReleaseCapture();
    ::SendMessageA(dialog, WM_NCLBUTTONDOWN, HTCAPTION, 0);
    ::SetFocus(edit);
}

class PinBrushes {
public:
    HBRUSH Solid(COLORREF colour) {
        for (auto& [c, brush] : solid_)
            if (c == colour) return brush.get();
        HBRUSH brush = ::CreateSolidBrush(colour);
        if (brush) solid_.emplace_back(colour, brush);
        return brush;
    }
    // The dialog's background picture as a pattern, loaded at the first call;
    // the grey when the picture cannot be had.
    HBRUSH Background(HINSTANCE module, WORD bitmapId) {
        if (!pattern_ && !bitmap_) {
            bitmap_.reset(::LoadBitmapA(module, MAKEINTRESOURCEA(bitmapId)));
            if (bitmap_) pattern_.reset(::CreatePatternBrush(bitmap_.get()));
        }
        return pattern_ ? pattern_.get() : Solid(kPinGrey);
    }

private:
    // Declared in the reverse of their deletion: the solid brushes, the
    // pattern, then its picture.
    GdiHandle<HBITMAP> bitmap_;
    GdiHandle<HBRUSH> pattern_;
    std::vector<std::pair<COLORREF, GdiHandle<HBRUSH>>> solid_;
};

// A bitmap button of a PIN dialog: its picture, drawn magenta transparent,
// and the colour around it.
struct PinButtonLook {
    int id;
    WORD bitmap;
    int width;
    int height;
    COLORREF background;
};

// Paints the control when it is one of the table's buttons and answers its
// brush; null otherwise.
template <std::size_t N>
HBRUSH PaintPinButton(const PinButtonLook (&table)[N], HDC dc, HWND control, PinBrushes& brushes) {
    const int id = control ? ::GetDlgCtrlID(control) : 0;
    for (const PinButtonLook& b : table) {
        if (b.id != id) continue;
        ::SetBkColor(dc, b.background);
        DrawModuleBitmap(control, b.bitmap, b.width, b.height);
        return brushes.Solid(b.background);
    }
    return nullptr;
}

// Bullets and labels drawn straight onto the dialog's picture.
inline HBRUSH TransparentText(HDC dc, COLORREF text = CLR_INVALID) {
    ::SetBkMode(dc, TRANSPARENT);
    if (text != CLR_INVALID) ::SetTextColor(dc, text);
    return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH));
}

} // namespace tarvo::cloud
