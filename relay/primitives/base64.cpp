#include "relay/primitives/base64.h"

#include <cstdint>

namespace tarvo::relay {

std::string Base64Encode(const void* data, std::size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr std::size_t kLineInput = 48; // 64 characters a line
    auto* p = static_cast<const std::uint8_t*>(data);
    std::string out;
    for (std::size_t i = 0; i < length; i += 3) {
        if (i > 0 && i % kLineInput == 0) out += '\n';
        std::uint32_t group = std::uint32_t{p[i]} << 16;
        if (i + 1 < length) group |= std::uint32_t{p[i + 1]} << 8;
        if (i + 2 < length) group |= p[i + 2];
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += i + 1 < length ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < length ? kAlphabet[group & 63] : '=';
    }
    return out;
}

} // namespace tarvo::relay
