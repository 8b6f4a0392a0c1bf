#include "tests/support/host.h"

#include <cstdlib>

namespace tarvo::test {

LoadedLibrary::LoadedLibrary(const char* name) : module_(::LoadLibraryA(name)) {}

LoadedLibrary::~LoadedLibrary() {
    Unload();
}

bool LoadedLibrary::Unload() {
    if (!module_) return false;
    const bool ok = ::FreeLibrary(module_) != 0;
    module_ = nullptr;
    return ok;
}

std::string RunFolder() {
    if (const char* dir = std::getenv("WIN32_RUN_DIR")) return dir;
    char buffer[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, buffer);
    return buffer;
}

} // namespace tarvo::test
