// The settings exports as a host sees them: results, and the registry values
// they write in the user's configuration.
#include "tarvoif.h"

#include "tests/support/host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The configuration key as it really lies: taken under AppDataLow from Vista on.
std::string ConfigPath() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExA(&version);
    return version.dwMajorVersion > 5 ? "Software\\AppDataLow\\Kestrelia\\Configuration\\pkiclient"
                                      : "SoftWare\\Kestrelia\\Configuration\\pkiclient";
}

std::string ReadText(const char* name) {
    char text[256] = {};
    DWORD size = sizeof text - 1;
    if (::RegGetValueA(HKEY_CURRENT_USER, ConfigPath().c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        0)
        return "<missing>";
    return text;
}

DWORD ReadDword(const char* name) {
    DWORD value = 0xDEAD, size = sizeof value;
    ::RegGetValueA(HKEY_CURRENT_USER, ConfigPath().c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

class SettingsExports : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(library_.loaded()) << ::GetLastError(); }
    template <typename F> F Get(const char* name) {
        F f = library_.Get<F>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    tarvo::test::LoadedLibrary library_;
};

using IntOfInt = int(__cdecl*)(int);
using IntOfText = int(__cdecl*)(const char*);

TEST_F(SettingsExports, SwitchesQuerySetAndClear) {
    for (const char* name : {"tv_if_SetExipreCheckSkip", "tv_if_SetWebAccMode", "tv_if_SetPasswordEncMode"}) {
        auto set = Get<IntOfInt>(name);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set(-1), 0) << name << ": off at load";
        EXPECT_EQ(set(7), 1) << name;
        EXPECT_EQ(set(-1), 1) << name;
        EXPECT_EQ(set(0), 0) << name;
        EXPECT_EQ(set(-1), 0) << name;
    }
    auto scanByChoice = Get<IntOfInt>("tv_if_SetScanByDialogChoiceMode");
    EXPECT_EQ(scanByChoice(9), 1);
    EXPECT_EQ(scanByChoice(0), 0);
}

TEST_F(SettingsExports, PlainSettersResults) {
    auto language = Get<IntOfInt>("tv_if_SetLanguageMode");
    auto getLanguage = Get<int(__cdecl*)()>("tv_if_GetLanguageMode");
    EXPECT_EQ(getLanguage(), 0);
    language(1);
    EXPECT_EQ(getLanguage(), 1);
    language(0);
    EXPECT_EQ(getLanguage(), 0);

    EXPECT_EQ(Get<IntOfInt>("tv_if_SetSelectDialogMode")(2), 0);
    EXPECT_EQ(Get<int(__cdecl*)(int, int)>("tv_if_SetSiteInform")(2, 5), 0);
    auto topSave = Get<int(__cdecl*)(uint8_t)>("tv_if_SetTopSaveDevice");
    EXPECT_EQ(topSave(0), -1);
    EXPECT_EQ(topSave(TV_MEDIUM_USBKEY), 0);
    EXPECT_EQ(Get<int(__cdecl*)()>("tv_if_SetCmpPort80")(), 1);
    EXPECT_EQ(Get<int(__cdecl*)(void*)>("tv_if_DialogModalMode")(nullptr), 0);
    EXPECT_EQ(Get<IntOfText>("tv_if_SetCPSFileLocation")(nullptr), -1);
    EXPECT_EQ(Get<IntOfText>("tv_if_SetCPSFileLocation")("cps.txt"), 0);
}

TEST_F(SettingsExports, RegistrySwitches) {
    auto diskette = Get<IntOfInt>("tv_if_SetDisketteDrive");
    EXPECT_EQ(diskette(3), 3);
    EXPECT_EQ(ReadText("USE_FLOPPY"), "t");
    EXPECT_EQ(diskette(0), 0);
    EXPECT_EQ(ReadText("USE_FLOPPY"), "f");

    auto misc = Get<IntOfInt>("tv_if_SetMiscMedia");
    EXPECT_EQ(misc(2), 0);
    EXPECT_EQ(ReadText("USE_MISCMEDIA"), "t");
    EXPECT_EQ(misc(0), 0);
    EXPECT_EQ(ReadText("USE_MISCMEDIA"), "f");

    auto card = Get<IntOfText>("tv_if_SetCardApi");
    EXPECT_EQ(card("CardModule.dll"), 1);
    EXPECT_EQ(ReadText("USE_SMARTCARD"), "t");
    EXPECT_EQ(ReadText("IC_INTERFACE"), "CardModule.dll");
    EXPECT_EQ(card(""), 1);
    EXPECT_EQ(ReadText("USE_SMARTCARD"), "f");
    EXPECT_EQ(ReadText("IC_INTERFACE"), "CardModule.dll") << "the module name stays for the next switch-on";

    auto port = Get<IntOfInt>("tv_if_SetSmartCardPort");
    EXPECT_EQ(port(5), 0);
    EXPECT_EQ(ReadDword("IC_SERIALPORT_SCAN"), 1u);
    EXPECT_EQ(port(0), 0);
    EXPECT_EQ(ReadDword("IC_SERIALPORT_SCAN"), 0u);
}

TEST_F(SettingsExports, KeyboardSecurityKit) {
    auto kit = Get<IntOfInt>("tv_if_SetKeySaferMode");
    EXPECT_EQ(kit(3), 3);
    EXPECT_EQ(ReadText("USE_KEYSAFER"), "t") << "the default is written back";
    EXPECT_EQ(kit(11), 0) << "no kit above 10";
    EXPECT_EQ(kit(2 * 16 + 5), 5) << "a parameter above 1 is kept for the kit";
    EXPECT_EQ(kit(16 + 4), 4) << "the check passes for a kit it does not test";
    EXPECT_EQ(kit(16 + 11), 0);
    EXPECT_EQ(kit(0), 0);

    EXPECT_EQ(kit(-1), 0);
    EXPECT_EQ(ReadText("USE_KEYSAFER"), "f");
    EXPECT_EQ(kit(3), 0) << "the user switched kits off";
}

} // namespace
