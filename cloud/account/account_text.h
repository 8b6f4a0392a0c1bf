// Texts between the client (UTF-16) and the dialogs (the ANSI code page),
// bounded, and never cut inside a character.
#pragma once

#include <cstddef>
#include <string>

namespace tarvo::cloud {

// At most maxBytes bytes of the text in the ANSI code page; "" for null.
std::string NarrowText(const wchar_t* text, std::size_t maxBytes);
// Copies into out (size bytes, terminator included), cut as above.
void CopyNarrow(const wchar_t* text, char* out, std::size_t size);
// At most maxChars UTF-16 units; "" for null.
std::wstring WideText(const char* text, std::size_t maxChars);
// The length of text's first maxBytes bytes cut back to a character
// boundary of the ANSI code page.
std::size_t BoundaryCut(const char* text, std::size_t maxBytes);
// Overwrites a wide text's characters before it is dropped.
void WipeWide(std::wstring& text);

} // namespace tarvo::cloud
