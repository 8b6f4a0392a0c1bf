// Exports that may show a window run their body behind the exception
// barrier, inside the DPI bracket, with a progress holder of their own.
#pragma once

#include "foundation/dpi_bracket.h"
#include "foundation/export_barrier.h"
#include "media/status_bar.h"

#include <utility>

namespace tarvo {

template <typename R, typename Body> R WindowExport(const char* where, R failure, Body&& body) noexcept {
    return ExportBarrier(where, failure, [&]() -> R {
        CStatusBar progress;
        DpiUnawareScope dpi;
        return std::forward<Body>(body)(progress);
    });
}

} // namespace tarvo
