#include "ui/framework/ui_environment.h"

#include "foundation/secret.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarvo::ui {

DialogSettings& Settings() {
    static DialogSettings settings;
    return settings;
}

HINSTANCE DialogModule() {
    static HINSTANCE module = [] {
        HMODULE m = nullptr;
        ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCSTR>(&DialogModule), &m);
        return m;
    }();
    return module;
}

bool IsVistaOrLater() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExA(&info)) return false;
#pragma GCC diagnostic pop
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 6;
}

bool IsWindows64() {
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    if (!kernel) return false;
    if (auto wow = reinterpret_cast<IsWow64ProcessFn>(
            reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")))) {
        BOOL emulated = FALSE;
        if (wow(::GetCurrentProcess(), &emulated) && emulated) return true;
    }
    if (auto wow2 = reinterpret_cast<IsWow64Process2Fn>(
            reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process2")))) {
        USHORT process = 0, native = 0;
        if (wow2(::GetCurrentProcess(), &process, &native)) return native == 0xAA64;
    }
    return false;
}

} // namespace tarvo::ui
