// Input as a user gives it: through the X server of the test's display
// (XTEST, by xdotool), so that it reaches a window the way a person's does:
// the window under the pointer and its hit test, the focus, the dialog
// manager's keys and the modal loop. Wine maps its screen one to one onto the
// X display, so a control's screen rectangle is where the pointer goes.
//
// Every call returns once the X server has the events and the window under
// the pointer (or with the focus) has had a moment to take them; a test still
// waits for the effect it expects before its next step.
#pragma once

#include <windows.h>

#include <string>

namespace tarvo::test::input {

// Whether input can be given here: a display and xdotool.
bool Available();

// The pointer, in screen coordinates.
void MoveTo(int x, int y);
void ClickAt(int x, int y, int button = 1);
void DoubleClickAt(int x, int y);

// The same at the centre of a window's screen rectangle.
POINT CentreOf(HWND window);
void Hover(HWND window);
void Click(HWND window);
void DoubleClick(HWND window);
void RightClick(HWND window);
// Presses the left button at (x, y), moves by (dx, dy) and releases it.
void DragFrom(int x, int y, int dx, int dy);
// A click at the centre of a rectangle in the window's client coordinates
// (a list row, a tab, an entry's picture, as the control reports it).
void ClickInside(HWND window, const RECT& clientRect);

// Keys in xdotool's names, one chord or several separated by blanks:
// "Tab", "shift+Tab", "Return", "Escape", "space", "Right", "alt+F4",
// "Caps_Lock", "BackSpace".
void Press(const std::string& keys);
// Types the text into whatever has the focus.
void TypeText(const std::string& text);
// Types one character that has no key of its own (a Korean syllable, as
// CP949's two bytes), slowly enough that the window takes it.
void TypeCharacter(const std::string& character);

// The xdotool name of a virtual key ("" for one it cannot name).
std::string KeyName(UINT virtualKey);

// Waits, as a user does before pressing, until the point can take a click
// meant for `target`: the window is visible and enabled, its top-level window
// shown and not moving, a window of this process in the foreground (a user
// may click into one behind it), and the window a click at the point goes to
// is the target or one of its children. Returns "" then, or what still stood in
// the way when the time ran out.
std::string WaitClickable(HWND target, POINT at, DWORD timeoutMs = 10000);
// The same for a key: waits until the focus is in `target` and its top-level
// window is the foreground one, where the keyboard's events arrive.
std::string WaitKeyable(HWND target, DWORD timeoutMs = 10000);

// The window that has the keyboard focus on the thread that owns `window`.
HWND FocusOf(HWND window);
// Whether `control` has the focus or holds the window that has it.
bool HasFocus(HWND control);

} // namespace tarvo::test::input
