// The one Windows name that the portable decoders reach through the secret
// helpers, for the native fuzzing build only; the library's own build never
// sees this folder.
#pragma once

#include <cstddef>

inline void* SecureZeroMemory(void* p, std::size_t n) {
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--) *b++ = 0;
    return p;
}
