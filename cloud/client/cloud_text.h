// Texts between the cloud client's UTF-16 and the library's ANSI code page,
// cut where they must fit: always on a character boundary and terminated.
#pragma once

#include <cstddef>
#include <string>

namespace tarvo::cloud {

// The number of bytes of text that fit in capacity - 1 without splitting a
// double-byte character of the ANSI code page.
std::size_t FittingLength(const char* text, std::size_t capacity);
// Copies at most capacity - 1 bytes of text (cut as above) and terminates;
// returns the bytes copied. A null text gives "".
std::size_t CopyCut(char* out, std::size_t capacity, const char* text);
// The wide text in the ANSI code page, at most capacity - 1 bytes (cut as
// above); null gives "".
std::string ToAnsi(const wchar_t* text, std::size_t capacity);
// The ANSI text as UTF-16; null gives "".
std::wstring ToWide(const char* text);

} // namespace tarvo::cloud
