// What the host's option bits of the cloud selection decide, and the order
// of the cloud list, against the client stand-in with three stored sets.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "cloud/client/cloud_client.h"
#include "cloud/selection/cloud_selection.h"
#include "foundation/error_report.h"
#include "foundation/registry.h"
#include "foundation/settings.h"
#include "resources/cloud_account_ids.h"
#include "resources/cloud_dialogs_ids.h"
#include "resources/cloud_selection_ids.h"
#include "tarvoif.h"
#include "tests/standins/cloud_standin.h"
#include "tests/standins/core_fixture.h"
#include "tests/cloud/scenario_steps.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/real_input.h"

namespace tarvo::test {
namespace {

constexpr wchar_t kUser[] = L"user-opt";
constexpr char kPin[] = "135792";
const char* const kDns[] = {
    "cn=가나다()O001,ou=personal4IB,o=Kestrelia,c=KR",
    "cn=라마바()O002,ou=personal4IB,o=Kestrelia,c=KR",
    "cn=사아자()O003,ou=personal4IB,o=Kestrelia,c=KR",
};

void SetConfig(const char* name, const char* text, DWORD value, bool isText) {
    ASSERT_EQ(isText ? WriteConfigText(name, text) : WriteConfigDword(name, value), ERROR_SUCCESS);
}

std::string RowText(HWND list, int row, int column) {
    char text[1024] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ::SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

class CloudSelectionOptions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        SetConfig("STATUS_BAR_ON", nullptr, 0, false);
        ASSERT_EQ(cloud::MakeCloudClientReady(), 0) << LastErrorCode;
        ASSERT_TRUE(standin_.Load());
        standin_.Reset();
        ASSERT_EQ(standin_.SeedUser(kUser, L"옵션", L"01055556666", L"19900101", 1), 0);
        for (int i = 0; i < 3; ++i) {
            SD_API_CONTEXT_NEW set;
            const std::string reference = "REF-O00" + std::to_string(i + 1);
            ASSERT_EQ(IssueSet(set, reference.c_str(), kDns[i]), 1);
            CloudBlob cert{set.sign.certificate, set.sign.certificateLength};
            CloudBlob key{set.sign.privateKey, set.sign.privateKeyLength};
            wchar_t id[64] = {};
            ASSERT_EQ(standin_.SeedSet(kUser, &cert, &key, nullptr, nullptr, kSetPassword, kPin, id, 64), 0);
            ids_.push_back(id);
        }
    }
    void SetUp() override {
        // Every case starts signed in, with nothing locked and no recent DN.
        standin_.SeedUser(kUser, L"옵션", L"01055556666", L"19900101", 1);
        for (const std::wstring& id : ids_) standin_.SetCertFlag(id.c_str(), "locked", 0);
        SetConfig("RECENT_USED_CERTDN", "", 0, true);
    }

    static SD_API_CONTEXT_NEW Named(const char* text) {
        SD_API_CONTEXT_NEW context;
        std::memset(&context, 0, sizeof(context));
        std::strcpy(context.sign.operationText, text);
        return context;
    }
    static bool Connected() {
        wchar_t user[128] = {};
        return standin_.ConnectedUser(user, 128) > 0 && user[0];
    }

    static inline CloudStandin standin_;
    static inline std::vector<std::wstring> ids_;
};

TEST_F(CloudSelectionOptions, NoFallbackEndsWith2500WithoutAWindowAndMaySignOut) {
    using cloud::kSelectDisconnectOnEmpty;
    using cloud::kSelectListOnNoMatch;
    using cloud::kSelectNoFallback;
    struct Case {
        std::uint32_t options;
        bool staysConnected;
    } cases[] = {
        {kSelectNoFallback, true},
        {kSelectListOnNoMatch | kSelectNoFallback, true},
        {kSelectListOnNoMatch | kSelectNoFallback | kSelectDisconnectOnEmpty, false},
    };
    for (const Case& c : cases) {
        standin_.SeedUser(kUser, L"옵션", L"01055556666", L"19900101", 1);
        SD_API_CONTEXT_NEW context = Named("cn=nobody,ou=personal4IB,o=Kestrelia,c=KR");
        EXPECT_EQ(tv_if_CloudCertSetSelectExt(&context, c.options), -1) << c.options;
        EXPECT_EQ(LastErrorCode, 2500) << c.options;
        EXPECT_EQ(Connected(), c.staysConnected) << c.options;
        EXPECT_EQ(context.sign.medium, 0) << c.options;
    }
}

TEST_F(CloudSelectionOptions, ALockedCertificateLeftToTheCallerLeavesTheContextAsItWas) {
    ASSERT_EQ(standin_.SetCertFlag(ids_[1].c_str(), "locked", 1), 0);
    SD_API_CONTEXT_NEW context = Named(kDns[1]);
    context.sign.medium = TV_MEDIUM_HARDDISK;
    const SD_API_CONTEXT_NEW before = context;
    EXPECT_EQ(tv_if_CloudCertSetSelectExt(&context, cloud::kSelectLockToCaller), -1);
    EXPECT_EQ(LastErrorCode, 20012);
    EXPECT_EQ(std::memcmp(&context, &before, sizeof(context)), 0);
}

TEST_F(CloudSelectionOptions, TheRecentCertificateComesFirstAndTheOthersKeepTheStoresOrder) {
    SetConfig("RECENT_USED_CERTDN", kDns[2], 0, true);
    SD_API_CONTEXT_NEW context;
    std::memset(&context, 0, sizeof(context));
    std::vector<std::string> order;
    const INT_PTR result =
        DialogDriver::Run([&] { return tv_if_CloudCertSetSelectExt(&context, 0); },
                          [&](DialogDriver& d) {
                              HWND dialog = d.WaitForDialog("");
                              HWND list = ::GetDlgItem(dialog, IDC_CLOUD_LIST_VIEW);
                              ASSERT_TRUE(list) << DialogDriver::Describe(dialog);
                              const int rows = ListView_GetItemCount(list);
                              for (int row = 0; row < rows; ++row) order.push_back(RowText(list, row, 7));
                              // A row clicked is chosen; Escape leaves as Cancel does.
                              RECT box{};
                              box.left = LVIR_BOUNDS;
                              ::SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&box));
                              input::ClickInside(list, box);
                              d.Pause(100);
                              EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 1);
                              d.Key(list, VK_ESCAPE);
                          });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, 2501);
    EXPECT_EQ(order, (std::vector<std::string>{kDns[2], kDns[0], kDns[1]}));
}

TEST_F(CloudSelectionOptions, ThePolicyFilterDropsRowsWithoutAnAllowedPolicy) {
    // The stored sets carry no policy OID: a filter leaves none of them.
    struct Case {
        const char* filter;
        int rows;
    } cases[] = {{"", 3}, {"1.2.410.200004.5.1.1.5;", 0}};
    for (const Case& c : cases) {
        Settings.policyFilter.Assign(c.filter);
        SD_API_CONTEXT_NEW context;
        std::memset(&context, 0, sizeof(context));
        int rows = -1;
        DialogDriver::Run([&] { return tv_if_CloudCertSetSelectExt(&context, 0); },
                          [&](DialogDriver& d) {
                              HWND dialog = d.WaitForDialog("");
                              rows = ListView_GetItemCount(::GetDlgItem(dialog, IDC_CLOUD_LIST_VIEW));
                              d.Click(dialog, IDC_CLOUD_LIST_CANCEL);
                          });
        EXPECT_EQ(rows, c.rows) << c.filter;
    }
    Settings.policyFilter.Assign(nullptr);
}

TEST_F(CloudSelectionOptions, SwitchingTheUserSignsOutAndListsTheNextUsersStore) {
    SD_API_CONTEXT_NEW context;
    std::memset(&context, 0, sizeof(context));
    int nextRows = -1;
    const INT_PTR result = DialogDriver::Run(
        [&] { return tv_if_CloudCertSetSelectExt(&context, 0); },
        [&](DialogDriver& d) {
            HWND first = d.WaitForDialog("");
            ASSERT_TRUE(::GetDlgItem(first, IDC_CLOUD_LIST_VIEW)) << DialogDriver::Describe(first);
            d.Click(first, IDC_CLOUD_LIST_SWITCH_USER);
            Notice(d, "클라우드 연결을 끊습니다.");
            // The client signs the next user in.
            SignUp(d, "다른이", "01077778888", "19700707");
            HWND next = d.WaitForDialog("");
            ASSERT_TRUE(::GetDlgItem(next, IDC_CLOUD_LIST_VIEW)) << DialogDriver::Describe(next);
            nextRows = ListView_GetItemCount(::GetDlgItem(next, IDC_CLOUD_LIST_VIEW));
            EXPECT_NE(DialogDriver::Text(next, IDC_CLOUD_LIST_HEADER).find("다른이"), std::string::npos);
            d.Click(next, IDC_CLOUD_LIST_CANCEL);
        });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, 2501);
    EXPECT_EQ(nextRows, 0);
}

} // namespace
} // namespace tarvo::test
