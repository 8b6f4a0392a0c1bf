#include "media/module_bridge.h"

namespace tarvo {

namespace {
bool moduleFaulted = false;
// A module that keeps taking references is not chased for ever.
constexpr int kMaxReleases = 64;
} // namespace

void NoteModuleFault() {
    moduleFaulted = true;
}

bool TakeModuleFault() {
    const bool faulted = moduleFaulted;
    moduleFaulted = false;
    return faulted;
}

void ReleaseModuleFully(HMODULE module) {
    for (int i = 0; module && i < kMaxReleases && ::FreeLibrary(module); ++i) {
    }
}

} // namespace tarvo
