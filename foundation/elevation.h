// Client of the elevation helper: COM on the calling thread, registration of
// the helper when it is missing, activation through the elevation moniker,
// and the retries for the failures the helper is known to give.
#pragma once

#include <windows.h>

namespace tarvo {

// 1 when the helper's interface is usable (activating it on first need).
int GetCoFileInterface();
// 0 when the helper is usable, else -1.
int InitElevationHelper();
// 0 at high integrity (no helper needed), else InitElevationHelper's result.
int CheckAdminHelper();

// The helper's operations: 0, or -1 after the retries.
int MakeDirectoryAsAdminCom(const char* folder);
int RemoveDirAsAdminCom(const char* folder);
int CopyAsAdminCom(const char* source, const char* target);

// Activates a class through "Elevation:Administrator!new:{class id}" as a
// local server owned by owner; -1 when the moniker cannot be formed.
HRESULT CoCreateInstanceAsAdmin(HWND owner, REFCLSID classId, REFIID interfaceId, void** out);
// Runs the suite's tool (from the system folder, else from this library's
// folder) to register the helper: 0 registered, 1 run but not confirmed, -1
// tool missing, -2 tool not started.
int RegisterElevationServer();
// Thread detach: undoes COM on this thread if, and only if, the client
// initialised it here.
void ComUninitialize();

} // namespace tarvo
