// The rules of the cloud PIN that need no window: the simple-PIN rule shared
// by every new-PIN entry, and the cut of the cloud user's display name.
#pragma once

#include <cstddef>

namespace tarvo::cloud {

inline constexpr int kCloudPinLength = 6;

// Results of CheckSimplePasswordRule, tested in this order of kinds.
enum SimplePinRule : int {
    kPinRuleAccepted = 0,
    kPinRuleMismatch = -1, // the repetition differs from the new PIN
    kPinRuleRepeated = -2, // three equal digits in a row
    kPinRuleRising = -3,   // three digits rising by one in a row
    kPinRuleFalling = -4,  // three digits falling by one in a row
};

// text holds six digits, or twelve when confirm is 1 (the new PIN followed by
// its repetition); the caller has checked length and digits already. Rising
// and falling do not wrap from 9 to 0.
int CheckSimplePasswordRule(const char* text, int confirm);

// The display form of a cloud user's name: up to 12 bytes are kept whole, an
// empty name becomes "***"; a longer one is cut to 11 bytes when its length
// is odd and its twelfth byte is '*', else to 10, so that the two-byte
// characters of a masked Korean name stay whole. out holds at least 13 bytes.
// Returns true when the name was cut.
bool CutCloudUserName(const char* name, char* out, std::size_t size);

// All six characters are the digits '0' to '9'.
bool IsSixDigitPin(const char* text);

} // namespace tarvo::cloud
