// The storage choice a host asks for itself: one medium left out, the
// chosen medium out. A smart-card PIN entered there is kept as the global
// card PIN, since there is no context to take it.
#include "foundation/error_report.h"
#include "foundation/records.h"
#include "operations/scan/window_export.h"
#include "operations/selection/dialog_hooks.h"
#include "tarvoif.h"

namespace tarvo {

namespace {

int SelectStorageType(const char* title, std::uint8_t leftOut, std::uint8_t* medium) {
    // One drive left out stands for all of them.
    const std::uint8_t code = leftOut > TV_MEDIUM_REMOVABLE ? std::uint8_t{TV_MEDIUM_REMOVABLE} : leftOut;
    const std::uint8_t list[] = {code, 0};
    return SelectStorage(title, list, code ? 1 : 0, medium, nullptr);
}

} // namespace

} // namespace tarvo

using namespace tarvo;

extern "C" int TV_IF_CALL tv_if_SelectStorage(const char* title, uint8_t leftOut, uint8_t* medium) {
    // Nowhere to put the answer: nothing is asked.
    if (!medium)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_SelectStorage, out param is null"),
               -1;
    return WindowExport("tv_if_SelectStorage", -1,
                        [&](CStatusBar&) { return SelectStorageType(title, leftOut, medium); });
}
