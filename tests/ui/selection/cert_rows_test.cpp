// The row model without a window: names, the parenthesis test, grades, and
// the filters and order the engine's list goes through.
#include "foundation/language.h"
#include "foundation/records.h"
#include "foundation/settings.h"
#include "media/upcalls.h"
#include "tests/ui/selection/fake_engine.h"
#include "ui/selection/cert_rows.h"

#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using Strings = std::vector<std::string>;

TEST(RowNames, UserAndIssuerFromDn) {
    struct Case {
        const char* dn;
        const char* user;
        const char* issuer;
    } cases[] = {
        {"cn=Kim()001,ou=personal,o=Kestrelia,c=KR", "Kim()001", "Kestrelia"},
        {"CN=Lee,O=Bank,C=KR", "Lee", "Bank"},
        {"ou=Unit,cn=Park,c=KR", "Park", "unknown"}, // the unit lies before the name
        {"ou=OnlyUnit,c=KR", "OnlyUnit", "unknown"},
        {"c=KR", "", "unknown"},
        {"cn=", "", "unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserNameOf(c.dn), c.user) << c.dn;
        EXPECT_EQ(IssuerNameOf(c.dn), c.issuer) << c.dn;
    }
}

TEST(RowNames, FilterInParentheses) {
    EXPECT_TRUE(IsFilterInParentheses("cn=kim(8001011)001,ou=personal,o=x,c=kr", "8001011"));
    EXPECT_TRUE(IsFilterInParentheses("cn=kim(8001011)001,o=x,c=kr", "8001011"));
    EXPECT_FALSE(IsFilterInParentheses("cn=kim(8001011,ou=personal", "8001011")); // never closed
    EXPECT_FALSE(IsFilterInParentheses("cn=kim,ou=u(8001011),o=x", "8001011"));   // past the unit
    EXPECT_FALSE(IsFilterInParentheses("cn=kim 8001011,o=x", "8001011"));
}

TEST(RowNames, PolicyGradesInBothLanguages) {
    struct Case {
        const char* policy;
        const char* english;
        const char* korean;
    } cases[] = {
        {"200004.5.1.1.5", "Public(PRSN)", "범용(개인)"},
        {"200004.5.1.1.9.4", "Stock(PRSNF)", "증권(개인F)"},
        {"200004.5.1.1.9", "Stock(PRSN)", "증권(개인)"},
        {"200004.5.1.1.7,", "Public(CORP)", "범용(법인)"}, // a trailing comma is passed over
        {"9.9.9", "Private(OTHR)", "전용(일반)"},
        {"", "Private(UNKN)", "전용(미상)"},
    };
    for (const Case& c : cases) {
        SetCurrentLanguage(1);
        EXPECT_STREQ(GetPolicyGradeName(c.policy), c.english) << c.policy;
        SetCurrentLanguage(0);
        EXPECT_STREQ(GetPolicyGradeName(c.policy), c.korean) << c.policy;
    }
}

TEST(RowNames, TenCharacterSerialIsReadBounded) {
    CertSetNode node = {};
    std::memcpy(node.serial, "1234567890", 10);
    std::memcpy(node.expiry, "2030", 4); // what follows the field in memory
    EXPECT_EQ(NodeSerial(node), "1234567890");
}

class RowFilters : public ::testing::Test {
protected:
    void SetUp() override { engine.operationWord = kOpSelectOrMatch; }
    Strings Apply(void (CertRows::*step)()) {
        rows.Adopt(&engine);
        (rows.*step)();
        return engine.Dns();
    }
    FakeEngine engine;
    CertRows rows;
};

TEST_F(RowFilters, DuplicatesKeepTheGreaterSerialAndOnePerMedium) {
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=a,o=x", nullptr, "1234");
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=a,o=x", "cn=a,o=x 2", "12345");
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=b,o=x", nullptr, "77");
    engine.AddNode(TV_MEDIUM_HARDDISK + 0, "CN=B,O=X", "b again", "77");
    engine.AddNode(TV_MEDIUM_REMOVABLE + 'E', "cn=b,o=x", "b on E", "77");
    engine.AddNode(TV_MEDIUM_HARDDISK, nullptr, "nameless", "1");
    EXPECT_EQ(Apply(&CertRows::RemoveDuplicates), (Strings{"cn=a,o=x", "cn=b,o=x", "cn=b,o=x"}));
    // The five-digit serial took the first one's place.
    EXPECT_STREQ(engine.list->location, "cn=a,o=x 2");
    EXPECT_EQ(engine.list->next->next->medium, TV_MEDIUM_REMOVABLE + 'E');
    EXPECT_EQ(rows.count(), 3);
    EXPECT_EQ(rows.classCount(kClassHardDisk), 2);
    EXPECT_EQ(rows.classCount(kClassRemovable), 1);
}

TEST_F(RowFilters, SortPutsOwnAuthorityFirstThenDnDescending) {
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=zeta,o=other", nullptr, "", 2);
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=alpha,o=x");
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=Beta,o=x");
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=gamma,o=other", nullptr, "", 4);
    EXPECT_EQ(Apply(&CertRows::SortCertSets),
              (Strings{"cn=Beta,o=x", "cn=alpha,o=x", "cn=zeta,o=other", "cn=gamma,o=other"}));
    // The rows followed their nodes.
    EXPECT_EQ(rows.row(0)->user, "Beta");
    EXPECT_EQ(rows.row(3)->issuer, "other");
}

TEST_F(RowFilters, SortLeavesAPositionOnceASmartCardStandsThere) {
    engine.AddNode(TV_MEDIUM_SMARTCARD, "cn=a,o=x");
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=c,o=x");
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=b,o=x");
    EXPECT_EQ(Apply(&CertRows::SortCertSets), (Strings{"cn=a,o=x", "cn=c,o=x", "cn=b,o=x"}));
}

TEST_F(RowFilters, SubjectRulesAndTheHostsFilter) {
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=kim(8001011)01,ou=personal,o=Kestrelia,c=KR");
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=kim(8001011)02,ou=corp,o=Kestrelia,c=KR");
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=lee(9001011)03,ou=corp,o=Kestrelia,c=KR");
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=kim(8001011)04,o=Other,c=KR");
    std::strcpy(engine.work->sign.operationText, "8001011");
    engine.operationWord = kOpSelectOrMatch | kOpOwnCaOnly | kOpDropSpecialUnits;
    EXPECT_EQ(Apply(&CertRows::FilterBySubject), (Strings{"cn=kim(8001011)02,ou=corp,o=Kestrelia,c=KR"}));

    engine.FreeList();
    engine.AddNode(TV_MEDIUM_HARDDISK, "CN=Kim,ou=x,o=y");
    std::strcpy(engine.work->sign.operationText, "cn=kim");
    engine.operationWord = kOpOnlySpecialUnits;
    EXPECT_EQ(Apply(&CertRows::FilterBySubject), Strings{});
}

TEST_F(RowFilters, SuffixPolicyAndExpiry) {
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=a,ou=personal,o=Kestrelia,c=KR");
    engine.AddNode(TV_MEDIUM_HARDDISK, "cn=b,o=Other,c=KR");
    rows.Adopt(&engine);
    rows.FilterBySubjectSuffix("O=KESTRELIA,C=KR");
    EXPECT_EQ(engine.Dns(), (Strings{"cn=a,ou=personal,o=Kestrelia,c=KR"}));

    engine.FreeList();
    std::strcpy(engine.AddNode(TV_MEDIUM_HARDDISK, "cn=p")->policy, "200004.5.1.1.5");
    std::strcpy(engine.AddNode(TV_MEDIUM_HARDDISK, "cn=q")->policy, "200004.5.1.1.7");
    rows.Adopt(&engine);
    rows.FilterByPolicy("1.2.410.200004.5.1.1.5;");
    EXPECT_EQ(engine.Dns(), (Strings{"cn=p"}));

    engine.FreeList();
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    char today[11];
    std::snprintf(today, sizeof(today), "%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
    std::strcpy(engine.AddNode(TV_MEDIUM_HARDDISK, "cn=today")->expiry, today);
    std::strcpy(engine.AddNode(TV_MEDIUM_HARDDISK, "cn=old")->expiry, "2001-01-01");
    rows.Adopt(&engine);
    rows.FilterExpired();
    EXPECT_EQ(engine.Dns(), (Strings{"cn=today"})); // the last day counts in full
}

TEST_F(RowFilters, CountersDoNotWrapAt256) {
    for (int i = 0; i < 300; ++i) engine.AddNode(TV_MEDIUM_HARDDISK, ("cn=" + std::to_string(i)).c_str());
    rows.Adopt(&engine);
    EXPECT_EQ(rows.classCount(kClassHardDisk), 300);
    rows.RemoveRow(0);
    EXPECT_EQ(rows.classCount(kClassHardDisk), 299);
    EXPECT_EQ(rows.RowsOfMedium(TV_MEDIUM_HARDDISK).size(), 299u);
}

// Rows read through the engine from real sets of the stand-in's CA.
class LoadedRows : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(IssueSet(first_, "REF-R1", "cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR"), 1);
        ASSERT_EQ(IssueSet(second_, "REF-R2", "cn=김철수()0002,ou=personal,o=Kestrelia,c=KR"), 1);
    }
    static inline SD_API_CONTEXT_NEW first_, second_;
    FakeEngine engine;
    CertRows rows;
};

TEST_F(LoadedRows, ReadsEachSetOnceAndFillsItsNode) {
    engine.operationWord = kOpSelectOrMatch;
    engine.Store(TV_MEDIUM_HARDDISK, first_);
    engine.Store(TV_MEDIUM_REMOVABLE + 'E', second_);
    engine.AddNode(TV_MEDIUM_HARDDISK, nullptr, "no such set");
    rows.Load(&engine, nullptr);
    ASSERT_EQ(rows.count(), 2);
    EXPECT_EQ(engine.reads, 3);
    EXPECT_EQ(engine.Dns(), (Strings{first_.sign.subjectDn, second_.sign.subjectDn}));
    const CertRow& r = *rows.row(0);
    EXPECT_EQ(r.user, "홍길동()0001");
    EXPECT_EQ(r.issuer, "Kestrelia");
    EXPECT_EQ(std::string(r.node->expiry).size(), 10u);
    EXPECT_FALSE(NodeSerial(*r.node).empty());
    EXPECT_STREQ(r.context->sign.subjectDn, first_.sign.subjectDn);
    // A second request for the context reads nothing more.
    EXPECT_NE(rows.CreateCacheContext(0), nullptr);
    EXPECT_EQ(engine.reads, 3);
}

TEST_F(LoadedRows, NamelessTokenSetsNeedOneLogin) {
    engine.AddNode(TV_MEDIUM_PKCS11, nullptr, "token object 1");
    engine.AddNode(TV_MEDIUM_PKCS11, nullptr, "token object 2");
    engine.loginResult = -1;
    rows.Load(&engine, nullptr);
    EXPECT_EQ(engine.logins, 1);
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(engine.routes.front(), SetReadRoute::kToken);
}

TEST_F(LoadedRows, SmartCardRowWithoutPinIsDropped) {
    static int asked;
    asked = 0;
    MediaUpcalls cancelled = Upcalls<MediaUpcalls>();
    cancelled.askMediaPin = [](HWND, int, CAnsiString&) { return ++asked, kPromptCancelled; };
    ReplacedUpcalls<MediaUpcalls> prompt(cancelled);
    engine.Store(TV_MEDIUM_SMARTCARD, first_);
    rows.Load(&engine, nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(engine.reads, 0);
}

} // namespace
} // namespace tarvo::test
