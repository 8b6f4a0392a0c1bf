// The rules of the cloud list and the cloud operations that need no window:
// usage labels, the policy filter, the marker cuts and the name in the
// withdrawal question.
#include <gtest/gtest.h>

#include <string>

#include "cloud/operations/cloud_operations.h"
#include "cloud/operations/cloud_session.h"
#include "cloud/selection/cloud_list_dialog.h"

namespace tarvo::cloud {
namespace {

TEST(CloudListRules, UsageLabelIsDecidedByTheLastKnownElement) {
    struct Case {
        const char* policy;
        const char* label;
    } cases[] = {
        {nullptr, "전용"},
        {"", "전용"},
        {"1.2.410.200004.5.1.1.5", "범용"},                          // first list
        {"1.2.410.200004.5.1.1.10", "증권"},                         // third list
        {"1.2.410.200004.5.1.1.9.4", "증권F"},                       // exactly the securities F element
        {"1.2.410.200004.5.1.1.9", "증권"},                          // the fourth list, another element
        {"1.2.410.200004.5.3.1.1", "범용"},                          // the sixth list
        {"1.2.410.100001.5.3.1.3", "EPKI"},                          // the seventh list
        {"9.9.9", "전용"},                                           // in no list
        {"1.2.410.200004.5.1.1.5,,1.2.410.200004.5.1.1.10", "증권"}, // last first, empty skipped
        {"1.2.410.200004.5.1.1.10,9.9.9", "증권"},                   // unknown last falls back
        {"1.2.410.200004.5.1.1.5,", "범용"},                         // a trailing comma
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetCertUsageName(c.policy), c.label) << (c.policy ? c.policy : "(null)");
}

TEST(CloudListRules, PolicyFilterTakesTheWholePolicyTextOnly) {
    const char filter[] = "1.2.410.200004.5.1.1.5;";
    EXPECT_TRUE(IsPolicyAllowed(filter, "1.2.410.200004.5.1.1.5"));
    EXPECT_TRUE(IsPolicyAllowed("1.2.410.200004.5.1.1.5;", "1.2.410.200004.5.1.1.5"));
    EXPECT_FALSE(IsPolicyAllowed(filter, "1.2.410.200004.5.1.1.5,1.2.410.200004.5.1.1.7"));
    EXPECT_FALSE(IsPolicyAllowed(filter, "1.2.410.200004.5.1.1"));
}

TEST(CloudListRules, MarkedPartsOfADn) {
    EXPECT_STREQ(TextBetween("cn=홍길동()E001,ou=personal4IB,o=Kestrelia,c=KR", "cn=", ",ou="),
                 "홍길동()E001");
    EXPECT_STREQ(TextBetween("ou=RA,o=Kestrelia,c=KR", "o=", ",c="), "Kestrelia");
    EXPECT_TRUE(TextBetween("cn=someone,o=x", "cn=", ",ou=").IsEmpty());
    EXPECT_TRUE(TextBetween(nullptr, "cn=", ",ou=").IsEmpty());
}

TEST(CloudOperationRules, WithdrawalQuestionKeepsWholeCharacters) {
    struct Case {
        std::string name;
        std::string shown;
    } cases[] = {
        {"abcdefghijklm", "abcdefghijklm"},            // 13 bytes stay whole
        {"abcdefghijklmnop", "abcdefghijklmnop"},      // 16 bytes stay whole
        {"abcdefghijklmnopq", "abcdefghijklmn..."},    // 17 bytes: 14 and "..."
        {"홍길동홍길동홍길동홍", "홍길동홍길동홍..."}, // 20 Hangul bytes: 14 bytes
        {"a홍길동홍길동홍길동", "a홍길동홍길동..."},   // byte 14 would split: 13
    };
    for (const Case& c : cases) {
        char out[256];
        ShortenNameForQuestion(c.name.c_str(), out, sizeof(out));
        EXPECT_EQ(std::string(out), c.shown) << c.name;
    }
}

TEST(CloudOperationRules, ClientTextIsCutOnACharacterBoundary) {
    char out[6];
    NarrowText(L"가나다", out, sizeof(out)); // 6 bytes do not fit in 5
    EXPECT_STREQ(out, "가나");
    NarrowText(L"abc", out, sizeof(out));
    EXPECT_STREQ(out, "abc");
    NarrowText(nullptr, out, sizeof(out));
    EXPECT_STREQ(out, "");
}

} // namespace
} // namespace tarvo::cloud
