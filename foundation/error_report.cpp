#include "foundation/error_report.h"
#include "foundation/export_barrier.h"

namespace tarvo {

int LastErrorCode = 0;

int ReportFailure(int component, int code, const char* message) {
    LastErrorCode = code;
    LogErrorReport(component, code, message);
    return code;
}

void ReportEscapedException(const char* where, bool outOfMemory) noexcept {
    try {
        ReportFailure(kCompInterface, outOfMemory ? kErrNoMemory : -1, where);
    } catch (...) {
    }
}

// Placeholder until the registry-backed recorder lands.
long LogErrorReport(int, int, const char*) {
    return 0;
}

} // namespace tarvo
