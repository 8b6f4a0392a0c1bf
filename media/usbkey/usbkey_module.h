// The bridge to the USB key's misc-media module. Several such modules exist;
// the one in use is found among the configured candidates and remembered.
#pragma once

#include "foundation/ansi_string.h"
#include "outside/MiscMedia.h"

#include <windows.h>

namespace tarvo {

// The name of the module in use (shown in the PIN message).
extern CAnsiString MiscMediaModuleName;

bool MiscMediaEnabled();
// Loads the module at path, or by "MISC_MEDIA_API" without one, when USB
// keys are on and none is loaded.
void LoadMiscMediaModule(const char* path);
HMODULE GetMiscMediaModule();
void UnloadMiscMediaModule();

// Finds a module that works with the attached key: 0, or -1 when none does.
int UK_DLL_CHECK(UsbKeyStatus* status);

int usbkey_check(UsbKeyStatus* status);
int usbkey_open(UsbKeyStatus* status, const char* pin);
int usbkey_close(UsbKeyStatus* status);
int usbkey_init(UsbKeyStatus* status);
int usbkey_getmap(UsbKeyStatus* status, int map, int flag);
int usbkey_read(UsbKeyStatus* status, int map, const char* const* names, void** buffers, uint32_t* lengths);
int usbkey_write(UsbKeyStatus* status, int map, const char* const* names, void** buffers, uint32_t* lengths);
int usbkey_delete(UsbKeyStatus* status, int map);

} // namespace tarvo
