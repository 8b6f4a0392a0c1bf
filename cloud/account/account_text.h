// What the account dialogs add to the cloud text conversions: a bounded wide
// copy of a typed field, and wiping one after the client took it.
#pragma once

#include <cstddef>
#include <string>

namespace tarvo::cloud {

// At most maxChars UTF-16 units of the ANSI text (a surrogate pair is kept
// whole); "" for null.
std::wstring WideText(const char* text, std::size_t maxChars);
// Overwrites a wide text's characters before it is dropped.
void WipeWide(std::wstring& text);

} // namespace tarvo::cloud
