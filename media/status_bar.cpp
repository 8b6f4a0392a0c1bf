#include "media/status_bar.h"

#include "foundation/registry.h"
#include "media/upcalls.h"

namespace tarvo {

namespace {
constexpr char kStatusBarValue[] = "STATUS_BAR_ON";
constexpr DWORD kStatusBarDefault = 1;
} // namespace

int CStatusBar::Show(const char* text, HWND parent) {
    const DWORD on = ReadConfigDword(kStatusBarValue, kStatusBarDefault);
    if (on != 0 && enabled != 0 && window_ == nullptr) window_ = OpenProgressWindow(text ? text : "", parent);
    return 0;
}

HWND CStatusBar::window() const {
    return ProgressWindowHandle(window_);
}

int CStatusBar::Close() {
    if (window_) CloseProgressWindow(window_);
    window_ = nullptr;
    return 1;
}

} // namespace tarvo
