// Text for a read-only edit of a dialog that the user reads, not edits.
#pragma once

#include <windows.h>

namespace tarvo {

// The dialog manager selects an edit's whole text when it gives the edit the
// focus; the caret goes back to the start once that has happened.
inline void ShowReadOnlyText(HWND edit, const char* text) {
    ::SetWindowTextA(edit, text);
    ::PostMessageA(edit, EM_SETSEL, 0, 0);
}

} // namespace tarvo
