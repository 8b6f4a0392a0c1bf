/*
 * Decodes Base64 by dropping blanks and line breaks, turning each digit into six bits through
 * Value and packing four of them into up to three bytes; one unreadable character refuses the
 * whole text with nullopt.
 */
#include "support/base64_check.h"

namespace tarvo::fuzz {
namespace {

int Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::optional<std::vector<std::uint8_t>> DecodeBase64(const std::string& text) {
    std::string digits;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') digits += c;
    // A text of blanks alone is refused too, so a successful result holds at least one byte.
    if (digits.empty() || digits.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < digits.size(); i += 4) {
        const bool last = i + 4 == digits.size();
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = digits[i + k];
            // Elsewhere "=" falls through to Value, which gives -1 and refuses the text.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            if (padding) return std::nullopt; // a digit after "="
            v[k] = Value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const std::uint32_t group = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        // "QQ==" has two paddings and yields the single byte 0x41.
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

} // namespace tarvo::fuzz
