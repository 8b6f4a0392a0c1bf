#include "ui/framework/ui_environment.h"

namespace tarvo::ui {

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
