// Every export runs its body behind this barrier: no C++ exception ever
// reaches the host. Exports that show windows add the DPI bracket and the
// progress holder on top of it.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace tarvo {

// Records an exception that stopped an export (allocation failure as 2024,
// anything else as -1) under component 0; never throws.
void ReportEscapedException(const char* where, bool outOfMemory) noexcept;

// Runs body(); on an exception reports it and returns failure.
template <typename R, typename Body> R ExportBarrier(const char* where, R failure, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        ReportEscapedException(where, true);
    } catch (...) {
        ReportEscapedException(where, false);
    }
    return failure;
}

// The same for exports without a result.
template <typename Body> void ExportBarrierVoid(const char* where, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        ReportEscapedException(where, true);
    } catch (...) {
        ReportEscapedException(where, false);
    }
}

} // namespace tarvo
