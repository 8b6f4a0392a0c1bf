#include "foundation/timer_wait.h"

#include <cstdio>

namespace tarvo {

namespace {

constexpr UINT kTickMs = 10;

LRESULT CALLBACK TimerWaitWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The timer id is the address of the waiting loop's tick flag.
    if (message == WM_TIMER) *reinterpret_cast<volatile LONG*>(wParam) = 1;
    return ::DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int TimerWait(HINSTANCE module, const char* name, unsigned timeoutMs, volatile LONG* cancel) {
    // Named for the process and thread: waits on other threads never share
    // a class.
    char className[256];
    std::snprintf(className, sizeof className, "TimerWait_%s_[%u:%u]", name ? name : "",
                  static_cast<unsigned>(::GetCurrentProcessId()),
                  static_cast<unsigned>(::GetCurrentThreadId()));
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = TimerWaitWndProc;
    windowClass.hInstance = module;
    windowClass.hIcon = ::LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className;
    ::RegisterClassA(&windowClass);
    HWND window =
        ::CreateWindowExA(0, className, name ? name : "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, module, nullptr);
    if (!window) {
        ::UnregisterClassA(className, module);
        return 0;
    }
    volatile LONG tick = 0;
    ::SetTimer(window, reinterpret_cast<UINT_PTR>(&tick), kTickMs, nullptr);
    unsigned elapsed = 0;
    for (;;) {
        MSG message;
        // Waiting for the next message without taking it, so that a
        // WM_DESTROY or WM_QUIT stays for the loop that owns it.
        if (::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (message.message == WM_DESTROY || message.message == WM_QUIT) break;
            if (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&message);
                ::DispatchMessageA(&message);
            }
        } else {
            ::WaitMessage();
        }
        if (tick) {
            tick = 0;
            elapsed += kTickMs;
            if (elapsed >= timeoutMs) break;
        }
        if (cancel && *cancel) break;
    }
    ::KillTimer(window, reinterpret_cast<UINT_PTR>(&tick));
    ::DestroyWindow(window);
    ::UnregisterClassA(className, module);
    return 1;
}

} // namespace tarvo
