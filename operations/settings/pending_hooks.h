// Calls the settings exports make into layers that are still to come. Each
// is defined for now in pending_hooks.cpp with the behaviour of a machine
// that has none of that layer's parts; the layer that brings the real one
// removes the definition there (a second definition does not link).
#pragma once

#include <windows.h>

namespace tarvo {

// Keyboard-security adapter: whether a kit can be used, without a dialog.
// 0 usable (also for kits the probe does not test), -1 the module does not
// load, -2 an entry point, the vendor object or the initialisation failed.
int ProbeKeySaferKit(int kit);

// Dialog framework: registers the calling thread's host window for the
// per-thread modal mode. 1 when a record was added, 0 when the window has no
// owning thread.
int RegisterThreadHostWindow(HWND window);

// Media bridges: release the smart-card and the misc-media (USB-key) modules;
// each is loaded again by its next use.
void UnloadSmartCardModule();
void UnloadMiscMediaModule();

} // namespace tarvo
