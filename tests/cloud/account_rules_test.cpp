// The account dialogs' rules that need no window: the user view's cuts, the
// field checks, the countdown text and the bounded wide fields.
#include "cloud/account/account_text.h"
#include "cloud/account/name_cut.h"
#include "cloud/account/nation_code.h"
#include "cloud/account/phone_authentication.h"
#include "cloud/account/user_info_input.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo::cloud {
namespace {

// The name cut keeps at most 30 bytes, and the mark is added only when something was cut. The
// limit counts bytes, so Korean text reaches it after about fifteen syllables.
TEST(CloudNameCut, ViewFormsCutNameAndPhoneWithAMark) {
    char out[300] = {};
    const std::string thirty(30, 'n');
    CutCloudViewName(thirty.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), thirty);
    CutCloudViewName((thirty + "x").c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), thirty + kCutMark);
    // A mask star in the last kept place is dropped as well: 29 bytes stay, and the mark follows
    // the last n.
    const std::string masked = std::string(29, 'n') + "*x"; // 31 bytes, the 30th is the mask
    CutCloudViewName(masked.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(29, 'n') + kCutMark);
    // One single-byte letter and fifteen two-byte syllables make 1 + 15 * 2 = 31 bytes. Byte 30 is
    // the first half of a syllable, so the cut steps back to 29 rather than leave half a
    // character.
    std::string hangul = "a";
    for (int i = 0; i < 15; ++i) hangul += "가"; // 31 bytes: the 30th begins a syllable
    CutCloudViewName(hangul.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), hangul.substr(0, 29) + kCutMark);

    // The phone changes form at 24 bytes: 23 digits pass as they are, while 24 digits all stay and
    // still get the mark.
    CutCloudViewPhone(std::string(23, '1').c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(23, '1'));
    CutCloudViewPhone(std::string(24, '1').c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), std::string(24, '1') + kCutMark);
}

// Each row breaks one rule, or two to show which one wins. A null second field is the form without
// a country. A field that still holds its hint counts as not filled in, and the mark is found
// anywhere in the text, as in the third row.
TEST(CloudUserInfoRules, FirstFailingFieldInReadingOrder) {
    struct Case {
        UserInfoFields fields;
        UserInfoFault fault;
    };
    const char* kMark = "예)";
    const Case cases[] = {
        {{"예) 홍길동", nullptr, "01012345678", "19900101", kMark}, UserInfoFault::Name},
        {{"", nullptr, "01012345678", "19900101", kMark}, UserInfoFault::Name},
        {{"김예)", nullptr, "01012345678", "19900101", kMark}, UserInfoFault::Name},
        {{"홍길동", nullptr, "예) 01012345678", "19900101", kMark}, UserInfoFault::Mobile},
        {{"홍길동", nullptr, "01012345678", "예) 19900102", kMark}, UserInfoFault::BirthDate},
        {{"홍길동", nullptr, "010-1234-5678", "19900101", kMark}, UserInfoFault::MobileFormat},
        {{"홍길동", nullptr, "0101234567", "1990010", kMark}, UserInfoFault::BirthDateFormat},
        {{"홍길동", nullptr, "0101234567", "19900101", kMark}, UserInfoFault::None},
        {{"홍길동", "옆 버튼 눌러 입력", "5551234", "19900101", "국가"}, UserInfoFault::Country},
        {{"홍길동", "+1", "국가코드 제외입력", "19900101", "국가"}, UserInfoFault::Mobile},
        {{"홍길동", "+1", "5551234", "19900101", "국가"}, UserInfoFault::None},
    };
    // The rows have no names, so a failure prints the name and mobile number to tell them apart.
    for (const Case& c : cases)
        EXPECT_EQ(CheckUserInfo(c.fields), c.fault) << c.fields.name << " / " << c.fields.mobile;
    EXPECT_STREQ(UserInfoFaultText(UserInfoFault::BirthDateFormat),
                 "생년월일을 알맞은 형식으로\n입력하여 주십시오.\n예) 19050101");
}

// Both checks answer 1 for an empty field, 2 for a malformed one and 0 for a good one. The second
// argument picks the rule: with 1 three digits pass, with 2 seven digits are refused and eight
// pass.
TEST(CloudUserInfoRules, DigitChecks) {
    EXPECT_EQ(CCloudUserInfoInput::CheckDigitField("", 1), 1);
    EXPECT_EQ(CCloudUserInfoInput::CheckDigitField("12a", 1), 2);
    EXPECT_EQ(CCloudUserInfoInput::CheckDigitField("123", 1), 0);
    EXPECT_EQ(CCloudUserInfoInput::CheckDigitField("1234567", 2), 2);
    EXPECT_EQ(CCloudUserInfoInput::CheckDigitField("19900101", 2), 0);
    EXPECT_EQ(CCloudNationCodeInPut::CheckDigits(""), 1);
    EXPECT_EQ(CCloudNationCodeInPut::CheckDigits("+82"), 2);
    EXPECT_EQ(CCloudNationCodeInPut::CheckDigits("82"), 0);
}

// The arguments are the end time and the present time in seconds. 1300 - 1000 = 300 gives 05:00,
// 61 gives 01:01, and an end 100 seconds past gives 00:00 instead of a negative time.
TEST(CloudAuthCountdown, RemainingTimeNeverGoesBelowZero) {
    char out[8] = {};
    CCloudAuthentication::FormatRemaining(1300, 1000, out);
    EXPECT_STREQ(out, "05:00");
    CCloudAuthentication::FormatRemaining(1061, 1000, out);
    EXPECT_STREQ(out, "01:01");
    CCloudAuthentication::FormatRemaining(900, 1000, out);
    EXPECT_STREQ(out, "00:00");
}

// The limit counts wide characters and not bytes, and null gives an empty string, so a caller
// needs no check of its own.
TEST(CloudAccountText, WideFieldsAreBounded) {
    EXPECT_EQ(WideText(nullptr, 10), L"");
    EXPECT_EQ(WideText("abcdef", 4), L"abcd");
    EXPECT_EQ(WideText("홍길동", 63), L"홍길동");
}

} // namespace
} // namespace tarvo::cloud
