// What a program that calls exports can see of what it leaves: the free GDI
// slots, the kernel handles, the process's visible top-level windows, and a closer that
// answers each one as a user pressing Escape would, for dialogs nobody
// scripts. Header-only: the benchmark, built without the test support
// library, uses it too.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace tarvo::test {

// How many more GDI objects this process could make now; a leak makes it
// smaller. Fills the process's GDI handle table and empties it again: what
// fitted is what nobody holds. Works where the platform keeps no count.
inline constexpr unsigned kGdiSlotsProbed = 70000;
inline unsigned FreeGdiSlots() {
    std::vector<HBRUSH> brushes;
    brushes.reserve(kGdiSlotsProbed);
    while (brushes.size() < kGdiSlotsProbed) {
        HBRUSH b = ::CreateSolidBrush(RGB(1, 2, 3));
        if (!b) break;
        brushes.push_back(b);
    }
    for (HBRUSH b : brushes) ::DeleteObject(b);
    return static_cast<unsigned>(brushes.size());
}

// How many kernel handles the process holds: the platform's count where it
// keeps one, else the small handle values that answer, where the table grows.
inline long OpenHandles() {
    DWORD count = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count) return static_cast<long>(count);
    long open = 0;
    DWORD flags = 0;
    for (std::uintptr_t value = 4; value < 0x40000; value += 4)
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
    return open;
}

inline bool IsOwnVisibleWindow(HWND window) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    return process == ::GetCurrentProcessId() && ::IsWindowVisible(window);
}

inline BOOL CALLBACK CollectOwnVisibleWindow(HWND window, LPARAM list) {
    if (IsOwnVisibleWindow(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

inline std::vector<HWND> VisibleProcessWindows() {
    std::vector<HWND> out;
    ::EnumWindows(&CollectOwnVisibleWindow, reinterpret_cast<LPARAM>(&out));
    return out;
}

// A dialog whose Cancel waits for a choice (the terms, agreed to as they
// open) has the choice not taken clicked first, as a user would before
// cancelling. Posted ahead of the cancel, so it is handled first.
inline void TakeTheChoiceCancelWaitsFor(HWND window) {
    HWND cancel = ::GetDlgItem(window, IDCANCEL);
    if (!cancel || ::IsWindowEnabled(cancel)) return;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char name[16] = {};
        ::GetClassNameA(child, name, sizeof name);
        const LONG_PTR kind = ::GetWindowLongPtrA(child, GWL_STYLE) & BS_TYPEMASK;
        if (::lstrcmpiA(name, "Button") == 0 && (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON) &&
            ::SendMessageA(child, BM_GETCHECK, 0, 0) == BST_UNCHECKED) {
            ::PostMessageA(child, BM_CLICK, 0, 0);
            return;
        }
    }
}

// While it lives, asks every visible window of the process to cancel and
// close, every pollMs.
class WindowCloser {
public:
    explicit WindowCloser(DWORD pollMs = 20)
        : pollMs_(pollMs), thread_(::CreateThread(nullptr, 0, &WindowCloser::Run, this, 0, nullptr)) {}
    ~WindowCloser() {
        stop_ = true;
        ::WaitForSingleObject(thread_, INFINITE);
        ::CloseHandle(thread_);
    }
    WindowCloser(const WindowCloser&) = delete;
    WindowCloser& operator=(const WindowCloser&) = delete;
    int closed() const { return closed_; }

private:
    static DWORD WINAPI Run(void* self) {
        auto* closer = static_cast<WindowCloser*>(self);
        while (!closer->stop_) {
            for (HWND window : VisibleProcessWindows()) {
                TakeTheChoiceCancelWaitsFor(window);
                ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
                ::PostMessageA(window, WM_CLOSE, 0, 0);
                ++closer->closed_;
            }
            ::Sleep(closer->pollMs_);
        }
        return 0;
    }
    DWORD pollMs_;
    std::atomic<bool> stop_{false};
    std::atomic<int> closed_{0};
    HANDLE thread_;
};

} // namespace tarvo::test
