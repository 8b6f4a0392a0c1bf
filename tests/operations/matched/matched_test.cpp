// The selection by subject DN as a host calls it: the filter and the suffix
// narrow the list, a lone match is taken without the window, the window is
// one window across a rescan, and nothing matched widens once and fails.
#include "resources/selection_ids.h"
#include "tests/support/host_set.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host_suite.h"

#include "tarvoif.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace tarvo::test {
namespace {

constexpr char kFirstDn[] = "cn=홍길동()M001,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kSecondDn[] = "cn=김철수()M002,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kTitle[] = "인증서 선택";

int RowCount(HWND window) {
    return static_cast<int>(ListView_GetItemCount(::GetDlgItem(window, IDC_SEL_LIST)));
}

class Matched : public HostSuite {
protected:
    static void SetUpTestSuite() {
        HostSuite::SetUpTestSuite();
        static SD_API_CONTEXT_NEW first{}, second{};
        ASSERT_EQ(IssueSet(first, "REF-M001", kFirstDn), 1);
        ASSERT_EQ(IssueSet(second, "REF-M002", kSecondDn), 1);
    }

    // A call that must not show any window.
    static int Quietly(const std::function<int()>& call) {
        return static_cast<int>(
            DialogDriver::Run([&] { return call(); }, [](DialogDriver& d) { d.Pause(300); }));
    }

    static int Matched_(const char* name, CertKeySetBlock& block, const char* filter, const char* suffix) {
        return Export<decltype(&tv_if_SelectMatchedContext)>(name)(&block, filter, suffix);
    }
};

TEST_F(Matched, ALoneMatchIsTakenWithoutTheWindow) {
    struct Case {
        const char* name;
        const char *filter, *suffix;
        const char* dn; // expected; null: either set
    } cases[] = {
        {"tv_if_SelectMatchedContext", "cn=홍길동()M001", nullptr, kFirstDn},
        {"tv_if_SelectMatchedContext", nullptr, "M002,ou=personal4IB,o=Kestrelia,c=KR", kSecondDn},
        {"tv_if_SelectFirstMatchedContext", nullptr, nullptr, nullptr},
        {"tv_if_SelectFirstMatchedContext", "CN=김철수", nullptr, kSecondDn},
    };
    for (const Case& c : cases) {
        CertKeySetBlock block{};
        ASSERT_EQ(Quietly([&] { return Matched_(c.name, block, c.filter, c.suffix); }), 0)
            << c.name << " " << (c.filter ? c.filter : "-") << " " << LastCode();
        if (c.dn) {
            EXPECT_STREQ(block.subjectDn, c.dn) << c.name;
        } else {
            EXPECT_TRUE(!std::strcmp(block.subjectDn, kFirstDn) || !std::strcmp(block.subjectDn, kSecondDn));
        }
        EXPECT_EQ(block.medium, TV_MEDIUM_HARDDISK);
        EXPECT_GT(block.certificateLength, 0u);
        EXPECT_GT(block.privateKeyLength, 0u);
    }
}

TEST_F(Matched, NothingMatchedFailsWithMinus2500AndLeavesTheBlock) {
    CertKeySetBlock block{};
    std::strcpy(block.referenceNumber, "kept");
    EXPECT_EQ(Quietly([&] { return Matched_("tv_if_SelectMatchedContext", block, "cn=nobody", nullptr); }),
              -2500);
    EXPECT_EQ(LastCode(), 2500);
    EXPECT_STREQ(block.referenceNumber, "kept");
    EXPECT_EQ(block.certificateLength, 0u);
    EXPECT_EQ(
        Quietly([&] { return Matched_("tv_if_SelectMatchedContext", block, nullptr, ",o=Other,c=KR"); }),
        -2500);
}

TEST_F(Matched, NullArgumentsAreRefused) {
    EXPECT_EQ(HOST_EXPORT(tv_if_SelectMatchedContext)(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(LastCode(), 3);
    EXPECT_EQ(HOST_EXPORT(tv_if_SelectFirstMatchedContext)(nullptr, "cn=a", nullptr), -1);
    EXPECT_EQ(HOST_EXPORT(tv_if_SelectMatchedContextExt)(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(LastCode(), 3);
}

// Two matches: the window lists both; a rescan brings the same window back
// with the same rows, and cancelling ends it.
TEST_F(Matched, TheWindowSurvivesARescanAndACancelIsMinus2501) {
    CertKeySetBlock block{};
    const INT_PTR rc = DialogDriver::Run(
        [&] { return Matched_("tv_if_SelectMatchedContext", block, nullptr, ",o=Kestrelia,c=KR"); },
        [&](DialogDriver& d) {
            HWND w = d.WaitForDialog(kTitle);
            EXPECT_EQ(RowCount(w), 2);
            d.Click(w, IDC_SEL_RESCAN);
            d.WaitGone(w);
            HWND again = d.WaitForDialog(kTitle);
            EXPECT_EQ(RowCount(again), 2);
            d.Screenshot(again, "matched_after_rescan");
            d.Click(again, IDCANCEL);
        });
    EXPECT_EQ(rc, -2501);
    EXPECT_EQ(LastCode(), 2501);
    EXPECT_EQ(block.certificateLength, 0u);
}

// The context's own flag asks the password in the window even for one match;
// the proved password comes back with the set.
TEST_F(Matched, APasswordAskedInTheWindowIsProvedAndKept) {
    auto context = NewHostSet();
    context->sign.askPasswordInDialog = 1;
    const INT_PTR rc = DialogDriver::Run(
        [&] { return HOST_EXPORT(tv_if_SelectMatchedContextExt)(context.get(), "cn=홍길동", nullptr); },
        [&](DialogDriver& d) {
            HWND w = d.WaitForDialog(kTitle);
            EXPECT_EQ(RowCount(w), 1);
            ListView_SetItemState(::GetDlgItem(w, IDC_SEL_LIST), 0, LVIS_SELECTED | LVIS_FOCUSED,
                                  LVIS_SELECTED | LVIS_FOCUSED);
            d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
            d.Click(w, IDOK);
        });
    ASSERT_EQ(rc, 0) << LastCode();
    EXPECT_STREQ(context->sign.subjectDn, kFirstDn);
    EXPECT_STREQ(reinterpret_cast<const char*>(context->sign.password.bytes), kSetPassword);
    EXPECT_STREQ(context->sign.operationText, "cn=홍길동") << "the filter stays in the host's context";
}

} // namespace
} // namespace tarvo::test
