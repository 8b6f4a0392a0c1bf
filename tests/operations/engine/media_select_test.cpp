// A set on each writable medium selected through the DLL, as the only set
// on the machine, then signed with: the scan finds it where the device
// order looks, the row is read from that medium, and the core signs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/ansi_string.h"
#include "foundation/files.h"
#include "media/disk/disk_checks.h"
#include "media/request/media_request.h"
#include "media/sets/set_io.h"
#include "tarvoif.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host_suite.h"

namespace tarvo::test {
namespace {

constexpr char kFolder[] = "cn=medium()0001,ou=personal4IB,o=Kestrelia,c=KR";

struct MediumCase {
    const char* name;
    uint8_t medium;   // where the set is written
    uint8_t named;    // what the host's block names (0: nothing)
    const char* card; // stand-in card state
    bool usbKey;
    uint32_t writeOperation;
    const char* token = nullptr; // a token's or USIM's driver: the set goes there
    bool usim = false;
};

constexpr char kTokenDriver[] = "tvtoken.dll";
constexpr char kUsimDriver[] = "Mobile_USIM_tv.dll";
constexpr char kTokenPin[] = "13579024";

// A fresh token or USIM holding the issued signing pair, its session ended
// so that the library logs in itself.
bool PutSetOnToken(const char* driver, bool usim) {
    if (StandinCall<TokenCreateFn>("dev_TokenCreate")(driver, kTokenPin, usim ? 1 : 0) != 0) return false;
    TokenLibRequest login{};
    std::strcpy(login.driver, driver);
    SetPassword(login.pin, kTokenPin);
    if ((usim ? cert_USIM_LibManager : cert_HSM_LibManager)(TV_TOKEN_LOGIN, &login, 0x22100000) != 0)
        return false;
    const SD_API_CONTEXT_NEW& issued = IssuedSet();
    const CertBlob key{issued.sign.privateKeyLength, const_cast<uint8_t*>(issued.sign.privateKey)};
    const CertBlob certificate{issued.sign.certificateLength, const_cast<uint8_t*>(issued.sign.certificate)};
    const int written = cert_export_HSM(IssuedPassword(), &key, &certificate, 0);
    TokenLibRequest end{};
    cert_HSM_LibManager(TV_TOKEN_END_SESSION, &end, 0);
    return written == 0;
}

// The hard disk's own sets are removed, so the medium under test holds the
// only one.
void EmptyHardDisk() {
    CAnsiString folder;
    HDCheck(folder, TV_CA_OWN, 0, 0);
    if (folder.IsEmpty()) return;
    FileListNode* list = nullptr;
    GetFileList(folder.GetBuffer(), &list, 0);
    for (FileListNode* n = list; n; n = n->next)
        if (n->kind == kFileListFolder) RemoveDirEx(n->path, 0);
    FreeFileList(&list);
}

class MediumSelect : public HostSuiteOf<::testing::TestWithParam<MediumCase>> {
protected:
    static void SetUpTestSuite() {
        HostSuiteOf::SetUpTestSuite();
        ASSERT_GT(IssuedSet().sign.certificateLength, 0u);
    }
    void SetUp() override {
        ClearStandinMedia();
        EmptyHardDisk();
        CAnsiString drive;
        if (RDCheck(drive, TV_MEDIUM_DRIVE('E'), TV_CA_OWN, 0, 0) == 0 && !drive.IsEmpty())
            RemoveDirEx((std::string(drive.GetBuffer()) + "\\" + kFolder).c_str(), 0);
        // No token driver is listed unless the row puts a set on one.
        ::DeleteFileA(TokenDriverList().c_str());
        SetConfig("USE_SMARTCARD", "t");
        SetConfig("USE_MISCMEDIA", "t");
        SetCard(GetParam().card);
        SetUsbKey(GetParam().usbKey);
        UseUsbModule("rozarizida.dll");
        // USB keys are listed behind an absent card on this system only in
        // the misc-media mode; a card's PIN comes from the host.
        HOST_EXPORT(tv_if_SetMiscMedia)(2);
        HOST_EXPORT(tv_if_SetGlobalCardPin)(kCardPin);
    }
};

void WriteSet(const MediumCase& c) {
    auto source = NewHostSet(IssuedSet());
    source->sign.medium = c.medium;
    std::strcpy(source->sign.location, kFolder);
    std::strcpy(source->sign.cardPin, kCardPin);
    SetPassword(source->sign.password, IssuedPassword());
    MediaIoTarget write{nullptr, source.get()};
    ASSERT_EQ(WriteToMedia(&write, ItemListForKind(source->keySetKind), c.writeOperation, 0), 0);
}

TEST_P(MediumSelect, TheOnlySetIsSelectedFromItsMediumAndSigns) {
    const MediumCase& c = GetParam();
    CertKeySetBlock block{};
    block.medium = c.named;
    std::strcpy(block.cardPin, kCardPin);
    if (c.token) {
        ListTokenDriver(kTokenDriver, kUsimDriver);
        ASSERT_TRUE(PutSetOnToken(c.token, c.usim));
        // A token's PIN is the set's password; a USIM is reached directly.
        SetPassword(block.password, kTokenPin);
        block.goToUsim = c.usim ? 1 : 0;
    } else {
        WriteSet(c);
        SetPassword(block.password, IssuedPassword());
    }
    // Nothing is asked: a window the script does not expect fails the test.
    const INT_PTR selected = DialogDriver::Run([&] { return HOST_EXPORT(tv_if_CertSetSelect)(&block); },
                                               [](DialogDriver& d) { d.Pause(200); });
    ASSERT_EQ(selected, 1) << LastCode();
    EXPECT_EQ(block.medium, c.medium);
    ASSERT_EQ(block.certificateLength, IssuedSet().sign.certificateLength);
    EXPECT_EQ(std::memcmp(block.certificate, IssuedSet().sign.certificate, block.certificateLength), 0);

    CertBlob signature{};
    ASSERT_EQ(SignMessage(block, signature), 0);
    WriteFileBytes(RunFolder() + "\\signed-" + c.name + ".der", signature.data, signature.length);
    Release(signature);
}

// The scan only lists a token: the PIN the host gives is still proved, and a
// wrong one is refused without a prompt.
constexpr MediumCase kTokenCase{"Token", TV_MEDIUM_PKCS11, 0, "none", false, 0, kTokenDriver, false};
constexpr MediumCase kUsimCase{"Usim", TV_MEDIUM_USIM, 0, "none", false, 0, kUsimDriver, true};

class TokenPinSelect : public MediumSelect {};

TEST_P(TokenPinSelect, AWrongPinIsRefused) {
    const MediumCase& c = GetParam();
    ListTokenDriver(kTokenDriver, kUsimDriver);
    ASSERT_TRUE(PutSetOnToken(c.token, c.usim));
    CertKeySetBlock block{};
    SetPassword(block.password, "97531420");
    block.goToUsim = c.usim ? 1 : 0;
    const INT_PTR selected = DialogDriver::Run([&] { return HOST_EXPORT(tv_if_CertSetSelect)(&block); },
                                               [](DialogDriver& d) { d.Pause(200); });
    EXPECT_NE(selected, 1);
    EXPECT_EQ(LastCode(), 2417);
}

INSTANTIATE_TEST_SUITE_P(
    EachMedium, MediumSelect,
    ::testing::Values(
        MediumCase{"RemovableE", TV_MEDIUM_DRIVE('E'), 0, "none", false, kMediaWriteNamed},
        MediumCase{"NamedDrive", TV_MEDIUM_DRIVE('E'), TV_MEDIUM_DRIVE('E'), "none", false, kMediaWriteNamed},
        MediumCase{"NewCard", TV_MEDIUM_SMARTCARD, 0, "new", false, kMediaWriteNamed},
        MediumCase{"OldCard", TV_MEDIUM_SMARTCARD, TV_MEDIUM_SMARTCARD, "old", false, kMediaWriteNamed},
        MediumCase{"UsbKey", TV_MEDIUM_USBKEY, 0, "none", true, kMediaWriteFirstFree}, kTokenCase, kUsimCase),
    [](const ::testing::TestParamInfo<MediumCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(TokenAndUsim, TokenPinSelect, ::testing::Values(kTokenCase, kUsimCase),
                         [](const ::testing::TestParamInfo<MediumCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace tarvo::test
