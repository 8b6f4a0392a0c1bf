// Rules of the pass-through exports that need no crypto core, so that they
// can be tested alone.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo {

// Hexadecimal text to bytes, two digits a byte, in order; stops at the first
// character that is not a digit pair or when out is full. Returns the count.
uint32_t HexToBytes(const char* hex, uint8_t* out, std::size_t capacity);

// An extended-verification record asks for CMS when its word at offset 4 is
// not 0 and the text at offset 8 is "PKCS7" in any letter case. Any non-zero
// word at 4 also means the 260 bytes from 4 are cleared before the call.
bool RecordAsksForChoice(const uint8_t* record);
bool RecordAsksForCms(const uint8_t* record);

// The text of tv_if_GetLastErrorMsg for code 1015: text and the recorded
// message as "%s\n\n[%s]", cut to 256 characters, into out (at least 257 bytes).
void FormatRecordedMessage(const char* text, const char* recorded, char* out, std::size_t size);

} // namespace tarvo
