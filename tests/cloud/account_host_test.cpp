// The account dialogs as a host and the cloud client meet them: the
// signed-in user export, and a sign-up that the client runs through the
// procedures the library registered.
#include "foundation/registry.h"
#include "resources/cloud_account_ids.h"
#include "tarvoif.h"
#include "tests/standins/cloud_standin.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>

namespace tarvo::test {
namespace {

using ConfirmFn = int(__cdecl*)(int);
using ErrorFn = int(__cdecl*)();
using ConfigFn = int(__cdecl*)(const char*, const char*, const char*, const char*, const char*, const char*,
                               const char*, const char*, const char*, const char*, const char*, const char*,
                               const char*, const char*, uint32_t, uint32_t);

std::wstring Connected(const CloudStandin& cloud) {
    wchar_t id[64] = {};
    return cloud.ConnectedUser(id, 64) == 1 ? id : L"";
}

class AccountHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No wait box between the steps: the host would hide it, this test cannot.
        ASSERT_EQ(WriteConfigDword("STATUS_BAR_ON", 0), ERROR_SUCCESS);
        ASSERT_TRUE(library.loaded());
        confirm = library.Get<ConfirmFn>("tv_if_Connected_CloudUser_Confirm");
        lastError = library.Get<ErrorFn>("tv_if_GetLastErrorCode");
        auto configure = library.Get<ConfigFn>("tv_if_Set_CloudConfig");
        ASSERT_TRUE(confirm && lastError && configure);
        ASSERT_EQ(configure("https://cloud.example", "", "", "", "", "", "", "", "", "", "tarvo", "app",
                            "key", "1.0", 0, 3000),
                  0);
        // The store outlives a test; each starts with an empty one.
        ASSERT_TRUE(cloud.Load());
        cloud.Reset();
        // The first call makes the client ready; nobody is signed in yet.
        EXPECT_EQ(confirm(1), -1);
        EXPECT_EQ(lastError(), 30001);
    }

    LoadedLibrary library;
    CloudStandin cloud;
    ConfirmFn confirm = nullptr;
    ErrorFn lastError = nullptr;
};

TEST_F(AccountHostTest, SignedInUserIsShownAndSignsOutOnlyFromTheButton) {
    ASSERT_EQ(cloud.SeedUser(L"user0001", L"홍*동", L"010****5678", L"19900101", 1), 0);
    EXPECT_EQ(confirm(1), 0);
    int result = DialogDriver::Run([&] { return confirm(0); },
                                   [&](DialogDriver& d) {
                                       HWND w = d.WaitForDialog("");
                                       EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UV_NAME), "홍*동");
                                       EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UV_PHONE), "010****5678");
                                       d.Press("Escape");
                                       d.WaitGone(w);
                                   });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Connected(cloud), L"user0001");
    result = DialogDriver::Run([&] { return confirm(0); },
                               [&](DialogDriver& d) {
                                   HWND w = d.WaitForDialog("");
                                   d.Click(w, IDC_CA_UV_DISCONNECT);
                                   d.WaitGone(w);
                               });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Connected(cloud), L"");
    EXPECT_EQ(confirm(1), -1);
    EXPECT_EQ(lastError(), 30001);
    // Mode 2 signs out without asking.
    EXPECT_EQ(confirm(2), 1);
}

// The process's one client object, as the library made it ready.
ICCWClient* ClientOf(const CloudStandin& cloud) {
    auto getClient = ProcAt<TvCcwGetClient>(cloud.module, TV_CCW_ENTRY_NAME);
    ICCWClient* client = nullptr;
    if (getClient) getClient(&client);
    return client;
}

void AgreeToTerms(DialogDriver& d, const char* firstText = nullptr) {
    HWND terms = d.WaitForDialog("클라우드 이용약관");
    if (firstText) {
        EXPECT_EQ(DialogDriver::Text(terms, IDC_CA_TERMS_TEXT1), firstText);
    }
    for (int box : {IDC_CA_TERMS_AGREE1, IDC_CA_TERMS_AGREE2, IDC_CA_TERMS_AGREE3}) d.Click(terms, box);
    d.Click(terms, IDC_CA_TERMS_OK);
    d.WaitGone(terms);
}

// The client runs terms, user data and the phone proof; the user switches
// from SMS to ARS on the way.
TEST_F(AccountHostTest, SignUpRunsTheRegisteredDialogs) {
    ICCWClient* client = ClientOf(cloud);
    ASSERT_TRUE(client);
    cloud.SetTerms(L"first terms", L"second terms", L"third terms");
    cloud.SetAuthCode(42);
    EntityList* list = nullptr;
    const INT_PTR listed = DialogDriver::Run(
        [&] { return static_cast<INT_PTR>(client->vtbl->getCertificateListInfo(client, &list)); },
        [&](DialogDriver& d) {
            AgreeToTerms(d, "first terms");
            HWND data = d.WaitForDialog("");
            d.Type(data, IDC_CA_UI_NAME, "김하늘");
            d.Type(data, IDC_CA_UI_MOBILE, "01099998888");
            d.Type(data, IDC_CA_UI_BIRTH, "19850505");
            d.Click(data, IDC_CA_UI_OK);
            d.WaitGone(data);
            HWND sms = d.WaitForDialog("");
            EXPECT_EQ(DialogDriver::Text(sms, IDC_CA_MO_DIGIT1) + DialogDriver::Text(sms, IDC_CA_MO_DIGIT2),
                      "42");
            d.Click(sms, IDC_CA_MO_SWITCH);
            d.WaitGone(sms);
            HWND ars = d.WaitForDialog("");
            EXPECT_FALSE(DialogDriver::Text(ars, IDC_CA_HL_CALL_NUMBER).empty());
            d.WaitGone(ars, 10000); // the client reports the proof within a few polls
        });
    EXPECT_EQ(listed, 1);
    if (list) client->vtbl->ReleaseEntity(client, list);
    EXPECT_EQ(cloud.Counter("Dialog.Agreement"), 1);
    EXPECT_EQ(cloud.Counter("Dialog.UserInfo"), 1);
    EXPECT_EQ(cloud.Counter("Dialog.Mo"), 1);
    EXPECT_EQ(cloud.Counter("Dialog.HomeLandArs"), 1);
    EXPECT_EQ(cloud.Counter("SignIn"), 1);
    wchar_t request[256] = {};
    cloud.LastRequest(request, 256);
    // The switch made the client ask again, by ARS, with the same data.
    EXPECT_EQ(std::wstring(request), L"ars|김하늘||01099998888|19850505|0");
    EXPECT_FALSE(Connected(cloud).empty());
}

// A phone abroad: the country comes from the client's own list, and the
// proof is the ARS call from abroad.
TEST_F(AccountHostTest, SignUpWithAPhoneAbroad) {
    auto abroadOn = library.Get<int(__cdecl*)(uint32_t)>("tv_if_Cloud_AbroadPhoneAuthenticationOnOff");
    ASSERT_TRUE(abroadOn);
    abroadOn(1);
    ICCWClient* client = ClientOf(cloud);
    ASSERT_TRUE(client);
    cloud.SetCountries(L"미국=1;일본=81");
    cloud.SetArsNumber(L"2-3456-7890");
    EntityList* list = nullptr;
    const INT_PTR listed = DialogDriver::Run(
        [&] { return static_cast<INT_PTR>(client->vtbl->getCertificateListInfo(client, &list)); },
        [&](DialogDriver& d) {
            AgreeToTerms(d);
            HWND data = d.WaitForDialog("");
            d.Click(data, IDC_CA_UI_ABROAD);
            HWND abroad = d.WaitForDialog("");
            d.Type(abroad, IDC_CA_UA_NAME, "김하늘");
            d.Type(abroad, IDC_CA_UA_MOBILE, "5551234");
            d.Type(abroad, IDC_CA_UA_BIRTH, "19850505");
            d.Click(abroad, IDC_CA_UA_COUNTRY_BUTTON);
            HWND countries = d.WaitForDialog("");
            EXPECT_EQ(::SendDlgItemMessageA(countries, IDC_CA_NC_LIST, LVM_GETITEMCOUNT, 0, 0), 2);
            // The second country, chosen with the keyboard.
            d.Key(::GetDlgItem(countries, IDC_CA_NC_LIST), VK_DOWN);
            d.Press("Return");
            d.WaitGone(countries);
            EXPECT_EQ(DialogDriver::Text(abroad, IDC_CA_UA_COUNTRY), "81");
            d.Click(abroad, IDC_CA_UA_OK);
            d.WaitGone(data);
            HWND ars = d.WaitForDialog("");
            EXPECT_EQ(DialogDriver::Text(ars, IDC_CA_AB_CALL_NUMBER), "+82-2-3456-7890");
            d.WaitGone(ars, 10000);
        });
    EXPECT_EQ(listed, 1);
    if (list) client->vtbl->ReleaseEntity(client, list);
    EXPECT_EQ(cloud.Counter("Dialog.AbroadArs"), 1);
    EXPECT_EQ(cloud.Counter("SignIn"), 1);
    wchar_t request[256] = {};
    cloud.LastRequest(request, 256);
    EXPECT_EQ(std::wstring(request), L"abroad|김하늘|81|5551234|19850505|0");
}

} // namespace
} // namespace tarvo::test
