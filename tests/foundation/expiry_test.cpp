#include "foundation/expiry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

namespace tarvo {
namespace {

constexpr std::int64_t kDay = 86400;
constexpr const char* kEnd = "2031-07-05 12:00:00";

std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return _mktime64(&t);
}

// The validity end as the core writes it, in local time, some seconds from now.
std::string EndFromNow(std::int64_t seconds) {
    const __time64_t end = _time64(nullptr) + seconds;
    const std::tm* t = _localtime64(&end);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t->tm_year + 1900, t->tm_mon + 1,
                  t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec);
    return text;
}

TEST(Expiry, WindowEdgesAreExact) {
    const std::int64_t end = LocalSeconds(2031, 7, 5, 12, 0, 0);
    struct {
        std::int64_t secondsLeft;
        int expected;
    } cases[] = {
        {30 * kDay, kExpiryValid}, // exactly 30 days left is outside the window
        {30 * kDay - 1, kExpiryWarning},
        {1, kExpiryWarning},
        {0, kExpiryExpired}, // reaching the end is expiry
        {-kDay, kExpiryExpired},
        {400 * kDay, kExpiryValid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpiryStateAt(kEnd, kExpiryWindowDays, end - c.secondsLeft), c.expected) << c.secondsLeft;
    EXPECT_EQ(ExpiryStateAt(kEnd, kExpiryLongWindowDays, end - 45 * kDay), kExpiryWarning);
    EXPECT_EQ(ExpiryStateAt(kEnd, kExpiryLongWindowDays, end - 60 * kDay), kExpiryValid);
}

TEST(Expiry, ValidityEndTexts) {
    const std::int64_t now = LocalSeconds(2031, 7, 5, 1, 2, 3) - 1;
    EXPECT_EQ(ExpiryStateAt("2031-7-5 1:2:3", kExpiryWindowDays, now), kExpiryWarning)
        << "numbers without leading zeros read like the two-digit form";
    EXPECT_EQ(ExpiryStateAt("2031-07-05 01:02:03", kExpiryWindowDays, now + 1), kExpiryExpired);
    EXPECT_EQ(ExpiryStateAt("+2031-07-05\t01:02:03 and more", kExpiryWindowDays, now), kExpiryWarning);
    EXPECT_EQ(ExpiryStateAt("2031-13-05 01:02:03", kExpiryWindowDays, now), kExpiryValid)
        << "month 13 carries over into the next year";
    // Numbers past what an int holds are unreadable, not wrapped around.
    for (const char* unreadable :
         {"2031/07/05 01:02:03", "2031-07-05", "", "end", "1969-12-31 23:59:59", "3001-06-01 00:00:00",
          "2147483648-01-01 00:00:00", "2031-2147483648-05 01:02:03", "2031-07-05 01:02:99999999999"})
        EXPECT_EQ(ExpiryStateAt(unreadable, kExpiryWindowDays, now), kExpiryUnreadable) << unreadable;
    EXPECT_EQ(ExpiryStateAt(nullptr, kExpiryWindowDays, now), kExpiryUnreadable);
}

TEST(Expiry, WindowFromSubjectDn) {
    struct {
        const char* dn;
        double window;
    } cases[] = {
        {"cn=a,ou=x,O=KESTRELIA,c=kr", 60},
        {"cn=a,ou=personal,o=kestrelia,c=kr", 30},
        {"cn=a,OU=CORPORATION4EC,o=Kestrelia,c=kr", 30},
        {"cn=a,o=ExampleCA,c=kr", 30},
        {"", 30},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpiryWindowDays(c.dn), c.window) << c.dn;
}

TEST(Expiry, AgainstTheClock) {
    EXPECT_EQ(CheckExpire("2000-01-01 00:00:00"), kExpiryExpired);
    EXPECT_EQ(CheckExpire("2999-01-01 00:00:00"), kExpiryValid);
    EXPECT_EQ(CheckExpire(nullptr), kExpiryUnreadable);

    const std::string in45Days = EndFromNow(45 * kDay);
    EXPECT_EQ(CheckExpire(in45Days.c_str()), kExpiryValid);
    EXPECT_EQ(CheckCertExpiry(in45Days.c_str(), "cn=a,o=kestrelia,c=kr"), kExpiryWarning);
    EXPECT_EQ(CheckCertExpiry(in45Days.c_str(), "cn=a,ou=personal,o=kestrelia,c=kr"), kExpiryValid);
    EXPECT_EQ(CheckCertExpiry(in45Days.c_str(), ""), kExpiryValid);
    EXPECT_EQ(CheckCertExpiry(in45Days.c_str(), nullptr), kExpiryUnreadable)
        << "a missing DN is unreadable even with a valid end";
    EXPECT_EQ(CheckCertExpiry(EndFromNow(10 * kDay).c_str(), ""), kExpiryWarning);
}

} // namespace
} // namespace tarvo
