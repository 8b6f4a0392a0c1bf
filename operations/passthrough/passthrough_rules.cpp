#include "operations/passthrough/passthrough_rules.h"

#include <cstdio>
#include <cstring>

namespace tarvo {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::size_t kChoiceWordOffset = 4;
constexpr std::size_t kChoiceTextOffset = 8;
constexpr std::size_t kMessageMax = 256;

} // namespace

uint32_t HexToBytes(const char* hex, uint8_t* out, std::size_t capacity) {
    uint32_t count = 0;
    if (!hex || !out) return 0;
    while (count < capacity) {
        const int high = HexDigit(hex[0]);
        const int low = high < 0 ? -1 : HexDigit(hex[1]);
        if (low < 0) break;
        out[count++] = static_cast<uint8_t>(high * 16 + low);
        hex += 2;
    }
    return count;
}

bool RecordAsksForChoice(const uint8_t* record) {
    uint32_t word = 0;
    std::memcpy(&word, record + kChoiceWordOffset, sizeof word);
    return word != 0;
}

bool RecordAsksForCms(const uint8_t* record) {
    if (!RecordAsksForChoice(record)) return false;
    char text[6] = {};
    std::memcpy(text, record + kChoiceTextOffset, 5);
    return _strnicmp(text, "PKCS7", 5) == 0 && record[kChoiceTextOffset + 5] == '\0';
}

void FormatRecordedMessage(const char* text, const char* recorded, char* out, std::size_t size) {
    std::memset(out, 0, size);
    const std::size_t limit = size - 1 < kMessageMax ? size - 1 : kMessageMax;
    std::snprintf(out, limit + 1, "%s\n\n[%s]", text ? text : "", recorded ? recorded : "");
}

} // namespace tarvo
