// The configuration and user exports as a host calls them: TarvoIF.dll
// loaded, the stand-in client behind it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "tarvoif.h"
#include "tests/standins/cloud_standin.h"
#include "tests/support/host.h"

namespace tarvo::test {
namespace {

using SetConfigFn = int(__cdecl*)(const char*, const char*, const char*, const char*, const char*,
                                  const char*, const char*, const char*, const char*, const char*,
                                  const char*, const char*, const char*, const char*, uint32_t, uint32_t);
using UserIdFn = int(__cdecl*)(char*);
using IntFn = int(__cdecl*)(int);
using CodeFn = int(__cdecl*)();

// SetUp finds the exports and empties the client's store but sets no configuration. A test that
// needs one calls Configure itself.
class CloudExportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library.loaded());
        setConfig = library.Get<SetConfigFn>("tv_if_Set_CloudConfig");
        userId = library.Get<UserIdFn>("tv_if_Cloud_GetCurrentUserID");
        lastError = library.Get<CodeFn>("tv_if_GetLastErrorCode");
        ASSERT_TRUE(setConfig && userId && lastError);
        ASSERT_TRUE(dev.Load());
        dev.Reset();
    }

    // Only the first text and the customer id vary. Texts two to ten are null or empty, which the
    // call accepts, while the customer id and the three texts after it are always given.
    int Configure(const char* first, const char* customer = "customer-7") {
        return setConfig(first, nullptr, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         customer, "twelve", "thirteen", "fourteen", 0, 3000);
    }

    LoadedLibrary library;
    CloudStandin dev;
    SetConfigFn setConfig = nullptr;
    UserIdFn userId = nullptr;
    CodeFn lastError = nullptr;
};

TEST_F(CloudExportsTest, SwitchesAnswerZeroAndConfigurationRefusesMissingTexts) {
    const char* switches[] = {"tv_if_Set_Show_OnlyValidateCloudCert_flag", "tv_if_Cloud_KeyPadUse",
                              "tv_if_NotCloudConnect_PinCheckPossibleOnOff",
                              "tv_if_Cloud_AutoConnectCheckBoxHide",
                              "tv_if_Cloud_AbroadPhoneAuthenticationOnOff"};
    // The return value is a status and not the former state of the switch, so both -1 and 0 are
    // answered with 0.
    for (const char* name : switches) {
        auto fn = library.Get<IntFn>(name);
        ASSERT_NE(fn, nullptr) << name;
        EXPECT_EQ(fn(-1), 0) << name;
        EXPECT_EQ(fn(0), 0) << name;
    }
    // A null first text and an empty customer id are each enough for a refusal, although the texts
    // between them may be missing.
    EXPECT_EQ(Configure(nullptr), -1);
    EXPECT_EQ(Configure("first", ""), -1);
    EXPECT_EQ(Configure("first"), 0);
}

TEST_F(CloudExportsTest, TheCurrentUserIdComesFromTheClientAfterEachReconfiguration) {
    char id[128] = {};
    EXPECT_EQ(userId(nullptr), -1);
    EXPECT_EQ(lastError(), 2023);

    dev.SeedUser(L"user-a", L"홍길동", L"01099998888", L"19800101", 1);
    ASSERT_EQ(Configure("first"), 0);
    ASSERT_EQ(userId(id), 0) << lastError();
    EXPECT_STREQ(id, "user-a");
    // The block's address and the number of initialisations are noted before the second
    // configuration, to be compared after it.
    void* block = dev.ConfigBlock();
    const int inits = dev.Counter("Init");

    ASSERT_EQ(Configure("second"), 0);
    ASSERT_EQ(userId(id), 0);
    // One new configuration costs one more Init. The block keeps its address, because it is
    // refilled in place and the client still points to it.
    EXPECT_EQ(dev.Counter("Init"), inits + 1);
    EXPECT_EQ(dev.ConfigBlock(), block);
    // The first text is read from the raw block at byte offset 0x2C. With four-byte pointers that
    // is index 11, so a change to the block's layout shows here.
    EXPECT_STREQ(static_cast<wchar_t**>(block)[0x2C / sizeof(void*)], L"second");

    // An id whose ANSI form does not fit the host's 128 bytes is refused, not cut.
    const std::wstring longId(64, L'가');
    dev.SeedUser(longId.c_str(), L"김하늘", L"01012345678", L"19900101", 1);
    EXPECT_EQ(userId(id), -1);
    EXPECT_EQ(lastError(), 1008);
    const std::wstring fitting(63, L'가');
    dev.SeedUser(fitting.c_str(), L"김하늘", L"01012345678", L"19900101", 1);
    ASSERT_EQ(userId(id), 0);
    EXPECT_EQ(std::strlen(id), 126u);

    // Nobody signed in is an answer: an empty id, and the host's last code
    // stays the one it was.
    dev.Reset();
    // The buffer is filled first, so an empty string afterwards can only come from the call.
    std::memset(id, 'x', sizeof(id));
    const int before = lastError();
    EXPECT_EQ(userId(id), 0);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(lastError(), before);
}

} // namespace
} // namespace tarvo::test
