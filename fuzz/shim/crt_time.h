// The C runtime's 64-bit time calls that the expiry rule uses, for the native
// fuzzing build only, on glibc's 64-bit time_t. The fuzzing CMake project
// forces it into that one file.
#pragma once

#include <ctime>

using __time64_t = long long;

// The C runtime's range: 1970-01-01 00:00:00 to 3000-12-31 23:59:59 UTC;
// anything outside it is -1.
inline __time64_t _mktime64(std::tm* fields) {
    constexpr __time64_t kLast = 32535215999;
    const __time64_t t = std::mktime(fields);
    return t < 0 || t > kLast ? -1 : t;
}

inline __time64_t _time64(__time64_t* out) {
    const __time64_t now = std::time(nullptr);
    if (out) *out = now;
    return now;
}
