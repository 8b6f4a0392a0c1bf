#include "foundation/ansi_string.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace tarvo {

namespace {

// A zero-filled block of length + 1 bytes holding a copy of text.
char* CopyOf(const char* text, std::size_t length) {
    char* block = new char[length + 1]();
    std::memcpy(block, text, length);
    return block;
}

} // namespace

CAnsiString::CAnsiString(const char* text) {
    Assign(text);
}

CAnsiString::CAnsiString(const CAnsiString& other) {
    Assign(other.buffer_);
}

CAnsiString::CAnsiString(CAnsiString&& other) noexcept : buffer_(std::exchange(other.buffer_, nullptr)) {}

CAnsiString::~CAnsiString() {
    Adopt(nullptr);
}

CAnsiString& CAnsiString::operator=(CAnsiString&& other) noexcept {
    if (this != &other) Adopt(std::exchange(other.buffer_, nullptr));
    return *this;
}

// The old buffer goes only after the new text is complete, because callers
// pass texts that point into it. It goes wiped: a string may have held a
// password or a number that keys a set, and the heap keeps what it is given.
void CAnsiString::Adopt(char* buffer) {
    char* old = std::exchange(buffer_, buffer);
    if (!old) return;
    volatile char* p = old;
    for (std::size_t i = 0, n = std::strlen(old); i < n; ++i) p[i] = 0;
    delete[] old;
}

CAnsiString& CAnsiString::Assign(const char* text) {
    if (text == buffer_ && text) return *this;
    Adopt(text && *text ? CopyOf(text, std::strlen(text)) : nullptr);
    return *this;
}

CAnsiString& CAnsiString::Append(const char* text) {
    if (!text || !*text) return *this;
    const std::size_t oldLength = buffer_ ? std::strlen(buffer_) : 0;
    const std::size_t addLength = std::strlen(text);
    char* block = new char[oldLength + addLength + 1]();
    if (oldLength) std::memcpy(block, buffer_, oldLength);
    std::memcpy(block + oldLength, text, addLength);
    Adopt(block);
    return *this;
}

int CAnsiString::Equals(const char* text) const {
    if (!buffer_) return text == nullptr;
    return text && std::strcmp(buffer_, text) == 0;
}

int CAnsiString::LessByLength(const char* text) const {
    if (!buffer_) return text != nullptr;
    if (!text) return 0;
    const std::size_t mine = std::strlen(buffer_), theirs = std::strlen(text);
    if (mine != theirs) return mine < theirs;
    return std::memcmp(buffer_, text, mine) < 0;
}

int CAnsiString::Less(const char* text) const {
    if (!buffer_) return text != nullptr;
    if (!text) return 0;
    return std::strcmp(buffer_, text) < 0; // strcmp compares unsigned bytes
}

int CAnsiString::GetLength() const {
    return buffer_ ? static_cast<int>(std::strlen(buffer_)) : 0;
}

char CAnsiString::GetAt(int index) const {
    if (!buffer_ || index < 0 || index >= GetLength()) return 0;
    return buffer_[index];
}

int CAnsiString::Find(const char* needle, int start) const {
    if (!needle || !*needle || !buffer_ || start < 0 || start >= GetLength()) return -1;
    const char* hit = std::strstr(buffer_ + start, needle);
    return hit ? static_cast<int>(hit - buffer_) : -1;
}

void CAnsiString::MakeLower() {
    for (char* p = buffer_; p && *p; ++p)
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
}

void CAnsiString::MakeUpper() {
    for (char* p = buffer_; p && *p; ++p)
        *p = static_cast<char>(AsciiToUpper(static_cast<unsigned char>(*p)));
}

void CAnsiString::Replace(char from, char to) {
    for (char* p = buffer_; p && *p; ++p)
        if (*p == from) *p = to;
}

void CAnsiString::SecureEmpty() {
    Adopt(nullptr);
}

CAnsiString& CAnsiString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
    return *this;
}

CAnsiString& CAnsiString::FormatV(const char* format, va_list args) {
    if (!format) {
        Adopt(nullptr);
        return *this;
    }
    // Measured by the formatter itself, so the buffer holds every result in
    // full; the old text stays alive until the new one is printed.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        Adopt(nullptr);
        return *this;
    }
    char* block = new char[static_cast<std::size_t>(length) + 1]();
    std::vsnprintf(block, static_cast<std::size_t>(length) + 1, format, args);
    Adopt(block);
    return *this;
}

int StrFindNoCase(const char* text, const char* needle) {
    return text ? StrFindNoCaseIn(text, std::strlen(text), needle) : 0;
}

int StrFindNoCaseIn(const char* text, std::size_t size, const char* needle) {
    if (!text || !needle || !size || !*text || !*needle) return 0;
    const char* end = text + strnlen(text, size);
    for (const char* start = text; start < end; ++start) {
        const unsigned char* t = reinterpret_cast<const unsigned char*>(start);
        const unsigned char* n = reinterpret_cast<const unsigned char*>(needle);
        while (*n && t < reinterpret_cast<const unsigned char*>(end) && AsciiToUpper(*t) == AsciiToUpper(*n))
            ++t, ++n;
        if (!*n) return static_cast<int>(start - text) + 1;
    }
    return 0;
}

} // namespace tarvo
