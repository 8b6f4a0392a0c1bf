// Paints a bitmap at a window's client origin with magenta transparent.
#pragma once

#include <windows.h>

namespace tarvo {

inline constexpr COLORREF kTransparentMagenta = RGB(255, 0, 255);

// 1 painted, 0 failed; nothing made here outlives the call, and the caller's
// bitmap is never deleted.
int PaintTransparentBitmap(HWND window, HBITMAP bitmap, int width, int height);
// The same with another colour transparent.
int PaintTransparentBitmapColor(HWND window, HBITMAP bitmap, int width, int height, COLORREF transparent);

} // namespace tarvo
