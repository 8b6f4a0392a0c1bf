// A pause that keeps the calling thread's messages flowing, so the thread's
// dialogs go on painting while it waits (before a rescan, for example).
#pragma once

#include <windows.h>

namespace tarvo {

// Waits timeoutMs, counted in 10 ms timer ticks; ends early when *cancel
// becomes non-zero, or when WM_DESTROY or WM_QUIT is next in the queue (which
// stays there). 1, or 0 when the wait window cannot be made.
int TimerWait(HINSTANCE module, const char* name, unsigned timeoutMs, volatile LONG* cancel);

} // namespace tarvo
