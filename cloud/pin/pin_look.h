// The colours of the cloud PIN dialogs, and the brushes their colour
// handlers answer with: made once per colour and kept until the dialog goes,
// so that painting makes no new GDI objects.
#pragma once

#include <windows.h>

#include <utility>
#include <vector>

namespace tarvo::cloud {

inline constexpr COLORREF kPinGrey = RGB(247, 247, 247);
inline constexpr COLORREF kPinWhite = RGB(255, 255, 255);
inline constexpr COLORREF kPinBulletBlue = RGB(15, 120, 214);

class PinBrushes {
public:
    PinBrushes() = default;
    PinBrushes(const PinBrushes&) = delete;
    PinBrushes& operator=(const PinBrushes&) = delete;
    ~PinBrushes() {
        for (auto& [colour, brush] : solid_) ::DeleteObject(brush);
        if (pattern_) ::DeleteObject(pattern_);
        if (bitmap_) ::DeleteObject(bitmap_);
    }

    HBRUSH Solid(COLORREF colour) {
        for (auto& [c, brush] : solid_)
            if (c == colour) return brush;
        HBRUSH brush = ::CreateSolidBrush(colour);
        if (brush) solid_.emplace_back(colour, brush);
        return brush;
    }
    // The dialog's background picture as a pattern, loaded at the first call;
    // the grey when the picture cannot be had.
    HBRUSH Background(HINSTANCE module, WORD bitmapId) {
        if (!pattern_ && !bitmap_) {
            bitmap_ = ::LoadBitmapA(module, MAKEINTRESOURCEA(bitmapId));
            if (bitmap_) pattern_ = ::CreatePatternBrush(bitmap_);
        }
        return pattern_ ? pattern_ : Solid(kPinGrey);
    }

private:
    std::vector<std::pair<COLORREF, HBRUSH>> solid_;
    HBITMAP bitmap_ = nullptr;
    HBRUSH pattern_ = nullptr;
};

} // namespace tarvo::cloud
