#include "foundation/policy.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(PolicyClass, ClassesOfOidTexts) {
    struct {
        const char* oids;
        int expected;
    } cases[] = {
        {nullptr, 1},
        {"", 1},
        {"9.9.9", 2},
        {",,", 2},
        {"1.2.410.200004.5.1.1.5", 3},
        {"1.2.410.200005.1.1.5", 4},
        {"1.2.410.200004.5.1.1.10", 5},
        {"1.2.410.200004.5.2.1.7.2,", 6}, // the empty last element is passed over
        {"1.2.410.200005.1.1.6.2", 7},
        {"1.2.410.200004.5.3.1.1", 8},
        {"1.2.410.100001.5.3.1.3", 9},
        {"1.2.410.100001.5.3.1.1", 10},
        {"1.2.410.200004.5.1.1.12.905", 11},
        {"1.2.410.200004.5.1.1.11", 12},
        // The last element that some list holds decides.
        {"1.2.410.200004.5.1.1.5,1.2.410.200004.5.1.1.7", 4},
        {"1.2.410.200004.5.1.1.5,9.9.9", 3},
        // Only the first ten elements are looked at.
        {"1.2.410.200004.5.1.1.5,a,a,a,a,a,a,a,a,a,1.2.410.200004.5.1.1.7", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(GetPolicyClass(c.oids), c.expected) << (c.oids ? c.oids : "null");
}

TEST(PolicyClass, ListsEndAsPublished) {
    // Classes 9, 10 and 12 end without ";": a filter built from them joins
    // the next text straight on.
    for (int c : {9, 10, 12}) EXPECT_NE(std::string(PolicyOidList(c)).back(), ';') << c;
    for (int c : {3, 4, 5, 6, 7, 8, 11}) EXPECT_EQ(std::string(PolicyOidList(c)).back(), ';') << c;
    EXPECT_EQ(PolicyOidList(2), nullptr);
    EXPECT_EQ(PolicyOidList(13), nullptr);
}

TEST(PolicyFilter, BitsTakeTheirListsInOrder) {
    EXPECT_TRUE(MakePolicyFilter(0, nullptr).IsEmpty());
    const std::string expected = std::string(PolicyOidList(3)) + PolicyOidList(7) + "1.2.3;";
    EXPECT_STREQ(MakePolicyFilter(kPolicyFilterClass7 | kPolicyFilterClass3, "1.2.3;").GetBuffer(),
                 expected.c_str());
    EXPECT_STREQ(MakePolicyFilter(kPolicyFilterClass4 | kPolicyFilterClass6 | 0x2, nullptr).GetBuffer(),
                 (std::string(PolicyOidList(4)) + PolicyOidList(6)).c_str());
}

} // namespace
} // namespace tarvo
