#include "tests/support/real_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace tarvo::test::input {

namespace {

// Wine starts a Unix program from its Windows path on the Z: drive.
constexpr char kDefaultTool[] = "Z:\\usr\\bin\\xdotool";
constexpr char kShell[] = "Z:\\bin\\sh";
constexpr DWORD kToolWaitMs = 10000;
// Long enough for the X server to hand the events to Wine and for the
// window's thread to turn them into messages.
constexpr DWORD kSettleMs = 40;
constexpr DWORD kPollMs = 20;

// What the driver types is often a password or a number a test looks for in
// the blocks the process gives back; its own copies, on the way to the tool,
// are wiped before they go back.
template <typename T> struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U> WipingAllocator(const WipingAllocator<U>&) {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) {
        ::SecureZeroMemory(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    bool operator==(const WipingAllocator&) const { return true; }
};
using Text = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

Text Of(const std::string& text) {
    return Text(text.begin(), text.end());
}

std::string Tool() {
    if (const char* tool = std::getenv("TARVO_XDOTOOL")) return tool;
    return kDefaultTool;
}

// One argument as the Unix side splits a command line: quoted, with quotes
// and the backslashes before them escaped.
Text Quoted(const Text& text) {
    Text out = "\"";
    std::size_t slashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        if (c == '"')
            out.append(slashes * 2 + 1, '\\');
        else
            out.append(slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

// Lets the thread that owns the window under the pointer take the events.
void Settle() {
    ::Sleep(kSettleMs);
    POINT p{};
    ::GetCursorPos(&p);
    for (HWND w : {::WindowFromPoint(p), ::GetForegroundWindow()}) {
        if (!w) continue;
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
    }
}

// The Unix name of a Windows path, as Wine knows it ("" outside Wine).
std::string UnixName(const std::string& windowsPath) {
    using Convert = char*(CDECL*)(LPCWSTR);
    static const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return "";
    wchar_t wide[MAX_PATH] = {};
    ::MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
    char* unix = convert(wide);
    if (!unix) return "";
    std::string out = unix;
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return out;
}

// Wine starts Unix programs without a handle to wait on, so the tool runs
// in a shell that leaves a mark when it is done.
void Run(const Text& arguments) {
    static long counter = 0;
    char folder[MAX_PATH] = {};
    ::GetTempPathA(sizeof folder, folder);
    const std::string mark = std::string(folder) + "tarvo-input-" + std::to_string(::GetCurrentProcessId()) +
                             "-" + std::to_string(::InterlockedIncrement(&counter));
    const std::string unixMark = UnixName(mark);
    if (unixMark.empty()) {
        ADD_FAILURE() << "no Unix name for " << mark;
        return;
    }
    const Text script = Of(UnixName(Tool())) + " " + arguments + "; : > '" + Of(unixMark) + "'";
    Text command = Quoted(kShell) + " -c " + Quoted(script);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        ADD_FAILURE() << "cannot run " << command.c_str() << ": error " << ::GetLastError();
        return;
    }
    if (process.hThread) ::CloseHandle(process.hThread);
    if (process.hProcess) ::CloseHandle(process.hProcess);
    const DWORD start = ::GetTickCount();
    while (::GetFileAttributesA(mark.c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (::GetTickCount() - start > kToolWaitMs) {
            ADD_FAILURE() << "no end of " << script.c_str();
            return;
        }
        ::Sleep(5);
    }
    ::DeleteFileA(mark.c_str());
    Settle();
}

std::string Describe(HWND window) {
    char name[256] = {}, title[256] = {};
    ::GetClassNameA(window, name, sizeof name);
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title), SMTO_ABORTIFHUNG,
                          2000, &ignored);
    return std::string(name) + " \"" + title + "\"";
}

// The first visible window from `first` on down the z-order whose frame
// holds the point and whose hit test does not let the point through.
// WindowFromPoint asks only the calling thread's windows for their hit test,
// and the dialogs run on another thread, so the driver asks them itself.
HWND FirstUnder(HWND first, POINT at) {
    for (HWND w = first; w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        RECT r{};
        if (!::IsWindowVisible(w) || !::GetWindowRect(w, &r) || !::PtInRect(&r, at)) continue;
        DWORD_PTR hit = HTCLIENT;
        ::SendMessageTimeoutA(w, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y), SMTO_ABORTIFHUNG, 2000, &hit);
        if (static_cast<LRESULT>(hit) == HTTRANSPARENT) continue;
        return w;
    }
    return nullptr;
}

// The window a click at the point goes to inside the top-level window `root`:
// its children down to the deepest one; a disabled window keeps it. The X
// server, not the order Wine keeps, decides which top-level window the click
// reaches, so that order is not asked: a window a modal one covers is
// disabled instead.
HWND WindowUnder(HWND root, POINT at) {
    HWND w = root;
    while (w && ::IsWindowEnabled(w)) {
        HWND child = FirstUnder(::GetWindow(w, GW_CHILD), at);
        if (!child) break;
        w = child;
    }
    return w;
}

// What keeps the point from taking a click meant for the target now ("" when
// nothing does). `pressing` adds what only a press needs: an enabled target
// in the foreground window, found under the point.
std::string Obstacle(HWND target, POINT at, bool pressing, RECT& lastRect) {
    if (!::IsWindow(target)) return "the window is gone";
    HWND root = ::GetAncestor(target, GA_ROOT);
    if (!::IsWindowVisible(target)) return "the window is hidden";
    if (root && ::IsIconic(root)) return "its top-level window is minimised";
    RECT now{};
    ::GetWindowRect(root ? root : target, &now);
    const bool still = ::EqualRect(&now, &lastRect);
    lastRect = now;
    if (!still) return "its top-level window is moving";
    if (!pressing) return "";
    if (!::IsWindowEnabled(target)) return "the window is disabled";
    // A user may click into a window behind the foreground one, but only once
    // one of ours has become the foreground: until then a click may go to the
    // window that is giving the foreground up.
    DWORD pid = 0;
    ::GetWindowThreadProcessId(::GetForegroundWindow(), &pid);
    if (pid != ::GetCurrentProcessId()) return "no window of this process is the foreground window";
    if (root && !::IsWindowEnabled(root)) return "its top-level window is disabled";
    HWND hit = WindowUnder(root, at);
    // A picture that lets the point through is clicked by its dialog, which
    // tells by the point what was meant.
    const bool through = ::IsChild(hit, target) && FirstUnder(target, at) != target;
    if (hit != target && !::IsChild(target, hit) && !through)
        return "another window lies under the point: " + (hit ? Describe(hit) : std::string("none"));
    return "";
}

std::string WaitUntil(const std::function<std::string()>& obstacle, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        std::string problem = obstacle();
        if (problem.empty() || ::GetTickCount() - start > timeoutMs) return problem;
        ::Sleep(kPollMs);
    }
}

// Fails the test and answers false when the target never becomes clickable.
bool Clickable(HWND target, POINT at) {
    const std::string problem = WaitClickable(target, at);
    if (problem.empty()) return true;
    ADD_FAILURE() << "cannot click " << Describe(target) << " at " << at.x << "," << at.y << ": " << problem;
    return false;
}

} // namespace

std::string WaitClickable(HWND target, POINT at, DWORD timeoutMs) {
    RECT last{};
    return WaitUntil([&] { return Obstacle(target, at, true, last); }, timeoutMs);
}

std::string WaitKeyable(HWND target, DWORD timeoutMs) {
    return WaitUntil(
        [&]() -> std::string {
            if (!HasFocus(target)) return "the focus is elsewhere";
            if (::GetForegroundWindow() != ::GetAncestor(target, GA_ROOT))
                return "its top-level window is not the foreground window";
            return "";
        },
        timeoutMs);
}

bool Available() {
    return std::getenv("DISPLAY") && ::GetFileAttributesA(Tool().c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MoveTo(int x, int y) {
    Run(Of("mousemove " + std::to_string(x) + " " + std::to_string(y)));
}

void ClickAt(int x, int y, int button) {
    MoveTo(x, y);
    Run(Of("click " + std::to_string(button)));
}

void DoubleClickAt(int x, int y) {
    MoveTo(x, y);
    Run("click --repeat 2 --delay 80 1");
}

POINT CentreOf(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Hover(HWND window) {
    const POINT p = CentreOf(window);
    RECT last{};
    // A tip needs no enabled window and no foreground, only one that stays put.
    if (const std::string problem = WaitUntil([&] { return Obstacle(window, p, false, last); }, 10000);
        !problem.empty()) {
        ADD_FAILURE() << "cannot point at " << Describe(window) << ": " << problem;
        return;
    }
    // Arrive from one pixel away, so the window sees the pointer move in.
    MoveTo(p.x - 1, p.y);
    MoveTo(p.x, p.y);
}

void Click(HWND window) {
    const POINT p = CentreOf(window);
    if (Clickable(window, p)) ClickAt(p.x, p.y);
}

void DoubleClick(HWND window) {
    const POINT p = CentreOf(window);
    if (Clickable(window, p)) DoubleClickAt(p.x, p.y);
}

void DragFrom(int x, int y, int dx, int dy) {
    MoveTo(x, y);
    Run("mousedown 1");
    MoveTo(x + dx / 2, y + dy / 2);
    MoveTo(x + dx, y + dy);
    Run("mouseup 1");
}

void ClickInside(HWND window, const RECT& clientRect) {
    POINT at{(clientRect.left + clientRect.right) / 2, (clientRect.top + clientRect.bottom) / 2};
    ::ClientToScreen(window, &at);
    if (Clickable(window, at)) ClickAt(at.x, at.y);
}

void RightClick(HWND window) {
    const POINT p = CentreOf(window);
    if (Clickable(window, p)) ClickAt(p.x, p.y, 3);
}

void Press(const std::string& keys) {
    Text arguments = "key --delay 60";
    std::size_t start = 0;
    while (start < keys.size()) {
        std::size_t end = keys.find(' ', start);
        if (end == std::string::npos) end = keys.size();
        if (end > start)
            arguments += " " + Quoted(Text(keys.begin() + static_cast<std::ptrdiff_t>(start),
                                           keys.begin() + static_cast<std::ptrdiff_t>(end)));
        start = end + 1;
    }
    Run(arguments);
}

void TypeText(const std::string& text) {
    if (text.empty()) return;
    Run("type --delay 30 -- " + Quoted(Of(text)));
}

void TypeCharacter(const std::string& character) {
    // A character the keyboard has no key for is typed on a key the tool
    // binds for it and unbinds after the release; the wait between gives
    // the window's thread time to read the key while it is still bound.
    Run("type --delay 400 -- " + Quoted(Of(character)));
}

std::string KeyName(UINT virtualKey) {
    if ((virtualKey >= '0' && virtualKey <= '9')) return std::string(1, static_cast<char>(virtualKey));
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return std::string(1, static_cast<char>(virtualKey - 'A' + 'a'));
    if (virtualKey >= VK_F1 && virtualKey <= VK_F12) return "F" + std::to_string(virtualKey - VK_F1 + 1);
    switch (virtualKey) {
    case VK_RETURN:
        return "Return";
    case VK_ESCAPE:
        return "Escape";
    case VK_TAB:
        return "Tab";
    case VK_SPACE:
        return "space";
    case VK_BACK:
        return "BackSpace";
    case VK_DELETE:
        return "Delete";
    case VK_LEFT:
        return "Left";
    case VK_RIGHT:
        return "Right";
    case VK_UP:
        return "Up";
    case VK_DOWN:
        return "Down";
    case VK_HOME:
        return "Home";
    case VK_END:
        return "End";
    case VK_PRIOR:
        return "Prior";
    case VK_NEXT:
        return "Next";
    case VK_CAPITAL:
        return "Caps_Lock";
    default:
        return "";
    }
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    if (!thread || !::GetGUIThreadInfo(thread, &info)) return nullptr;
    return info.hwndFocus;
}

bool HasFocus(HWND control) {
    HWND focus = FocusOf(control);
    return focus && (focus == control || ::IsChild(control, focus));
}

} // namespace tarvo::test::input
