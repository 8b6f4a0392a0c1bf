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
#include "tests/support/host.h"

namespace tarvo::test {
namespace {

using SelectFn = int(__cdecl*)(CertKeySetBlock*);
using CodeFn = int(__cdecl*)();
using ModeFn = int(__cdecl*)(int);
using PinFn = void(__cdecl*)(const char*);
using InitFn = int(__cdecl*)(CryptoCoreContext*, uint32_t, uint32_t);
using PresetFn = int(__cdecl*)(CryptoCoreContext*, CertKeySetBlock*);
using SignFn = int(__cdecl*)(CryptoCoreContext*, const PasswordValue*, const CertBlob*, CertBlob*);
using MemFreeFn = void(__cdecl*)(void*);

constexpr char kFolder[] = "cn=medium()0001,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kContent[] = "the host's message";

struct MediumCase {
    const char* name;
    uint8_t medium;   // where the set is written
    uint8_t named;    // what the host's block names (0: nothing)
    const char* card; // stand-in card state
    bool usbKey;
    uint32_t writeOperation;
};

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

class MediumSelect : public ::testing::TestWithParam<MediumCase> {
protected:
    static void SetUpTestSuite() {
        library_ = new LoadedLibrary();
        ASSERT_TRUE(library_->loaded());
        ASSERT_GT(IssuedSet().sign.certificateLength, 0u);
    }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    void SetUp() override {
        ClearStandinMedia();
        EmptyHardDisk();
        CAnsiString drive;
        if (RDCheck(drive, TV_MEDIUM_DRIVE('E'), TV_CA_OWN, 0, 0) == 0 && !drive.IsEmpty())
            RemoveDirEx((std::string(drive.GetBuffer()) + "\\" + kFolder).c_str(), 0);
        SetConfig("USE_SMARTCARD", "t");
        SetConfig("USE_MISCMEDIA", "t");
        SetCard(GetParam().card);
        SetUsbKey(GetParam().usbKey);
        UseUsbModule("rozarizida.dll");
        // USB keys are listed behind an absent card on this system only in
        // the misc-media mode; a card's PIN comes from the host.
        library_->Get<ModeFn>("tv_if_SetMiscMedia")(2);
        library_->Get<PinFn>("tv_if_SetGlobalCardPin")(kCardPin);
    }
    template <typename F> static F Export(const char* name) { return library_->Get<F>(name); }

    static inline LoadedLibrary* library_ = nullptr;
};

TEST_P(MediumSelect, TheOnlySetIsSelectedFromItsMediumAndSigns) {
    const MediumCase& c = GetParam();
    auto source = std::make_unique<SD_API_CONTEXT_NEW>(IssuedSet());
    source->sign.medium = c.medium;
    std::strcpy(source->sign.location, kFolder);
    std::strcpy(source->sign.cardPin, kCardPin);
    SetPassword(source->sign.password, IssuedPassword());
    MediaIoTarget write{nullptr, source.get()};
    ASSERT_EQ(WriteToMedia(&write, ItemListForKind(source->keySetKind), c.writeOperation, 0), 0);

    CertKeySetBlock block{};
    block.medium = c.named;
    std::strcpy(block.cardPin, kCardPin);
    SetPassword(block.password, IssuedPassword());
    // Nothing is asked: a window the script does not expect fails the test.
    const INT_PTR selected =
        DialogDriver::Run([&] { return Export<SelectFn>("tv_if_CertSetSelect")(&block); },
                          [](DialogDriver& d) { d.Pause(200); });
    ASSERT_EQ(selected, 1) << Export<CodeFn>("tv_if_GetLastErrorCode")();
    EXPECT_EQ(block.medium, c.medium);
    ASSERT_EQ(block.certificateLength, IssuedSet().sign.certificateLength);
    EXPECT_EQ(std::memcmp(block.certificate, IssuedSet().sign.certificate, block.certificateLength), 0);

    CryptoCoreContext core;
    std::memset(&core, 0, sizeof(core));
    ASSERT_EQ(Export<InitFn>("tv_if_cert_InitContextApp")(&core, 0, 0), 0);
    ASSERT_EQ(Export<PresetFn>("tv_if_cert_preset_context")(&core, &block), 0);
    const CertBlob data{static_cast<uint32_t>(std::strlen(kContent)),
                        reinterpret_cast<uint8_t*>(const_cast<char*>(kContent))};
    CertBlob signature{};
    ASSERT_EQ(Export<SignFn>("tv_if_cert_SignData")(&core, nullptr, &data, &signature), 0);
    WriteFileBytes(RunFolder() + "\\signed-" + c.name + ".der", signature.data, signature.length);
    Export<MemFreeFn>("tv_if_cert_MemFree")(signature.data);
}

INSTANTIATE_TEST_SUITE_P(
    EachMedium, MediumSelect,
    ::testing::Values(
        MediumCase{"RemovableE", TV_MEDIUM_DRIVE('E'), 0, "none", false, kMediaWriteNamed},
        MediumCase{"NamedDrive", TV_MEDIUM_DRIVE('E'), TV_MEDIUM_DRIVE('E'), "none", false, kMediaWriteNamed},
        MediumCase{"NewCard", TV_MEDIUM_SMARTCARD, 0, "new", false, kMediaWriteNamed},
        MediumCase{"OldCard", TV_MEDIUM_SMARTCARD, TV_MEDIUM_SMARTCARD, "old", false, kMediaWriteNamed},
        MediumCase{"UsbKey", TV_MEDIUM_USBKEY, 0, "none", true, kMediaWriteFirstFree}),
    [](const ::testing::TestParamInfo<MediumCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tarvo::test
