/*
 * Runs a dialog's modal loop on the test's thread while a script on a second thread finds the
 * dialog's windows, sends them input and takes pictures of them. Run takes stock of the windows
 * already open, starts the script thread and then calls the modal function. Each wait polls the
 * visible windows of the process and adds the one it finds to known_, and a window that is neither
 * known, allowed nor a passing helper counts as a stray. A failed step records its message and
 * throws Abort, which ScriptThread catches to close the windows so that the modal call can return.
 * Run reports the collected messages only after the script thread has ended.
 */
#include "tests/support/dialog_driver.h"

#include <commctrl.h>

#include "resources/ids.h"
#include "tests/support/host.h"
#include "tests/support/real_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tarvo::test {

namespace {

constexpr DWORD kPollMs = 20;
// A system message box keeps its text in a static control with this id, which both tells such a
// box from other dialogs and gives access to its text.
constexpr int kMessageBoxTextId = 0xFFFF;

std::string ClassOf(HWND window) {
    char name[256] = {};
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

// EnumWindows stops at the first FALSE, so this returns TRUE even for windows it leaves out.
// Hidden windows are left out, so one that is built but not yet shown can be neither matched nor
// reported.
BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid == ::GetCurrentProcessId() && ::IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// EnumChildWindows also descends into children of children, so the text of nested controls is
// included. Controls without text add nothing.
BOOL CALLBACK DescribeChild(HWND child, LPARAM out) {
    auto& text = *reinterpret_cast<std::string*>(out);
    const std::string t = DialogDriver::Title(child);
    if (!t.empty()) text += " [" + t + "]";
    return TRUE;
}

} // namespace

// Lives on Run's stack and is shared with the script thread by pointer. That holds only because
// Run waits for the thread to end before it returns.
struct DialogDriver::ScriptArgs {
    DialogDriver* driver;
    const std::function<void(DialogDriver&)>* script;
    HANDLE modalDone;
};

std::vector<HWND> ProcessWindows() {
    std::vector<HWND> windows;
    ::EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Class #32770 is the system's class for dialogs, message boxes included, so the class alone is
// not enough and a control id decides.
bool IsPleaseWaitWindow(HWND window) {
    return ClassOf(window) == "#32770" && ::GetDlgItem(window, IDC_DELAY_TEXT) != nullptr;
}

bool IsTipWindow(HWND window) {
    return ClassOf(window) == TOOLTIPS_CLASSA;
}

bool IsMessageBox(HWND window) {
    return ClassOf(window) == "#32770" && ::GetDlgItem(window, kMessageBoxTextId) != nullptr;
}

// The buffer starts zeroed, so a window that does not answer within two seconds gives an empty
// string. Longer texts are cut to 1023 bytes.
std::string DialogDriver::Title(HWND window) {
    char text[1024] = {};
    // WM_GETTEXT reaches another thread's window without blocking on its queue
    // only through SendMessageTimeout.
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                          2000, &ignored);
    return text;
}

// A missing control and an empty one both give "", so this cannot show that a control exists.
std::string DialogDriver::Text(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    return control ? Title(control) : std::string();
}

std::string DialogDriver::Describe(HWND window) {
    std::string text = "\"" + Title(window) + "\" (" + ClassOf(window) + "):";
    ::EnumChildWindows(window, DescribeChild, reinterpret_cast<LPARAM>(&text));
    return text;
}

bool DialogDriver::IsEnabled(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    return control && ::IsWindowEnabled(control);
}

bool DialogDriver::Known(HWND window) const {
    return std::find(known_.begin(), known_.end(), window) != known_.end();
}

void DialogDriver::Fail(const std::string& message) {
    failures_.push_back(message);
}

// Throws Abort at the first stray, so it may run only on the script thread, under ScriptThread's
// catch. An empty function for allowed tests false and permits no extra window.
void DialogDriver::CheckStrays(const std::function<bool(HWND)>& allowed) {
    for (HWND w : ProcessWindows()) {
        if (Known(w) || (allowed && allowed(w)) || IsPleaseWaitWindow(w) || IsTipWindow(w)) continue;
        // Give a window that is still being built a moment to get its texts,
        // then judge it by them: the window waited for may be this one.
        ::Sleep(100);
        // Everything is asked again after the pause: a window that has closed or hidden itself
        // meanwhile is dropped, and one whose text now matches is left for WaitFor to find in its
        // next round.
        if (!::IsWindow(w) || !::IsWindowVisible(w) || (allowed && allowed(w))) continue;
        Fail("unexpected window " + Describe(w));
        throw Abort{};
    }
}

// Only windows not yet in known_ can match, so each window is found once and a second wait with
// the same text needs a new window. The window becomes known when it is found, which keeps later
// stray checks from reporting it.
HWND DialogDriver::WaitFor(const std::function<bool(HWND)>& match, const std::string& what, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        for (HWND w : ProcessWindows()) {
            if (!Known(w) && match(w)) {
                known_.push_back(w);
                return w;
            }
        }
        // The same match is passed on because the awaited window may have appeared since the scan
        // above, and it must not be taken for a stray.
        CheckStrays(match);
        // The unsigned difference stays right when the tick count wraps to 0: a start of
        // 0xFFFFFFF0 and a present count of 0x10 give 32 ms.
        if (::GetTickCount() - start > timeoutMs) {
            std::string open;
            for (HWND w : ProcessWindows()) open += "\n  " + Describe(w);
            Fail("no " + what + " within " + std::to_string(timeoutMs) + " ms; open windows:" + open);
            throw Abort{};
        }
        ::Sleep(kPollMs);
    }
}

HWND DialogDriver::WaitForDialog(const std::string& titlePart, DWORD timeoutMs) {
    return WaitFor(
        [&](HWND w) {
            // The window class is not checked, only that it is neither a message box nor a tip. An
            // empty titlePart therefore matches the first other window that is not yet known.
            return !IsMessageBox(w) && !IsTipWindow(w) && Title(w).find(titlePart) != std::string::npos;
        },
        "dialog titled \"" + titlePart + "\"", timeoutMs);
}

HWND DialogDriver::WaitForMessageBox(const std::string& textPart, DWORD timeoutMs) {
    return WaitFor(
        [&](HWND w) {
            return IsMessageBox(w) && Text(w, kMessageBoxTextId).find(textPart) != std::string::npos;
        },
        "message box saying \"" + textPart + "\"", timeoutMs);
}

// A hidden window counts as gone, even if it still exists. Strays are checked all the while, so a
// message box that opens during the closing aborts the script at once; the script has to wait for
// that box before it waits for this window to go.
void DialogDriver::WaitGone(HWND window, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (::IsWindow(window) && ::IsWindowVisible(window)) {
        CheckStrays(nullptr);
        if (::GetTickCount() - start > timeoutMs) {
            Fail("window still open: " + Describe(window));
            throw Abort{};
        }
        ::Sleep(kPollMs);
    }
}

void DialogDriver::Pause(DWORD ms) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < ms) {
        CheckStrays(nullptr);
        ::Sleep(kPollMs);
    }
}

void DialogDriver::Type(HWND dialog, int id, const std::string& text) {
    HWND control = Control(dialog, id);
    Focus(control);
    // Plain keys go in one run; a character without a key of its own goes
    // alone, and the next waits until the field has taken it.
    std::size_t run = 0;
    // A byte of 0x80 or more is taken as the first of a two-byte character, and both bytes are
    // skipped together because the second may itself lie below 0x80. For the bytes 'a' 'b' B0 A1
    // 'c', "ab" is typed as a run, B0 A1 goes alone, i and run become 4, and the "c" is typed
    // after the loop.
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        input::TypeText(text.substr(run, i - run));
        // A lead byte at the very end of the text has no partner and goes alone.
        const std::size_t width = i + 1 < text.size() ? 2 : 1;
        const int before = ::GetWindowTextLengthW(control);
        input::TypeCharacter(text.substr(i, width));
        const DWORD start = ::GetTickCount();
        // Growth of the text is the only sign that the character arrived. A field that is already
        // at its length limit never grows, so the script fails here once the wait is over.
        while (::GetWindowTextLengthW(control) <= before) {
            if (::GetTickCount() - start > kDefaultWaitMs) {
                Fail("\"" + text.substr(i, width) + "\" typed into " + Describe(control) +
                     " never reached it");
                throw Abort{};
            }
            ::Sleep(kPollMs);
        }
        i += width;
        run = i;
    }
    input::TypeText(text.substr(run));
}

void DialogDriver::Click(HWND dialog, int id) {
    HWND control = Control(dialog, id);
    const POINT at = input::CentreOf(control);
    // WaitClickable gives an empty string when the click can go ahead and otherwise the reason it
    // cannot, which goes into the failure message. WaitKeyable is used in the same way.
    if (const std::string problem = input::WaitClickable(control, at); !problem.empty()) {
        Fail("cannot click control " + std::to_string(id) + " (" + problem + ") in " + Describe(dialog));
        throw Abort{};
    }
    input::ClickAt(at.x, at.y);
}

void DialogDriver::Command(HWND dialog, int id) {
    // Posted, so that a message box the command opens does not block us.
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

void DialogDriver::Key(HWND window, UINT virtualKey) {
    const std::string name = input::KeyName(virtualKey);
    if (name.empty()) {
        Fail("no key name for virtual key " + std::to_string(virtualKey));
        throw Abort{};
    }
    if (const std::string problem = input::WaitKeyable(window); !problem.empty()) {
        HWND focus = input::FocusOf(window);
        Fail("key " + name + " meant for " + Describe(window) + " would reach " +
             (focus ? Describe(focus) : std::string("no window")) + " (" + problem + ")");
        throw Abort{};
    }
    input::Press(name);
}

void DialogDriver::Press(const std::string& keys) {
    // The keys go wherever the focus is, but only once a window of ours is
    // in the foreground to take them.
    const DWORD start = ::GetTickCount();
    for (;;) {
        HWND foreground = ::GetForegroundWindow();
        DWORD pid = 0;
        ::GetWindowThreadProcessId(foreground, &pid);
        // The foreground window can be null while activation passes from one window to another;
        // pid then stays 0 and the loop goes on polling.
        if (foreground && pid == ::GetCurrentProcessId() && input::HasFocus(foreground)) break;
        if (::GetTickCount() - start > kDefaultWaitMs) {
            Fail("keys " + keys + " would reach no window of this process");
            throw Abort{};
        }
        ::Sleep(kPollMs);
    }
    input::Press(keys);
}

HWND DialogDriver::Control(HWND dialog, int id) {
    HWND control = ::GetDlgItem(dialog, id);
    if (!control) {
        Fail("no control " + std::to_string(id) + " in " + Describe(dialog));
        throw Abort{};
    }
    return control;
}

void DialogDriver::Focus(HWND control) {
    // A field that has the focus is typed into once its window is in front.
    if (input::HasFocus(control)) {
        if (const std::string problem = input::WaitKeyable(control); !problem.empty()) {
            Fail("keys meant for " + Describe(control) + " would not reach it (" + problem + ")");
            throw Abort{};
        }
        return;
    }
    // A user clicks into the field, then goes to the end of what it holds.
    // A field kept hidden behind a picture of its own takes the focus from a
    // click on its dialog where it lies.
    const POINT at = input::CentreOf(control);
    HWND aim = ::IsWindowVisible(control) ? control : ::GetParent(control);
    if (const std::string problem = input::WaitClickable(aim, at); !problem.empty()) {
        Fail("cannot click into " + Describe(control) + " (" + problem + ")");
        throw Abort{};
    }
    input::ClickAt(at.x, at.y);
    if (const std::string problem = input::WaitKeyable(control); !problem.empty()) {
        HWND focus = input::FocusOf(control);
        Fail("a click does not give the focus to " + Describe(control) + "; it is on " +
             (focus ? Describe(focus) : std::string("no window")) + " (" + problem + ")");
        throw Abort{};
    }
    const int length = ::GetWindowTextLengthA(control);
    // An empty field has no end to go to, so no key is sent.
    if (length == 0) return;
    input::Press("End");
    for (const DWORD start = ::GetTickCount();;) {
        DWORD from = 0, to = 0;
        ::SendMessageTimeoutA(control, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                              reinterpret_cast<LPARAM>(&to), SMTO_ABORTIFHUNG, 2000, nullptr);
        char name[32] = {};
        ::GetClassNameA(control, name, sizeof name);
        // The key is handled on the dialog's thread, so the caret is polled until it has moved.
        // With "abc" all selected the field reports 0 and 3, and the wait lasts until both are 3.
        // A control of another class is not held to this and returns after the first look.
        if (::lstrcmpiA(name, "Edit") != 0 || (from == to && to == static_cast<DWORD>(length))) return;
        if (::GetTickCount() - start > kDefaultWaitMs) {
            Fail("End does not take the caret to the end of " + Describe(control));
            throw Abort{};
        }
        ::Sleep(kPollMs);
    }
}

// Returns once the box is out of sight, so the next step of the script does not meet it.
void DialogDriver::Answer(HWND box, int id) {
    Click(box, id);
    WaitGone(box);
}

std::string DialogDriver::Screenshot(HWND window, const std::string& name) {
    return ScreenshotTogether({window}, name);
}

std::string DialogDriver::ScreenshotTogether(const std::vector<HWND>& windows, const std::string& name) {
    // UnionRect ignores an empty rectangle, so the zeros do not draw the screen's origin into the
    // picture. Windows at (100,100)-(300,200) and (250,180)-(400,500) give (100,100)-(400,500).
    RECT all{};
    for (HWND window : windows) {
        ::RedrawWindow(window, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        RECT r{};
        ::GetWindowRect(window, &r);
        ::UnionRect(&all, &all, &r);
    }
    ::Sleep(300);
    const std::string path = CaptureRect(all, name);
    if (path.empty()) Fail("cannot capture " + name);
    return path;
}

// Neither repaints the window nor records a failure, as there is no driver here to hold one; the
// caller has to look at the returned path.
std::string DialogDriver::Capture(HWND window, const std::string& name) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return CaptureRect(r, name);
}

std::string DialogDriver::CaptureRect(const RECT& r, const std::string& name) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    std::string folder;
    if (const char* env = std::getenv("TARVO_SCREENSHOTS"))
        folder = env;
    else
        folder = RunFolder();
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    const std::string path = folder + name + ".bmp";
    if (w <= 0 || h <= 0) return "";
    // The pixels come from the screen and not from the window, so whatever covers the rectangle is
    // in the picture too.
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A positive height means rows stored from the bottom up, the order a BMP file uses, so the
    // bits can be written out as they are.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The previous bitmap is selected back before the cleanup, since a bitmap should not be
    // deleted while a device context holds it. GDI may batch the copy, so it is flushed before the
    // bits are read directly.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ::GdiFlush();
    // Each row is padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const DWORD stride = static_cast<DWORD>((w * 3 + 3) & ~3);
    BITMAPFILEHEADER file{};
    // The letters "BM" as a little-endian word.
    file.bfType = 0x4D42;
    // At 24 bits there is no colour table, so the pixels start right after the two headers, at 14
    // + 40 = 54. A picture 5 wide and 2 high gives a file of 54 + 16 * 2 = 86 bytes.
    file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    file.bfSize = file.bfOffBits + stride * static_cast<DWORD>(h);
    bool written = false;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        written = std::fwrite(&file, sizeof file, 1, f) == 1 &&
                  std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f) == 1 &&
                  std::fwrite(bits, stride, static_cast<std::size_t>(h), f) == static_cast<std::size_t>(h);
        std::fclose(f);
    }
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return written ? path : "";
}

void DialogDriver::CloseEverything() {
    // Closing one window can bring up another or free the owner it had disabled, so the windows
    // are listed afresh each round, for about two seconds in all. The messages are posted, so a
    // window that is busy does not hold up this thread.
    for (int round = 0; round < 20; ++round) {
        std::vector<HWND> open;
        for (HWND w : ProcessWindows())
            if (!Known(w) || ::IsWindowVisible(w)) open.push_back(w);
        if (open.empty()) return;
        for (HWND w : open) {
            if (IsMessageBox(w))
                ::PostMessageA(w, WM_COMMAND, IDOK, 0);
            else
                ::PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
            ::PostMessageA(w, WM_CLOSE, 0, 0);
        }
        ::Sleep(100);
    }
    // A dialog that refuses to close: end the modal loop itself.
    ::PostThreadMessageA(modalThread_, WM_QUIT, 0, 0);
}

DWORD WINAPI DialogDriver::ScriptThread(LPVOID p) {
    auto& a = *static_cast<ScriptArgs*>(p);
    DialogDriver& d = *a.driver;
    try {
        (*a.script)(d);
        // The script is done: the dialog must end by itself.
        const DWORD start = ::GetTickCount();
        // The wait on the event also paces the loop, so a dialog that ends is noticed at once and
        // strays are looked for about every 20 ms.
        while (::WaitForSingleObject(a.modalDone, kPollMs) == WAIT_TIMEOUT) {
            d.CheckStrays(nullptr);
            if (::GetTickCount() - start > kDefaultWaitMs) {
                std::string open;
                for (HWND w : ProcessWindows()) open += "\n  " + Describe(w);
                d.Fail("the dialog did not end after the script; open windows:" + open);
                throw Abort{};
            }
        }
    } catch (const Abort&) {
        // Without this the modal call might never return, and Run would not get as far as waiting
        // for this thread.
        d.CloseEverything();
    }
    return 0;
}

INT_PTR DialogDriver::Run(const std::function<INT_PTR()>& modal,
                          const std::function<void(DialogDriver&)>& script) {
    DialogDriver driver;
    const std::vector<HWND> before = ProcessWindows();
    // Windows open before the dialog count as known, so they are neither matched by a wait nor
    // reported as strays. This and modalThread_ are set before the thread starts, as the script
    // reads both.
    driver.known_ = before;
    driver.modalThread_ = ::GetCurrentThreadId();
    // The event is manual-reset and starts unset; once set it stays so, whether the script is
    // already waiting for it or gets there later.
    ScriptArgs args{&driver, &script, ::CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE thread = ::CreateThread(nullptr, 0, &DialogDriver::ScriptThread, &args, 0, nullptr);
    // The script is already running by now and may look for the dialog before it exists, which its
    // polling waits allow for.
    const INT_PTR result = modal();
    ::SetEvent(args.modalDone);
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    ::CloseHandle(args.modalDone);
    // Nothing the dialog opened may outlive it.
    for (HWND w : ProcessWindows())
        if (std::find(before.begin(), before.end(), w) == before.end())
            driver.failures_.push_back("window left open after the dialog: " + Describe(w));
    // The script thread has ended, so failures_ is read without a lock. The check above has no
    // exception for tips or the please-wait window: one that is still visible is a failure too.
    for (const std::string& f : driver.failures_) ADD_FAILURE() << f;
    return result;
}

} // namespace tarvo::test
