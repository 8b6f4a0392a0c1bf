// How the card and USB-key stand-ins keep a record as a file: a write or an
// erase that the disk did not take is reported, never passed as done.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace standins {

// The record is gone: gone already counts, any other failure is a lost write.
inline bool Erased(const std::string& path) {
    return ::DeleteFileA(path.c_str()) || ::GetLastError() == ERROR_FILE_NOT_FOUND ||
           ::GetLastError() == ERROR_PATH_NOT_FOUND;
}

// The whole record is on the disk: a close that fails loses what was buffered.
inline bool Stored(const std::string& path, const void* data, uint32_t length) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(data, 1, length, file) == length;
    return std::fclose(file) == 0 && written;
}

} // namespace standins
