// The cloud PIN's rules without a window: the simple-PIN rule, the key
// password derived from a PIN, and the seed record kept for the check
// without the cloud.
#include "cloud/client/cloud_client.h"
#include "cloud/pin/offline_check.h"
#include "cloud/pin/pin_password.h"
#include "cloud/pin/pin_rule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace tarvo::cloud {
namespace {

// Calls the PIN code directly and compares the results with small tables or with a second call.
// The password tests mostly fill their buffer with 'x' first, so that bytes left unwritten would
// show. A seed travels through the global LastPinSeed: a fresh derivation leaves it there when the
// offline check is switched on, and writing the seed record takes it from there and sets it back
// to 0.
struct RuleCase {
    const char* text;
    int confirm;
    int expected;
};

// A run is three digits: 112233 has only pairs and passes, while 123579 fails on 123. Runs do not
// wrap past 9, so 890135 passes. A repeat wins over a rising run wherever it stands: 111234 and
// 456000 both report the repeat.
TEST(CloudPinRule, RefusesRunsAndMismatchesInTheirOrder) {
    const RuleCase cases[] = {
        {"135790", 0, kPinRuleAccepted}, // 9 then 0 is no run
        {"909090", 0, kPinRuleAccepted},
        {"112233", 0, kPinRuleAccepted},
        {"111357", 0, kPinRuleRepeated},
        {"357999", 0, kPinRuleRepeated},
        {"123579", 0, kPinRuleRising},
        {"580123", 0, kPinRuleRising},
        {"964320", 0, kPinRuleFalling},
        {"098765", 0, kPinRuleFalling},
        {"111234", 0, kPinRuleRepeated},
        {"456000", 0, kPinRuleRepeated},
        {"890135", 0, kPinRuleAccepted},
        {"210135", 0, kPinRuleFalling},
        {"135792135792", 1, kPinRuleAccepted},
        {"135792135793", 1, kPinRuleMismatch},
        {"111222111222", 1, kPinRuleRepeated},
        {"135792235792", 1, kPinRuleMismatch},
        // Without the confirm flag only the first six count.
        {"135792999999", 0, kPinRuleAccepted},
    };
    for (const RuleCase& c : cases)
        EXPECT_EQ(CheckSimplePasswordRule(c.text, c.confirm), c.expected)
            << c.text << " confirm " << c.confirm;
}

// Twelve bytes are shown whole and a longer name is cut to 10, an even count that does not split a
// row of two-byte characters. The cut to 11 needs both an odd length and '*' as the twelfth byte.
// An empty name shows three stars and does not count as cut.
TEST(CloudUserName, KeepsMaskedDoubleByteCharactersWhole) {
    struct Case {
        const char* name;
        const char* shown;
        bool cut;
    };
    const Case cases[] = {
        {"", "***", false},
        {"abcdefghijkl", "abcdefghijkl", false}, // 12 bytes stay whole
        {"abcdefghijk*m", "abcdefghijk", true},  // odd, '*' twelfth: 11
        {"abcdefghijk*mn", "abcdefghij", true},  // even: 10 even so
        {"abcdefghijklm", "abcdefghij", true},   // odd without the mask: 10
    };
    for (const Case& c : cases) {
        char out[64];
        // The fill leaves no zero in the buffer, so the comparison holds only if the call wrote
        // its own terminator.
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(CutCloudUserName(c.name, out, sizeof out), c.cut) << c.name;
        EXPECT_STREQ(out, c.shown) << c.name;
    }
}

// The padding sign '=' is not accepted. An empty text passes, so the caller checks the length as
// well.
bool IsBase64Text(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
              c == '/'))
            return false;
    }
    return true;
}

std::string Derive(const char* pin, std::uint32_t seed) {
    char out[kPinPasswordBuffer];
    std::memset(out, 'x', sizeof out);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns a
    // string.
    EXPECT_TRUE(DerivePinPasswordWithSeed(pin, seed, out)) << pin << " " << seed;
    for (std::size_t i = kPinPasswordLength; i < kPinPasswordBuffer; ++i)
        EXPECT_EQ(out[i], 0) << "byte " << i;
    return std::string(out);
}

TEST(CloudPinPassword, DependsOnlyOnThePinAndTheSeedsRemainder) {
    const std::string first = Derive("135792", 1000003);
    EXPECT_EQ(first.size(), kPinPasswordLength);
    EXPECT_TRUE(IsBase64Text(first.c_str(), first.size())) << first;
    EXPECT_EQ(Derive("135792", 1000003), first) << "the same seed gives the same password";

    // Seeds that leave the same remainder give the same password; the
    // modulus is the smallest step at which that happens.
    std::uint32_t step = 0;
    // Stops at the first distance that gives the starting password again; step stays 0 if none
    // from 1 to 999 does.
    for (std::uint32_t d = 1; d < 1000 && !step; ++d)
        if (Derive("135792", 1000003 + d) == first) step = d;
    ASSERT_NE(step, 0u) << "no seed above gave the same password";
    EXPECT_EQ(Derive("135792", 1000003 + 7 * step), first);
    EXPECT_NE(Derive("135793", 1000003), first);

    std::set<std::string> seen;
    // One full cycle of remainders. At most one duplicate is allowed: with a step of 50, 49
    // different passwords pass and 48 do not.
    for (std::uint32_t d = 0; d < step; ++d) seen.insert(Derive("135792", 1000003 + d));
    EXPECT_GT(seen.size(), step - 2) << "the remainders barely change the password";
}

TEST(CloudPinPassword, RefusesAnythingButSixDigitsAndLeavesZeros) {
    for (const char* pin : {"12345", "12a456", "", "１２３４５６"}) {
        char out[kPinPasswordBuffer];
        std::memset(out, 'x', sizeof out);
        EXPECT_FALSE(DerivePinPasswordWithSeed(pin, 77, out)) << pin;
        // A refusal still has to overwrite the whole buffer, so no 'x' may be left.
        for (char c : out) EXPECT_EQ(c, 0) << pin;
    }
    char out[kPinPasswordBuffer];
    EXPECT_FALSE(DerivePinPasswordWithSeed(nullptr, 77, out));
}

TEST(CloudPinPassword, FreshSeedsArePositiveBelowTwoToThe31AndKeptOnlyWithTheOfflineCheck) {
    std::set<std::uint32_t> seeds;
    for (int i = 0; i < 32; ++i) {
        std::uint32_t seed = 0;
        ASSERT_TRUE(DrawPinSeed(seed));
        EXPECT_GT(seed, 0u);
        EXPECT_LT(seed, 0x80000000u);
        seeds.insert(seed);
    }
    // At least 31 of the 32 draws must differ, which tolerates one repeat.
    EXPECT_GT(seeds.size(), 30u);

    char out[kPinPasswordBuffer];
    Switches().offlineCheck = 0;
    LastPinSeed = 0;
    ASSERT_TRUE(DerivePinPasswordFresh("246813", out));
    // 0 can stand for "no seed kept" because a drawn seed is above 0.
    EXPECT_EQ(LastPinSeed, 0u);
    Switches().offlineCheck = 1;
    ASSERT_TRUE(DerivePinPasswordFresh("246813", out));
    ASSERT_NE(LastPinSeed, 0u);
    char again[kPinPasswordBuffer];
    ASSERT_TRUE(DerivePinPasswordWithSeed("246813", LastPinSeed, again));
    EXPECT_STREQ(again, out) << "the kept seed reproduces the password";
    Switches().offlineCheck = 0;
    LastPinSeed = 0;
}

TEST(OfflinePinSeedRecord, KeepsTheSeedAndTheTriesAndRefusesWhatItDidNotWrite) {
    // The first and the last value are the ends of the range that a drawn seed must keep to.
    for (std::uint32_t seed : {1u, 46336u, 46337u, 123456789u, 0x7FFFFFFFu}) {
        SD_API_CONTEXT_NEW context{};
        LastPinSeed = seed;
        WriteOfflinePinSeedRecord(&context);
        EXPECT_EQ(LastPinSeed, 0u);
        const auto& record = reinterpret_cast<const OfflinePinSeedRecord&>(context.sign.cardPin);
        EXPECT_EQ(record.separator, '$');
        EXPECT_EQ(record.wrongTries, '0');
        EXPECT_EQ(context.sign.cardPin[0], TV_PASSWORD_ENC16)
            << "the seed text is kept in the core's encrypted form";
        std::uint32_t read = 0;
        int tries = -1;
        ASSERT_TRUE(ReadOfflinePinSeedRecord(context.sign, read, tries)) << seed;
        EXPECT_EQ(read, seed);
        EXPECT_EQ(tries, 0);

        // Byte 18 is the count of wrong tries as a character, so '3' reads back as 3.
        context.sign.cardPin[18] = '3';
        ASSERT_TRUE(ReadOfflinePinSeedRecord(context.sign, read, tries));
        EXPECT_EQ(tries, 3);
        context.sign.cardPin[18] = '5';
        EXPECT_FALSE(ReadOfflinePinSeedRecord(context.sign, read, tries)) << "five tries are never stored";
    }
    SD_API_CONTEXT_NEW empty{};
    std::uint32_t read = 0;
    int tries = 0;
    EXPECT_FALSE(ReadOfflinePinSeedRecord(empty.sign, read, tries)) << "a field of zeros";
    // These 19 bytes put '$' at byte 17 and '0' at byte 18, so the refusal has to come from the
    // text before them.
    std::memcpy(empty.sign.cardPin, "garbage-garbage-g$0", 19);
    EXPECT_FALSE(ReadOfflinePinSeedRecord(empty.sign, read, tries)) << "not the core's encrypted form";
}

} // namespace
} // namespace tarvo::cloud
