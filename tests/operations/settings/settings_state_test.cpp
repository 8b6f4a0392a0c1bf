// The settings exports' effect on the process-wide record, with the library's
// objects linked in directly.
#include "tarvoif.h"

#include "foundation/deployment.h"
#include "foundation/error_report.h"
#include "foundation/policy.h"
#include "foundation/settings.h"
#include "tests/support/host_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tarvo {
namespace {

std::vector<int> Order(const DeviceOrder& order) {
    std::vector<int> codes;
    for (std::uint8_t code : order) {
        if (code == 0) break;
        codes.push_back(code);
    }
    return codes;
}

TEST(SettingsState, StartValues) {
    const ApiSettings fresh;
    EXPECT_EQ(Order(fresh.deviceOrder), (std::vector<int>{3, 128, 4, 1}));
    EXPECT_EQ(Order(fresh.deviceViewOrder), (std::vector<int>{128, 4, 1, 3}));
    EXPECT_EQ(fresh.mediaOrderFlags, 5u);
    EXPECT_EQ(fresh.topSaveMedium, 3);
    EXPECT_EQ(fresh.language, 0);
    EXPECT_STREQ(TrustedTokenDrivers.GetBuffer(), ";");
    EXPECT_STREQ(BioTokenDrivers.GetBuffer(), ";");
}

TEST(SettingsState, DeviceOrders) {
    const std::uint32_t cardThenDisk[] = {1, 3, 0};
    EXPECT_EQ(tv_if_SetDeviceOrder(cardThenDisk), 0);
    EXPECT_EQ(Order(Settings.deviceOrder), (std::vector<int>{1, 3}));
    EXPECT_EQ(Settings.mediaOrderFlags & kMediaOrderUsbBehindCard, 0u) << "no token in the order";

    const std::uint32_t withToken[] = {0x104, 1, 0}; // only the low byte is a medium code
    tv_if_SetDeviceOrder(withToken);
    EXPECT_EQ(Order(Settings.deviceOrder), (std::vector<int>{4, 1}));
    EXPECT_NE(Settings.mediaOrderFlags & kMediaOrderUsbBehindCard, 0u);

    const std::uint32_t eleven[] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 0};
    tv_if_SetDeviceOrder(eleven);
    EXPECT_EQ(Order(Settings.deviceOrder).size(), 9u);

    tv_if_SetDeviceOrder(cardThenDisk);
    const std::uint32_t empty[] = {0};
    tv_if_SetDeviceOrder(empty);
    EXPECT_EQ(Order(Settings.deviceOrder), (std::vector<int>{3, 128, 4, 1}));
    EXPECT_NE(Settings.mediaOrderFlags & kMediaOrderUsbBehindCard, 0u);

    tv_if_SetDeviceViewOrder(cardThenDisk);
    EXPECT_EQ(Order(Settings.deviceViewOrder), (std::vector<int>{1, 3}));
    tv_if_SetDeviceViewOrder(nullptr);
    EXPECT_EQ(Order(Settings.deviceViewOrder), (std::vector<int>{128, 4, 1, 3}));
}

TEST(SettingsState, TextsAndPaths) {
    EXPECT_EQ(tv_if_SetPolicyFilter(kPolicyFilterClass4 | kPolicyFilterClass7, "9.9;"), 0);
    EXPECT_EQ(std::string(Settings.policyFilter.GetBuffer()),
              std::string(PolicyOidList(4)) + PolicyOidList(7) + "9.9;");

    EXPECT_EQ(tv_if_SetLogoFilePath("banner.bmp"), 0);
    const std::string banner = Settings.bannerPath.GetBuffer();
    EXPECT_EQ(banner.substr(1, 2), ":\\") << banner;
    EXPECT_EQ(banner.substr(banner.size() - 11), "\\banner.bmp");
    EXPECT_EQ(tv_if_SetLogoFilePath(""), -1);
    EXPECT_TRUE(Settings.bannerPath.IsEmpty()) << "a refused path clears the setting";
    EXPECT_EQ(tv_if_SetCPSFileLocation(std::string(1100, 'a').c_str()), -1) << "longer than 1,023 when full";

    EXPECT_EQ(tv_if_SetLibraryPath(1, "kits"), 0);
    EXPECT_FALSE(Settings.keySaferFolder.IsEmpty());
    EXPECT_EQ(tv_if_SetLibraryPath(2, "other"), -1);
    EXPECT_FALSE(Settings.keySaferFolder.IsEmpty()) << "a wrong kind changes nothing";

    EXPECT_EQ(tv_if_SetCertNewUrlInfo("https://renew.example/"), 0);
    EXPECT_STREQ(Settings.renewalUrl.GetBuffer(), "https://renew.example/");
    EXPECT_EQ(tv_if_SetCertNewUrlInfo(nullptr), -1);
    EXPECT_TRUE(Settings.renewalUrl.IsEmpty());
}

TEST(SettingsState, MiscMediaModeOnlyFromMode2) {
    tv_if_SetMiscMedia(1);
    EXPECT_EQ(Settings.miscMediaMode, 0);
    tv_if_SetMiscMedia(2);
    EXPECT_EQ(Settings.miscMediaMode, 1);
    tv_if_SetMiscMedia(0);
    EXPECT_EQ(Settings.miscMediaMode, 1) << "switching the media off does not end the mode";
}

TEST(SettingsState, EnvironmentPathOverLimitKeepsThePrevious) {
    tv_if_SetEnvPath("C:\\core");
    EXPECT_EQ(tv_if_SetEnvPath(std::string(801, 'a').c_str()), kErrBadSetting);
    EXPECT_EQ(LastErrorCode, kErrBadSetting);
    EXPECT_STREQ(Settings.environmentPath.GetBuffer(), "C:\\core");
    tv_if_SetEnvPath(std::string(800, 'a').c_str());
    EXPECT_EQ(Settings.environmentPath.GetLength(), 800);
    tv_if_SetEnvPath(nullptr);
    EXPECT_TRUE(Settings.environmentPath.IsEmpty());
}

TEST(SettingsState, LanguageWordIsTheErrorTextsToo) {
    tv_if_SetLanguageMode(1);
    EXPECT_EQ(Settings.language, 1);
    EXPECT_STREQ(GetErrorMessage(kErrMissingArgument), "A required argument is missing.");
    tv_if_SetLanguageMode(0);
    EXPECT_EQ(tv_if_GetLanguageMode(), 0);
    EXPECT_STREQ(GetErrorMessage(kErrMissingArgument), "필요한 인자가 없습니다.");
}

TEST(SettingsState, SessionServiceAccessMark) {
    constexpr std::uint32_t port = 8443;
    SecuritySessionFlags = kSessionKeyDecrypted;
    EXPECT_EQ(tv_if_SetSessionServicePort(port, port * deployment::kSessionAccessMultiplier), 0);
    EXPECT_EQ(SecuritySessionFlags, kSessionKeyDecrypted | kSessionAccessAccepted);
    EXPECT_EQ(tv_if_SetSessionServicePort(port, port * deployment::kSessionAccessMultiplier + 1), -1);
    EXPECT_EQ(SecuritySessionFlags, 0u) << "a wrong code closes the session, decrypted keys or not";
    EXPECT_EQ(tv_if_SetSessionServicePort(0, 0), -1);
    EXPECT_EQ(tv_if_SetSessionServicePort(65536, 65536u * deployment::kSessionAccessMultiplier), -1);
    EXPECT_EQ(SecuritySessionFlags, 0u);
}

TEST(SettingsState, CleanUpEndsAnOpenTokenSessionOnly) {
    TokenSessionOpen = 1;
    tv_if_CleanUp(0);
    EXPECT_EQ(TokenSessionOpen, 1) << "other modes release the media modules";
    tv_if_CleanUp(4);
    EXPECT_EQ(TokenSessionOpen, 0);
    TokenSessionOpen = 1;
    tv_if_CleanUp(6);
    EXPECT_EQ(TokenSessionOpen, 0);
    tv_if_CleanUp(4); // nothing open: nothing happens
    EXPECT_EQ(TokenSessionOpen, 0);
}

TEST(SettingsState, CertificateExportsRefuseMissingData) {
    LastErrorCode = 0;
    EXPECT_EQ(tv_if_cert_checkexpire(nullptr), -1);
    EXPECT_EQ(LastErrorCode, kErrMissingArgument);
    auto block = std::make_unique<CertKeySetBlock>();
    LastErrorCode = 0;
    EXPECT_EQ(tv_if_cert_checkexpire(block.get()), -1);
    EXPECT_EQ(LastErrorCode, kErrMissingArgument);
    block->certificateLength = sizeof block->certificate + 1;
    LastErrorCode = 0;
    EXPECT_EQ(tv_if_cert_checkexpire(block.get()), -1) << "a length beyond the block is not read";
    EXPECT_EQ(LastErrorCode, kErrMissingArgument);

    LastErrorCode = 0;
    EXPECT_EQ(tv_if_CertNew_DirectCM_NoSave(nullptr, 0), 0);
    EXPECT_EQ(LastErrorCode, kErrMissingArgument);
}

TEST(SettingsState, RefusedRenewalLeavesTheContextZeroFilled) {
    auto context = test::NewHostSet();
    std::memset(context.get(), 0x5A, sizeof *context);
    EXPECT_EQ(tv_if_CertNew_DirectCM_NoSave(context.get(), 1), 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(context.get());
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof *context, [](unsigned char b) { return b == 0; }));
}

} // namespace
} // namespace tarvo
