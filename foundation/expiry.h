// Expiry state of a certificate from its validity end, a text of the form
// year-month-day hour:minute:second in local time. A caller holding only a
// date appends " 23:59:59", so the last day counts in full.
#pragma once

#include <cstdint>

namespace tarvo {

enum ExpiryState : int {
    kExpiryUnreadable = -1, // an argument is missing or the text gives no time
    kExpiryValid = 0,
    kExpiryWarning = 1, // valid, inside the warning window
    kExpiryExpired = 2,
};

inline constexpr double kExpiryWindowDays = 30.0;
inline constexpr double kExpiryLongWindowDays = 60.0;

// Warns inside 30 days.
int CheckExpire(const char* validityEnd);

// Warns inside 60 days for the library's own authority's certificates other
// than the corporate and personal classes, inside 30 days for the rest. A
// null DN is unreadable.
int CheckCertExpiry(const char* validityEnd, const char* subjectDn);

// The warning window a subject DN earns, in days.
double ExpiryWindowDays(const char* subjectDn);

// The validity end as local time (no daylight saving) in seconds since 1970
// UTC, or -1 when the text gives no time.
std::int64_t ParseValidityEnd(const char* validityEnd);

// The state at a given moment (seconds since 1970 UTC): the rule itself,
// apart from the clock.
int ExpiryStateAt(const char* validityEnd, double windowDays, std::int64_t now);

} // namespace tarvo
