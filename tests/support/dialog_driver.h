// Drives the library's real dialogs the way a user would, from a second
// thread while the test's thread sits in the dialog's modal loop: wait for a
// dialog or message box, read and type, click, take a screenshot. A window
// the script did not wait for fails the test with its texts, and is closed so
// that the test never hangs.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvo::test {

class DialogDriver {
public:
    static constexpr DWORD kDefaultWaitMs = 10000;

    // Runs modal() on the calling thread and script(driver) on a driver thread;
    // returns what modal() returned. Failures are reported to GoogleTest here.
    static INT_PTR Run(const std::function<INT_PTR()>& modal,
                       const std::function<void(DialogDriver&)>& script);

    // A visible dialog of this process whose title contains titlePart.
    HWND WaitForDialog(const std::string& titlePart, DWORD timeoutMs = kDefaultWaitMs);
    // A message box whose text contains textPart.
    HWND WaitForMessageBox(const std::string& textPart, DWORD timeoutMs = kDefaultWaitMs);
    // Waits until the window has gone.
    void WaitGone(HWND window, DWORD timeoutMs = kDefaultWaitMs);
    // Passes time (the dialog's timers run) while still watching for strays.
    void Pause(DWORD ms);

    static std::string Title(HWND window);
    static std::string Text(HWND dialog, int id);
    // Title, class and every child's text, for failure messages.
    static std::string Describe(HWND window);
    static bool IsEnabled(HWND dialog, int id);
    static HWND Owner(HWND window) { return ::GetWindow(window, GW_OWNER); }

    // Real input through the display (tests/support/real_input.h).
    // Clicks into the control unless it has the focus, then types the text
    // on the keyboard (the control's limits apply).
    void Type(HWND dialog, int id, const std::string& text);
    // Clicks a control with the pointer; a hidden or disabled one is a failure.
    void Click(HWND dialog, int id);
    // Presses a key; the window must have the focus, as the key goes there.
    void Key(HWND window, UINT virtualKey);
    // Presses keys by name ("Tab", "shift+Tab", "alt+F4") wherever the focus is.
    void Press(const std::string& keys);
    // Answers a message box by clicking the given button.
    void Answer(HWND box, int id = IDOK);
    // Posts the command, even when its button is disabled: for tests of a
    // dialog's logic, not of its input.
    void Command(HWND dialog, int id);

    // Captures the window from the screen into <folder>/<name>.bmp, where the
    // folder is TARVO_SCREENSHOTS or the run folder. Returns the path.
    std::string Screenshot(HWND window, const std::string& name);
    // The same for a window of the calling thread, outside a script; "" when
    // it could not be captured.
    static std::string Capture(HWND window, const std::string& name);
    // One picture of the rectangle that holds all the windows: a dialog with
    // the popup menu it opened, which may reach past the dialog's edge.
    std::string ScreenshotTogether(const std::vector<HWND>& windows, const std::string& name);

    // Marks a window as expected so that it is not reported.
    void Expect(HWND window) { known_.push_back(window); }
    void Fail(const std::string& message);

private:
    struct Abort {};
    struct ScriptArgs;
    DialogDriver() = default;
    static DWORD WINAPI ScriptThread(LPVOID args);
    static std::string CaptureRect(const RECT& screen, const std::string& name);
    HWND WaitFor(const std::function<bool(HWND)>& match, const std::string& what, DWORD timeoutMs);
    void CheckStrays(const std::function<bool(HWND)>& allowed);
    bool Known(HWND window) const;
    void CloseEverything();
    HWND Control(HWND dialog, int id);
    void Focus(HWND control);

    std::vector<HWND> known_;
    std::vector<std::string> failures_;
    DWORD modalThread_ = 0;
};

// The visible top-level windows of this process.
std::vector<HWND> ProcessWindows();
bool IsMessageBox(HWND window);
// The modeless please-wait window: it asks nothing, so it is never a stray.
bool IsPleaseWaitWindow(HWND window);
// A tip that shows while the pointer rests on a control: never a stray either.
bool IsTipWindow(HWND window);

} // namespace tarvo::test
