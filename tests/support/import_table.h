// A module's entries by name, and its import table's entries pointed at
// wrappers, so a test sees what the module asks of the system without the
// module knowing. Header-only: the benchmark, built without the test support
// library, uses it too.
#pragma once

#include <windows.h>

#include <cstring>

namespace tarvo::test {

// What a module exports under a name, as a function of type F; null when it
// has no such entry.
template <typename F> F ProcAt(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// One redirected import: the module it comes from, its name, the wrapper.
struct ImportWrapper {
    const char* dll;
    const char* name;
    void* wrapper;
};

// Points every import of `module` named in the list at its wrapper; gives
// the number of entries redirected. They stay so for the module's life.
template <std::size_t N> int RedirectImports(HMODULE module, const ImportWrapper (&wrappers)[N]) {
    if (!module) return 0;
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return 0;
    int patched = 0;
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name;
         ++desc) {
        const char* dll = reinterpret_cast<const char*>(base + desc->Name);
        if (!desc->OriginalFirstThunk) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char* name = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            for (const ImportWrapper& w : wrappers) {
                if (::lstrcmpiA(dll, w.dll) != 0 || std::strcmp(name, w.name) != 0) continue;
                DWORD old = 0;
                ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old);
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(w.wrapper);
                ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
                ++patched;
            }
        }
    }
    return patched;
}

} // namespace tarvo::test
