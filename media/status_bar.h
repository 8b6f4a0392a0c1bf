// The progress holder every export that may show a window keeps on its stack
// and hands down; whoever shows its window closes it again.
#pragma once

#include <windows.h>

#include <cstdint>

namespace tarvo {

class CStatusBar {
public:
    CStatusBar() = default;
    CStatusBar(const CStatusBar&) = delete;
    CStatusBar& operator=(const CStatusBar&) = delete;
    // Does nothing: whoever shows the window closes it.
    ~CStatusBar() = default;

    // Shows the please-wait window with text over parent (0: none), unless
    // "STATUS_BAR_ON" is 0, the holder is disabled or a window is up. Returns 0.
    int Show(const char* text, HWND parent);
    // Destroys the window when there is one. Returns 1.
    int Close();

    bool showing() const { return window_ != nullptr; }
    // The please-wait window, or null when none is shown.
    HWND window() const;

    std::uint32_t enabled = 1;
    // Set by the selection dialog while it scans the one medium the user
    // picked: the scan then ignores the scan-by-dialog-choice mode.
    std::uint32_t scanChoiceOverride = 0;

private:
    void* window_ = nullptr; // the window Show opened, until Close destroys it
};

} // namespace tarvo
