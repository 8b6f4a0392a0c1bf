// Texts into the fixed, NUL-terminated fields of the records hosts read: cut
// to fit with their terminator, the rest of the field zeroed.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tarvo::relay {

template <std::size_t N> void PutFixedText(char (&field)[N], std::string_view text) {
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    if (n) std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, N - n);
}

} // namespace tarvo::relay
