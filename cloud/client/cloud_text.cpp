/*
 * Converts text between UTF-16 and the ANSI code page and cuts it to a byte capacity. CopyCut and
 * ToAnsi both take their cut from FittingLength, so they end a text at the same place.
 */
#include "cloud/client/cloud_text.h"

#include "foundation/secret.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace tarvo::cloud {

std::size_t FittingLength(const char* text, std::size_t capacity) {
    if (!text || capacity == 0) return 0;
    const std::size_t limit = capacity - 1;
    std::size_t n = 0;
    while (text[n]) {
        // A lead byte right before the terminator counts as one byte, so the step cannot jump past
        // the end. With capacity 4 and two double-byte characters the limit is 3, and the answer
        // is 2.
        const std::size_t step = (::IsDBCSLeadByte(static_cast<BYTE>(text[n])) && text[n + 1]) ? 2 : 1;
        if (n + step > limit) break;
        n += step;
    }
    return n;
}

std::size_t CopyCut(char* out, std::size_t capacity, const char* text) {
    if (!out || capacity == 0) return 0;
    const std::size_t n = FittingLength(text, capacity);
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
    return n;
}

std::string ToAnsi(const wchar_t* text, std::size_t capacity) {
    if (!text || !*text || capacity == 0) return {};
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(size));
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, buffer.data(), size, nullptr, nullptr);
    std::string out(buffer.data(), FittingLength(buffer.data(), capacity));
    // The buffer held the whole text, including any part cut off.
    SecureZero(buffer.data(), buffer.size());
    return out;
}

std::wstring ToWide(const char* text) {
    if (!text || !*text) return {};
    const int size = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (size <= 0) return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), size);
    // The length -1 made the size count the terminator, which the string must not hold.
    out.resize(static_cast<std::size_t>(size - 1));
    return out;
}

} // namespace tarvo::cloud
