#include "media/module_bridge.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"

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

int CheckResultOrFault(const char* check, int result, int faultResult) {
    if (!TakeModuleFault()) return result;
    CAnsiString text;
    text.Format("%s, EXCEPTION_EXECUTE_HANDLER", check);
    LogErrorReport(kCompInterface, 0, text);
    return faultResult;
}

void ReleaseModuleFully(HMODULE module) {
    for (int i = 0; module && i < kMaxReleases && ::FreeLibrary(module); ++i) {
    }
}

} // namespace tarvo
