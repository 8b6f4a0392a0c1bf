// Entry function of TarvoIF.dll. Nothing here may stop the load or reach the
// host as an exception: each step that fails is passed over.
#include "foundation/elevation.h"
#include "foundation/environment.h"

#include <windows.h>

namespace {

template <typename Step> void Run(Step step) noexcept {
    try {
        step();
    } catch (...) {
    }
}

} // namespace

// The top layer defines it: only there are all the answering layers in view.
namespace tarvo {
void InstallLibraryUpcalls();
}

// The C++ runtime linked into this module keeps a reserve for exceptions
// thrown when memory runs out; it frees it only when asked, so a host that
// unloads the library would lose it at every unload.
namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        tarvo::ModuleInstance = instance;
        ::SetErrorMode(SEM_FAILCRITICALERRORS);
        Run(tarvo::InstallLibraryUpcalls);
        Run(tarvo::MigrateIcConfig);
        Run(tarvo::InitEnvironment);
        Run(tarvo::LoadDpiFunctions);
        break;
    case DLL_THREAD_DETACH:
        Run(tarvo::ComUninitialize);
        break;
    case DLL_PROCESS_DETACH:
        // Before the global objects go, while the cache folder's name is
        // still held.
        Run(tarvo::CleanupCacheDir);
        // Only on an unload: at process exit everything goes anyway.
        if (!reserved) __gnu_cxx::__freeres();
        break;
    default:
        break;
    }
    return TRUE;
}
