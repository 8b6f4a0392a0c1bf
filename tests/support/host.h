// The test's view of the library as a host sees it: load TarvoIF.dll, look
// up exports by name, unload it.
#pragma once

#include "tests/support/import_table.h"

#include <windows.h>

#include <string>

namespace tarvo::test {

class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* name = "TarvoIF.dll");
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    HMODULE handle() const { return module_; }
    bool loaded() const { return module_ != nullptr; }
    // Unloads now; returns whether FreeLibrary succeeded.
    bool Unload();

    template <typename F> F Get(const char* exportName) const { return ProcAt<F>(module_, exportName); }

private:
    HMODULE module_ = nullptr;
};

// The Windows path of this run's scratch folder (from win32-run), or the
// temporary folder.
std::string RunFolder();

} // namespace tarvo::test
