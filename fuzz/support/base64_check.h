// A strict Base64 reader of our own for the harnesses: it checks what the
// encoder wrote and stands for the crypto core's decoding where a parser
// hands text to the core.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::fuzz {

// Line breaks and blanks are passed over; the rest must be whole groups of
// four with "=" padding only at the end.
std::optional<std::vector<std::uint8_t>> DecodeBase64(const std::string& text);

} // namespace tarvo::fuzz
