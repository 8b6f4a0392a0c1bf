#include "ui/framework/host_window.h"

#include "ui/framework/modal_windows.h"

namespace tarvo {

HWND FindHostWindow(int kind) {
    if (PerThreadModalMode()) return ThreadParentWindows().GetParentWindow();
    if (kind == 0) return static_cast<HWND>(ModalWindowStack().Top());
    return ::GetDesktopWindow();
}

int IsWindowClassPrefix(HWND window, const char* prefix) {
    if (!window) window = ::GetForegroundWindow();
    char name[256] = {};
    if (!window || !prefix || ::GetClassNameA(window, name, 255) <= 0 || !name[0]) return 0;
    for (int i = 0; prefix[i]; ++i) {
        char a = name[i], b = prefix[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
        if (a != b) return 0;
    }
    return 1;
}

int ForceForegroundWindow(HWND window) {
    HWND foreground = ::GetForegroundWindow();
    if (window == foreground) return 0;
    const DWORD mine = ::GetWindowThreadProcessId(window, nullptr);
    const DWORD theirs = ::GetWindowThreadProcessId(foreground, nullptr);
    if (mine == theirs || !::AttachThreadInput(theirs, mine, TRUE)) return 0;
    ::SetForegroundWindow(window);
    ::BringWindowToTop(window);
    ::SetFocus(window);
    ::AttachThreadInput(theirs, mine, FALSE);
    return 0;
}

} // namespace tarvo
