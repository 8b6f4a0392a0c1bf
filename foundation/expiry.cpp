#include "foundation/expiry.h"

#include "foundation/ansi_string.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace tarvo {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int kTimeFields = 6;

std::int64_t Now() {
    return static_cast<std::int64_t>(_time64(nullptr));
}

} // namespace

std::int64_t ParseValidityEnd(const char* validityEnd) {
    std::string copy(validityEnd);
    for (char& c : copy)
        if (c == '-' || c == ':') c = ' ';
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (std::sscanf(copy.c_str(), "%d %d %d %d %d %d", &year, &month, &day, &hour, &minute, &second) !=
        kTimeFields)
        return -1;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = 0;
    // The 64-bit conversion: validity ends lie well beyond 2038.
    const __time64_t converted = _mktime64(&fields);
    return converted == static_cast<__time64_t>(-1) ? -1 : static_cast<std::int64_t>(converted);
}

int ExpiryStateAt(const char* validityEnd, double windowDays, std::int64_t now) {
    if (!validityEnd) return kExpiryUnreadable;
    const std::int64_t end = ParseValidityEnd(validityEnd);
    if (end < 0) return kExpiryUnreadable;
    if (now >= end) return kExpiryExpired;
    const double daysLeft = static_cast<double>(end - now) / kSecondsPerDay;
    return daysLeft < windowDays ? kExpiryWarning : kExpiryValid;
}

double ExpiryWindowDays(const char* subjectDn) {
    double window = kExpiryWindowDays;
    if (StrFindNoCase(subjectDn, "o=kestrelia")) window = kExpiryLongWindowDays;
    if (StrFindNoCase(subjectDn, "ou=corporation4EC")) window = kExpiryWindowDays;
    if (StrFindNoCase(subjectDn, "ou=personal")) window = kExpiryWindowDays;
    return window;
}

int CheckExpire(const char* validityEnd) {
    return ExpiryStateAt(validityEnd, kExpiryWindowDays, Now());
}

int CheckCertExpiry(const char* validityEnd, const char* subjectDn) {
    if (!subjectDn) return kExpiryUnreadable;
    return ExpiryStateAt(validityEnd, ExpiryWindowDays(subjectDn), Now());
}

} // namespace tarvo
