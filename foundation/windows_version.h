// The version query every version rule starts from: the extended record
// first, the basic one when the system refuses that.
#pragma once

#include <windows.h>

#include <cstring>

namespace tarvo {

inline bool QueryWindowsVersion(OSVERSIONINFOA& info) {
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
    if (::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
        std::memcpy(&info, &extended, sizeof info);
        return true;
    }
    info = OSVERSIONINFOA{};
    info.dwOSVersionInfoSize = sizeof info;
    return ::GetVersionExA(&info) != 0;
}

} // namespace tarvo
