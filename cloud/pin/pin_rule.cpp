#include "cloud/pin/pin_rule.h"

#include "cloud/client/cloud_text.h"

#include <cstring>

namespace tarvo::cloud {

namespace {
constexpr std::size_t kShownNameMax = 12;
constexpr std::size_t kOddCut = 11;
constexpr std::size_t kEvenCut = 10;
constexpr char kEmptyName[] = "***";
} // namespace

int CheckSimplePasswordRule(const char* text, int confirm) {
    if (!text) return kPinRuleMismatch;
    const auto* d = reinterpret_cast<const unsigned char*>(text);
    if (confirm == 1) {
        for (int i = kCloudPinLength; i < 2 * kCloudPinLength; ++i)
            if (d[i] != d[i - kCloudPinLength]) return kPinRuleMismatch;
    }
    for (int i = 0; i + 2 < kCloudPinLength; ++i)
        if (d[i] == d[i + 1] && d[i + 1] == d[i + 2]) return kPinRuleRepeated;
    for (int i = 0; i + 2 < kCloudPinLength; ++i)
        if (d[i + 1] - d[i] == 1 && d[i + 2] - d[i + 1] == 1) return kPinRuleRising;
    for (int i = 0; i + 2 < kCloudPinLength; ++i)
        if (d[i] - d[i + 1] == 1 && d[i + 1] - d[i + 2] == 1) return kPinRuleFalling;
    return kPinRuleAccepted;
}

bool CutCloudUserName(const char* name, char* out, std::size_t size) {
    if (!out || size == 0) return false;
    std::memset(out, 0, size);
    const std::size_t length = name ? std::strlen(name) : 0;
    std::size_t keep = length;
    bool cut = false;
    if (length == 0) {
        name = kEmptyName;
        keep = sizeof(kEmptyName) - 1;
    } else if (length > kShownNameMax) {
        keep = (length % 2 == 1 && name[kOddCut] == '*') ? kOddCut : kEvenCut;
        cut = true;
    }
    if (keep >= size) keep = size - 1;
    // A name that is not a masked one may still hold a double-byte
    // character across the cut: it goes whole.
    if (cut) keep = FittingLength(name, keep + 1);
    std::memcpy(out, name, keep);
    return cut;
}

bool IsSixDigitPin(const char* text) {
    if (!text) return false;
    for (int i = 0; i < kCloudPinLength; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

} // namespace tarvo::cloud
