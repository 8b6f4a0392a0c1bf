#include "foundation/expiry.h"

#include "foundation/ansi_string.h"

#include <climits>
#include <ctime>
#include <string>

namespace tarvo {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int kTimeFields = 6;

std::int64_t Now() {
    return static_cast<std::int64_t>(_time64(nullptr));
}

// Six decimal numbers separated by white space, read as "%d" reads them,
// except that a number an int cannot hold makes the text unreadable instead
// of overflowing (the text comes out of a certificate).
bool ReadTimeFields(const char* p, int (&fields)[kTimeFields]) {
    for (int& field : fields) {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        if (*p == '+') ++p;
        if (*p < '0' || *p > '9') return false;
        long long value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            value = value * 10 + (*p - '0');
            if (value > INT_MAX) return false;
        }
        field = static_cast<int>(value);
    }
    return true;
}

} // namespace

std::int64_t ParseValidityEnd(const char* validityEnd) {
    std::string copy(validityEnd);
    for (char& c : copy)
        if (c == '-' || c == ':') c = ' ';
    int f[kTimeFields];
    if (!ReadTimeFields(copy.c_str(), f)) return -1;
    const int year = f[0], month = f[1], day = f[2], hour = f[3], minute = f[4], second = f[5];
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
