// The preparation of an issue: what it takes from the context without
// asking, and the step each cancelled question reports.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "operations/lifecycle/issue_prep.h"
#include "operations/scan/engine_context.h"
#include "resources/lifecycle_ids.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace tarvo::test {
namespace {

// Runs PrepareCertIssue on an engine whose signing block IssueEngine fills, and looks at what the
// preparation leaves in that work copy. What the context already gives is taken without a
// question; what is missing or unfit is asked for, in the order terms, reference, storage,
// password. Success is 0 and a cancelled question gives its own negative step. The token test adds
// one more question, asked when the driver is not in the trusted list.
constexpr char kGoodPassword[] = "Tarvo#2026ok";

// The password goes into newPassword alone, and the storage into targetMedium alone. Filling
// password and medium from them is the preparation's work, which the tests then check. The texts
// are copied without a length check, so they must fit their fields.
std::unique_ptr<CertEngineContext> IssueEngine(const char* operationText, const char* reference,
                                               const char* code, std::uint8_t target, const char* password) {
    auto engine = std::make_unique<CertEngineContext>(nullptr, 1, 0);
    CertKeySetBlock& sign = engine->workCopy.sign;
    std::strcpy(sign.operationText, operationText);
    std::strcpy(sign.referenceNumber, reference);
    std::strcpy(sign.authorisationCode, code);
    sign.targetMedium = target;
    std::strcpy(reinterpret_cast<char*>(sign.newPassword.bytes), password);
    return engine;
}

TEST(IssuePreparation, EverythingGivenAsksNothingAndCutsTrailingBlanks) {
    // The word that skips the terms is in small letters here and in capitals in the other tests;
    // both work. The blanks behind the reference and the code are there to be cut.
    auto engine = IssueEngine("no_cps", "REF-0601   ", "A      ", TV_MEDIUM_HARDDISK, kGoodPassword);
    const int result = static_cast<int>(DialogDriver::Run(
        [&] { return PrepareCertIssue(nullptr, engine.get()); }, [](DialogDriver& d) { d.Pause(300); }));
    const CertKeySetBlock& sign = engine->workCopy.sign;
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(sign.referenceNumber, "REF-0601");
    EXPECT_STREQ(sign.authorisationCode, "A") << "the first character stays";
    // The word is used up by the preparation, so later steps find the field empty.
    EXPECT_EQ(sign.operationText[0], '\0');
    // Taken over from targetMedium; IssueEngine never sets this field.
    EXPECT_EQ(sign.medium, TV_MEDIUM_HARDDISK);
    EXPECT_EQ(std::memcmp(&sign.password, &sign.newPassword, sizeof sign.password), 0)
        << "the new password is the current one too";
}

TEST(IssuePreparation, EachCancelledQuestionGivesItsStep) {
    // Each row withholds or spoils one answer and gives the others, so the window that opens
    // belongs to that step. A password that is too weak is not refused outright: it leads to the
    // question for a new one, and cancelling that gives -5.
    struct {
        const char* what;
        const char* operationText;
        const char* reference;
        std::uint8_t target;
        const char* password;
        int expected;
    } cases[] = {
        {"terms", "", "REF-1", TV_MEDIUM_HARDDISK, kGoodPassword, -1},
        {"reference", "NO_CPS", "", TV_MEDIUM_HARDDISK, kGoodPassword, -2},
        {"storage", "NO_CPS", "REF-1", TV_MEDIUM_NONE, kGoodPassword, -3},
        {"new password", "NO_CPS", "REF-1", TV_MEDIUM_HARDDISK, "short", -5},
    };
    for (const auto& c : cases) {
        auto engine = IssueEngine(c.operationText, c.reference, "AUTH-1", c.target, c.password);
        LastErrorCode = 0;
        const int result =
            static_cast<int>(DialogDriver::Run([&] { return PrepareCertIssue(nullptr, engine.get()); },
                                               [&](DialogDriver& d) {
                                                   HWND w = d.WaitForDialog("");
                                                   // The terms are left only by disagreeing first.
                                                   if (::GetDlgItem(w, IDC_CPS_DISAGREE)) {
                                                       d.Click(w, IDC_CPS_DISAGREE);
                                                       d.Pause(100);
                                                   }
                                                   d.Click(w, IDCANCEL);
                                                   d.WaitGone(w);
                                                   d.Pause(200); // nothing follows a cancelled question
                                               }));
        EXPECT_EQ(result, c.expected) << c.what;
        // The code is the same for each row, so only the return value tells a caller which
        // question was cancelled.
        EXPECT_EQ(LastErrorCode, kErrCancelled) << c.what;
    }
}

// A token of a driver that is not in the trusted list may still take the
// certificate, without the token's trust information, when the user says
// so; refusing it is no error of the library's.
TEST(IssuePreparation, AnUntrustedTokenIsAskedAboutAndItsLoginTakesTheGivenPin) {
    constexpr char kDriver[] = "tvissue.dll";
    constexpr char kPin[] = "24681357";
    ASSERT_TRUE(ListTokenDriver(kDriver));
    // The token gets the same PIN that the engine carries as its new password. The login can
    // therefore go through without a PIN prompt, which the driver below would not answer.
    ASSERT_EQ(StandinCall<TokenCreateFn>("dev_TokenCreate")(kDriver, kPin, 0), 0);

    for (bool accept : {true, false}) {
        auto engine = IssueEngine("NO_CPS", "REF-1", "AUTH-1", TV_MEDIUM_PKCS11, kPin);
        std::strcpy(engine->workCopy.sign.driverModule, kDriver);
        // Neither 0 nor a code this test expects, so both a newly set error and a cleared one
        // would show.
        LastErrorCode = 1234;
        const int result =
            static_cast<int>(DialogDriver::Run([&] { return PrepareCertIssue(nullptr, engine.get()); },
                                               [&](DialogDriver& d) {
                                                   HWND box = d.WaitForMessageBox("인증제품인지");
                                                   d.Screenshot(box, "issue_untrusted_token");
                                                   d.Answer(box, accept ? IDOK : IDCANCEL);
                                               }));
        const CertKeySetBlock& sign = engine->workCopy.sign;
        // A refusal gives -1 just as cancelled terms do, but there the error code is kErrCancelled
        // and here it stays untouched. A caller needs both values to tell them apart.
        EXPECT_EQ(result, accept ? 0 : -1);
        EXPECT_EQ(LastErrorCode, 1234) << "a refusal is the user's, not a failure's";
        EXPECT_EQ(sign.trustedToken, 0);
        // Medium and password are filled in after a refusal too, so finding them set does not mean
        // that the preparation succeeded; only the result says so.
        EXPECT_EQ(sign.medium, TV_MEDIUM_PKCS11);
        EXPECT_EQ(std::memcmp(&sign.password, &sign.newPassword, sizeof sign.password), 0);
    }
}

} // namespace
} // namespace tarvo::test
