// Finding the window that owns a new dialog inside a host, and bringing a
// dialog to the front across threads.
#pragma once

#include <windows.h>

namespace tarvo {

// Foreground classes of browser windows that take ownership of a new dialog.
inline constexpr const char* kBrowserWindowClasses[] = {
    "MozillaWindowClass",
    "{1C03B488-D53B-4a81-97F8-754559640193}",
    "Chrome_WidgetWin",
};

// Per-thread mode: the calling thread's registered owner. Global mode: kind 0
// the top modal dialog (or null), any other kind the desktop window.
HWND FindHostWindow(int kind);
// 1 when the class of window (null: the foreground window) begins with prefix,
// ignoring ASCII case; 0 otherwise and for an empty class name.
int IsWindowClassPrefix(HWND window, const char* prefix);
// Brings window to the front even when another thread owns the foreground.
int ForceForegroundWindow(HWND window);

} // namespace tarvo
