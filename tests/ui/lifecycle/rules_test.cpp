// The lifecycle dialogs' judgements, without a window.
#include "foundation/language.h"
#include "foundation/scoped_value.h"
#include "foundation/settings.h"
#include "ui/lifecycle/rules.h"
#include "ui/lifecycle/viewer_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tarvo {
namespace {

struct RuleCase {
    const char* password;
    int expected;
};

class PasswordRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PasswordRule, FirstBrokenRuleDecides) {
    EXPECT_EQ(CheckPasswordRule(GetParam().password), GetParam().expected) << GetParam().password;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasswordRule,
    ::testing::Values(
        RuleCase{"", kPasswordTooShort}, RuleCase{"a1!b2@c3#", kPasswordTooShort},
        // class tests come before the runs
        RuleCase{"abcdefghij", kPasswordNoDigit}, RuleCase{"1234567890!", kPasswordNoLetter},
        RuleCase{"abc12xyz34", kPasswordNoSpecial},
        // a forbidden character wins even over a missing digit
        RuleCase{"abcdefgh'ij", kPasswordForbiddenChar}, RuleCase{"a1!b2|c3#d4", kPasswordForbiddenChar},
        RuleCase{"a1!b2\\c3#d4", kPasswordForbiddenChar}, RuleCase{"a1!b2\"c3#d4", kPasswordForbiddenChar},
        // four in a row, up, down or equal, wins over later patterns
        RuleCase{"x9!abcdq7", kPasswordTooShort}, RuleCase{"x9!abcdq7z", kPasswordFourRun},
        RuleCase{"x9!dcbaq7z", kPasswordFourRun}, RuleCase{"x9!aaaaq7z", kPasswordFourRun},
        RuleCase{"x9!6789q7z", kPasswordFourRun}, RuleCase{"q7!aaabbbz1234", kPasswordFourRun},
        RuleCase{"q7!aaabbbz", kPasswordTwoTriples}, RuleCase{"q7!aaaaaaz", kPasswordFourRun},
        RuleCase{"q7!xyxyxyz", kPasswordPairThrice}, RuleCase{"q7!xyzxyzm", kPasswordTripleTwice},
        // a pattern of 6 beats one of 7 wherever they lie
        RuleCase{"xyxyxy!q7aaabbb", kPasswordTwoTriples},
        // nothing looks at groups of four
        RuleCase{"q7!wxzywxzy", kPasswordRuleOk}, RuleCase{"Tarvo#2026ok", kPasswordRuleOk},
        // bytes above 127 belong to no class and are allowed
        RuleCase{"비밀a1!b2c3", kPasswordRuleOk}));

TEST(PasswordRuleValue, JudgesTheTextNeverTheEncryptedBytes) {
    PasswordValue value{};
    std::strcpy(reinterpret_cast<char*>(value.bytes), "Tarvo#2026ok");
    EXPECT_EQ(CheckPasswordValueRule(value), kPasswordRuleOk);

    PasswordValue prefixed{};
    prefixed.bytes[0] = TV_PASSWORD_LENGTH_PREFIXED;
    prefixed.bytes[1] = 10;
    std::memcpy(prefixed.bytes + 2, "abcdefghijXXXX", 14); // only the first ten count
    EXPECT_EQ(CheckPasswordValueRule(prefixed), kPasswordNoDigit);

    // Encrypted bytes would often pass the class tests by chance; they are not judged.
    for (uint8_t tag : {TV_PASSWORD_ENC16, TV_PASSWORD_ENC32, TV_PASSWORD_ENC32_ALT}) {
        PasswordValue encrypted{};
        encrypted.bytes[0] = tag;
        std::memcpy(encrypted.bytes + 1, "Qz9!kLm#7pX@2wR$", 16);
        EXPECT_EQ(CheckPasswordValueRule(encrypted), kPasswordNotJudgeable) << int(tag);
    }
    EXPECT_EQ(CheckPasswordValueRule(PasswordValue{}), kPasswordTooShort);
}

TEST(WebAddress, OnlyHttpAndHttpsWithAHostAndNothingThatBreaksTheQuotes) {
    for (const char* good :
         {"http://ca.example/cps.html", "HTTPS://ca.example/", "https://ca.example:8443/a?b=c"})
        EXPECT_TRUE(IsOpenableWebAddress(good)) << good;
    for (const char* bad : {"", "file:///C:/Windows/system32/calc.exe", "C:\\Windows\\notepad.exe",
                            "ftp://ca.example/", "javascript:alert(1)", "http://", "http:///path",
                            "http://ca.example/\" -new \"x", "https://ca.example/a b", "http://ca.example/\t",
                            "httpx://ca.example/", "\\\\server\\share\\run.exe", "http://호스트.example/"})
        EXPECT_FALSE(IsOpenableWebAddress(bad)) << bad;
    EXPECT_FALSE(IsOpenableWebAddress(nullptr));
}

TEST(WebAddress, OlderSystemsPassTheAddressAsOneQuotedArgument) {
    const std::string exe = "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\"";
    EXPECT_EQ(BrowserCommandLine(exe + " %1", "http://ca.example/a"), exe + " \"http://ca.example/a\"");
    // the registration's own quote around %1 does not double up
    EXPECT_EQ(BrowserCommandLine(exe + " \"%1\"", "http://ca.example/a"), exe + " \"http://ca.example/a\"");
    EXPECT_EQ(BrowserCommandLine(exe + " -nohome %1", "https://ca.example/"),
              exe + " -nohome \"https://ca.example/\"");
    EXPECT_EQ(BrowserCommandLine(exe, "http://ca.example/"), "");             // no %1: nothing starts
    EXPECT_EQ(BrowserCommandLine(exe + " %1", "http://a.example/\" -x"), ""); // would add an argument
    EXPECT_EQ(BrowserCommandLine(exe + " %1", "file:///C:/x.exe"), "");
}

struct ProgressCase {
    int changed;
    int lengths[3];
    int focus;
    bool ok;
};

TEST(ApprovalNumber, FullPartsHandTheFocusOnAndTwelveCharactersEnableOk) {
    const ProgressCase cases[] = {
        {0, {3, 0, 0}, -1, false},
        {0, {4, 0, 0}, 1, false},
        {0, {4, 4, 0}, 2, false}, // straight on through a full second part
        {0, {4, 4, 4}, kApprovalFocusOk, true},
        {1, {0, 4, 0}, 2, false},
        {1, {0, 3, 4}, -1, false},
        {2, {4, 4, 3}, -1, false}, // one deleted: OK goes off again
        {2, {4, 4, 4}, kApprovalFocusOk, true},
        {2, {2, 4, 4}, -1, false}, // the third full but only ten in all
    };
    for (const ProgressCase& c : cases) {
        const ApprovalProgress p = ApprovalNumberProgress(c.changed, c.lengths);
        EXPECT_EQ(p.focus, c.focus) << c.changed << ":" << c.lengths[0] << c.lengths[1] << c.lengths[2];
        EXPECT_EQ(p.okEnabled, c.ok) << c.changed << ":" << c.lengths[0] << c.lengths[1] << c.lengths[2];
    }
}

TEST(ViewerText, RowDetailsAreFormattedByRow) {
    EXPECT_EQ(FormatRowDetail(kRowSubject, "cn=a,ou=b,c=KR", ""), "cn=a\r\nou=b\r\nc=KR");
    const std::string hex(44, 'a');
    const std::string grouped = FormatRowDetail(kRowPublicKey, hex, "");
    EXPECT_EQ(grouped.substr(0, 10), "aaaa aaaa ");
    EXPECT_EQ(grouped.find("\r\n"), 50u); // after the tenth group
    EXPECT_EQ(grouped.substr(grouped.size() - 5), "aaaa ");
    EXPECT_EQ(FormatRowDetail(kRowOcsp, "", ""), "- none\r\n");
    EXPECT_EQ(FormatRowDetail(kRowOcsp, "http://o.example", ""),
              "$ OCSP Server\r\n\r\n- URL information\r\nhttp://o.example");
    EXPECT_EQ(FormatRowDetail(kRowSavedTo, "표준화 이후", "E:\\NPKI"),
              "표준화 이후\r\n\r\n[Position:] E:\\NPKI");
    EXPECT_EQ(FormatRowDetail(kRowSavedTo, "검색됨", ""), "검색됨");
}

TEST(ViewerText, SerialRowTakesTheLongSerialWhenTheShortOneDoesNotFit) {
    CertificateInfo info{};
    std::memcpy(info.serial, "extended", 8);
    std::strcpy(info.longSerial, "123456789012345678901234567890");
    EXPECT_EQ(ViewerRowValue(kRowSerial, info, 0), "123456789012345678901234567890");
    std::memcpy(info.serial, "0123456789", 10); // fills the field without a terminator
    EXPECT_EQ(ViewerRowValue(kRowSerial, info, 0), "0123456789");
}

TEST(ViewerText, FingerprintBreaksEveryTwentyFourBytes) {
    uint8_t digest[32];
    for (int i = 0; i < 32; ++i) digest[i] = static_cast<uint8_t>(i);
    const std::string text = RootFingerprintText("Root CA", digest, sizeof(digest), true);
    EXPECT_EQ(text.substr(0, std::strlen("☞ Root CA [SHA 256]\r\n   0001 0203 ")),
              "☞ Root CA [SHA 256]\r\n   0001 0203 ");
    EXPECT_NE(text.find("1617\r\n   1819"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    EXPECT_EQ(RootFingerprintText("R", digest, 2, false), "☞ R [SHA 1]\r\n\r\n   0001 \r\n\r\n");
    EXPECT_EQ(CommonNameOf("ou=x,CN=Root CA 1,o=y"), "Root CA 1");
    EXPECT_EQ(CommonNameOf(("cn=" + std::string(80, 'n')).c_str()).size(), 63u);
}

TEST(ViewerText, ValidationReportNamesTheCodeWhenInvalid) {
    CertificateInfo info{};
    std::strcpy(info.issuerDn, "cn=CA,o=Kestrelia,c=KR");
    std::strcpy(info.subjectDn, "cn=User,o=Kestrelia,c=KR");
    ScopedValue<int> english(Settings.language, 1);
    const std::string bad = ValidationReport(info, {false, 2001, "expired"});
    EXPECT_NE(bad.find("$ Validation Result : Validation process is failed !\r\n\r\n$ error code : 2001"),
              std::string::npos);
    EXPECT_NE(bad.find("[*] please Check Computer(PC) Time."), std::string::npos);
    const std::string good = ValidationReport(info, {true, 0, nullptr});
    EXPECT_NE(good.find("$ error code : none"), std::string::npos);
    EXPECT_EQ(good.find("[*]"), std::string::npos);
}

} // namespace
} // namespace tarvo
