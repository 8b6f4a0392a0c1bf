// The identity exports as a host calls them, on whatever adapters and drives
// this Windows has.
#include "tests/support/host.h"

#include "foundation/deployment.h"
#include "relay/identity/pc_identity.h"
#include "tarvoif.h"

#include <windows.h>
#include <iphlpapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using GetPcIdentityFn = decltype(&tv_if_GetPCIdentity);
using GetMacFn = decltype(&tv_if_GetMacAddress);
using SetSessionPortFn = decltype(&tv_if_SetSessionServicePort);
using LastErrorFn = decltype(&tv_if_GetLastErrorCode);

void SetConfigDword(const char* name, DWORD value) {
    // The identity reads the low-integrity location on Vista and later.
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    ::GetVersionExA(&v);
    // Version 6.1 picks the AppDataLow key and 5.1 the other. A value written to the key the
    // library does not read would have no effect on the test.
    const char* path = v.dwMajorVersion >= 6 ? "Software\\AppDataLow\\Kestrelia\\Configuration\\pkiclient"
                                             : "SoftWare\\Kestrelia\\Configuration\\pkiclient";
    HKEY key;
    ASSERT_EQ(
        ::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    ::RegCloseKey(key);
}

// Each test gets its own lib_, and the gate is expected to be closed at that point. Tests that
// read the identity record call OpenGate first; the MAC export is used without it.
class IdentityExports : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib_.loaded());
        getPcIdentity_ = lib_.Get<GetPcIdentityFn>("tv_if_GetPCIdentity");
        getMac_ = lib_.Get<GetMacFn>("tv_if_GetMacAddress");
        lastError_ = lib_.Get<LastErrorFn>("tv_if_GetLastErrorCode");
        ASSERT_TRUE(getPcIdentity_ && getMac_ && lastError_);
    }

    void OpenGate() {
        auto setPort = lib_.Get<SetSessionPortFn>("tv_if_SetSessionServicePort");
        ASSERT_NE(setPort, nullptr);
        const uint32_t port = 4433;
        // The second argument has to match the port times the multiplier. Taking the multiplier
        // from the deployment header keeps the test in step when it changes.
        setPort(port, port * tarvo::deployment::kSessionAccessMultiplier);
    }

    tarvo::test::LoadedLibrary lib_;
    GetPcIdentityFn getPcIdentity_ = nullptr;
    GetMacFn getMac_ = nullptr;
    LastErrorFn lastError_ = nullptr;
};

TEST_F(IdentityExports, GateClosedLeavesTheRecord) {
    PcIdentity id;
    // The pattern makes a write visible: if the refused call cleared or filled the record,
    // resultFlags would no longer read 0xAB.
    std::memset(&id, 0xAB, sizeof id);
    EXPECT_EQ(getPcIdentity_(&id, 0), 2044);
    EXPECT_EQ(lastError_(), 2044);
    EXPECT_EQ(id.resultFlags, 0xAB);
}

TEST_F(IdentityExports, RecordFlagsAndFingerprintsAgree) {
    OpenGate();
    // With the gate open, a null record is refused by its own return value, not by 2044.
    EXPECT_EQ(getPcIdentity_(nullptr, 0), 3);
    PcIdentity id;
    // Options 0 names no part and still runs them, as the CPU flag below requires.
    ASSERT_EQ(getPcIdentity_(&id, 0), 0);
    EXPECT_NE(id.windowsName[0], '\0');
    EXPECT_TRUE(id.resultFlags & TV_PCID_CPU) << "cpuid brand leaves answer on every processor we run on";
    // Adapters and disks differ between machines, so the test checks that each flag agrees with
    // its fields, whichever way it is set.
    if (id.resultFlags & TV_PCID_ADAPTER) {
        // Six address bytes, two hex digits each, with no separators.
        EXPECT_EQ(std::strlen(id.mac), 12u);
        EXPECT_EQ(std::string(id.macFingerprint), tarvo::relay::Fingerprint(id.mac));
        EXPECT_TRUE(id.resultFlags & TV_PCID_MAC_FINGERPRINT);
    } else {
        // Twelve zeros stand for "looked and found no adapter". No fingerprint is made from them.
        EXPECT_STREQ(id.mac, "000000000000");
        EXPECT_STREQ(id.currentMac, "000000000000");
        EXPECT_STREQ(id.macFingerprint, "");
        EXPECT_FALSE(id.resultFlags & TV_PCID_MAC_FINGERPRINT);
    }
    if (id.resultFlags & TV_PCID_DISK) {
        EXPECT_EQ(std::string(id.diskFingerprint), tarvo::relay::Fingerprint(id.diskSerial));
    } else {
        EXPECT_STREQ(id.diskFingerprint, "");
    }
    // The 130 bytes starting at reserved2 must come back as zero.
    const uint8_t* tail = reinterpret_cast<const uint8_t*>(&id) + offsetof(PcIdentity, reserved2);
    for (int i = 0; i < 130; ++i) ASSERT_EQ(tail[i], 0);

    // A part bit alone outside the three runs none of them.
    ASSERT_EQ(getPcIdentity_(&id, 0x1000), 0);
    EXPECT_EQ(id.resultFlags, 0);
    EXPECT_NE(id.windowsName[0], '\0');
    // Empty, not twelve zeros, because the adapter part did not run. It also shows that the reused
    // record is cleared on each call.
    EXPECT_STREQ(id.mac, "");
    // The configuration switches every part off whatever the options say.
    SetConfigDword("HWID_OFF", 0x111);
    ASSERT_EQ(getPcIdentity_(&id, 0x111), 0);
    EXPECT_EQ(id.resultFlags, 0);
    EXPECT_STREQ(id.cpuBrand, "");
    // The new value takes effect in a library that is already loaded, so the setting is read again
    // after the earlier call.
    SetConfigDword("HWID_OFF", 0xFFFF); // counts as 0
    ASSERT_EQ(getPcIdentity_(&id, TV_PCID_OPT_CPU), 0);
    EXPECT_EQ(id.resultFlags, TV_PCID_CPU);
}

TEST_F(IdentityExports, WindowsNameOfThisSystem) {
    OpenGate();
    PcIdentity id;
    // 0x1000 skips the three hardware parts, but the Windows name is filled in regardless.
    ASSERT_EQ(getPcIdentity_(&id, 0x1000), 0);
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    ::GetVersionExA(&v);
    // Version 5.1 expects "Windows XP" and 6.1 "Windows 7". Any other version leaves a null
    // pointer and the name is not compared.
    const char* expected = v.dwMajorVersion == 5 && v.dwMinorVersion == 1   ? "Windows XP"
                           : v.dwMajorVersion == 6 && v.dwMinorVersion == 1 ? "Windows 7"
                                                                            : nullptr;
    if (expected) {
        EXPECT_STREQ(id.windowsName, expected);
    }
}

TEST_F(IdentityExports, MacAddressNeedsTheTcpipRoute) {
    char out[256];
    EXPECT_EQ(getMac_(nullptr, 10, 0), 0u);
    EXPECT_EQ(lastError_(), 5500);

    // The adapter list as the system gives it.
    std::vector<uint8_t> buffer(16384);
    ULONG size = static_cast<ULONG>(buffer.size());
    auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    // The skip comes before the registry is touched, so a system without adapters is left
    // unchanged.
    if (::GetAdaptersInfo(first, &size) != ERROR_SUCCESS) GTEST_SKIP() << "this system lists no adapter";
    int count = 0;
    for (auto* a = first; a; a = a->Next) ++count;

    HKEY key;
    // Opening this machine-wide key with full access needs administrator rights; without them the
    // test fails here.
    ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Linkage", 0,
                                nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              0);
    ::RegDeleteValueA(key, "Route");
    // The failure clears the host's buffer to the size it gave, and not a
    // byte beyond it.
    for (uint32_t options : {0x00u, 0x10u, 0x20u, 0x21u}) {
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(getMac_(out, 64, options), 0u) << "no Route value fails every mode: " << options;
        // The length is given explicitly because a string built from out alone would end at the
        // first null and hide bytes left uncleared.
        EXPECT_EQ(std::string(out, 64), std::string(64, '\0')) << options;
        EXPECT_EQ(out[64], 'x') << options;
    }
    // The Route entry holds the adapter's name inside double quotes.
    std::string route = std::string("\"") + first->AdapterName + "\"";
    ::RegSetValueExA(key, "Route", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(route.c_str()),
                     static_cast<DWORD>(route.size() + 2));
    ::RegCloseKey(key);

    ASSERT_EQ(getMac_(out, sizeof out, 0x21), 1u);
    std::string text = out;
    // A bar follows each address instead of standing between them: two adapters give two bars, not
    // one.
    EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '|')), count) << text;
    // Nothing is written past the given size.
    char small[8];
    std::memset(small, 'x', sizeof small);
    // The contents are checked just when the call reports success. A size of 5 then holds four
    // characters and the null, and small[5] keeps its 'x'.
    if (getMac_(small, 5, 0x20) == 1u) {
        EXPECT_EQ(std::strlen(small), 4u);
        EXPECT_EQ(small[5], 'x');
    }
}

} // namespace
