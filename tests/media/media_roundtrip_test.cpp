// A whole certificate set written to, read from and deleted on every
// writable medium, through the stand-in card and USB-key modules.
#include "foundation/error_report.h"
#include "foundation/registry.h"
#include "foundation/settings.h"
#include "media/card/card_checks.h"
#include "media/disk/disk_checks.h"
#include "media/request/media_request.h"
#include "media/sets/set_io.h"
#include "outside/TarvoCM.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <memory>

namespace tarvo::test {
namespace {

// Disk sets are folders named by their DN, from which the CA is known again.
constexpr char kFolder[] = "cn=roundtrip()0001,ou=personal4IB,o=Kestrelia,c=KR";

struct Medium {
    const char* name;
    uint32_t code;
    const char* card; // stand-in card state, or null
    bool usbKey;
    uint32_t writeOperation;
};

class RoundTrip : public ::testing::TestWithParam<Medium> {
protected:
    void SetUp() override {
        ClearStandinMedia();
        SetConfig("USE_SMARTCARD", "t");
        SetConfig("USE_MISCMEDIA", "t");
        SetCard(GetParam().card ? GetParam().card : "none");
        SetUsbKey(GetParam().usbKey);
        UseUsbModule("rozarizida.dll");
        ASSERT_GT(IssuedSet().sign.certificateLength, 0u);
    }

    // The issued set, named for the medium, with its password.
    HostSet Source() const {
        auto set = NewHostSet(IssuedSet());
        set->sign.medium = static_cast<uint8_t>(GetParam().code);
        std::strcpy(set->sign.location, kFolder);
        std::strcpy(set->sign.cardPin, kCardPin);
        SetPassword(set->sign.password, IssuedPassword());
        set->caId = TV_CA_OWN;
        return set;
    }

    // An empty context that names where the set is.
    HostSet Target(const char* location) const {
        auto set = NewHostSet();
        set->sign.medium = static_cast<uint8_t>(GetParam().code);
        set->keySetKind = IssuedSet().keySetKind;
        std::strcpy(set->sign.location, location);
        std::strcpy(set->sign.cardPin, kCardPin);
        SetPassword(set->sign.password, IssuedPassword());
        return set;
    }
};

TEST_P(RoundTrip, WritesReadsBackAndDeletesAWholeSet) {
    const Medium& medium = GetParam();
    auto source = Source();
    const char* const* items = ItemListForKind(source->keySetKind);
    MediaIoTarget write = {nullptr, source.get()};
    ASSERT_EQ(WriteToMedia(&write, items, medium.writeOperation, 0), 0) << LastErrorCode;

    // The card and key name the map the set went to.
    auto read =
        Target(medium.code == TV_MEDIUM_USBKEY || medium.code == TV_MEDIUM_SMARTCARD ? "map00" : kFolder);
    MediaIoTarget back = {nullptr, read.get()};
    ASSERT_EQ(ReadFromMedia(&back, items, kMediaReadNamed, 0), 0) << LastErrorCode;
    const SD_API_CONTEXT_NEW& issued = IssuedSet();
    ASSERT_EQ(read->sign.certificateLength, issued.sign.certificateLength);
    EXPECT_EQ(std::memcmp(read->sign.certificate, issued.sign.certificate, issued.sign.certificateLength), 0);
    EXPECT_GT(std::strlen(read->sign.subjectDn), 0u);

    // The key opens with the set's password and still carries R.
    KeyRandomInfo r{};
    ASSERT_EQ(OpenWithIssuedPassword(read->sign, r), 0);
    EXPECT_EQ(r.kind, static_cast<uint32_t>(TV_R_PRESENT));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.r), r.length), IssuedRandom());

    // Deleting leaves nothing to read.
    MediaIoTarget remove = {nullptr, read.get()};
    ASSERT_EQ(WriteToMedia(&remove, items, kMediaDelete, 0), 0) << LastErrorCode;
    auto empty = Target(read->sign.location);
    MediaIoTarget again = {nullptr, empty.get()};
    EXPECT_NE(ReadFromMedia(&again, items, kMediaReadNamed, 0), 0);
    EXPECT_EQ(empty->sign.certificateLength, 0u);
    EXPECT_EQ(empty->sign.privateKeyLength, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    WritableMedia, RoundTrip,
    ::testing::Values(Medium{"HardDisk", TV_MEDIUM_HARDDISK, nullptr, false, kMediaWriteNamed},
                      Medium{"RemovableE", TV_MEDIUM_DRIVE('E'), nullptr, false, kMediaWriteNamed},
                      Medium{"NewCard", TV_MEDIUM_SMARTCARD, "new", false, kMediaWriteNamed},
                      Medium{"OldCard", TV_MEDIUM_SMARTCARD, "old", false, kMediaWriteNamed},
                      Medium{"UsbKey", TV_MEDIUM_USBKEY, nullptr, true, kMediaWriteFirstFree}),
    [](const ::testing::TestParamInfo<Medium>& info) { return std::string(info.param.name); });

class OldCard : public ::testing::Test {
protected:
    void SetUp() override {
        ClearStandinMedia();
        SetConfig("USE_SMARTCARD", "t");
        SetCard("old");
    }
};

TEST_F(OldCard, KeepsTheOlderFormOnTheCardAndGivesBackASetThatSigns) {
    auto source = SetOn(TV_MEDIUM_SMARTCARD, IssuedPassword());
    MediaIoTarget write = {nullptr, source.get()};
    ASSERT_EQ(WriteToMedia(&write, SignItemList, kMediaWriteNamed, 0), 0) << LastErrorCode;

    // What the card holds: the key without R, and R beside it.
    SetCard("new"); // read as a new card would: no re-protection
    auto raw = EmptyOn(TV_MEDIUM_SMARTCARD);
    MediaIoTarget peek = {nullptr, raw.get()};
    ASSERT_EQ(ReadFromMedia(&peek, SignItemList, kMediaReadNamed, 0), 0);
    KeyRandomInfo r{};
    ASSERT_EQ(OpenWithIssuedPassword(raw->sign, r), 0);
    EXPECT_NE(r.kind, static_cast<uint32_t>(TV_R_PRESENT));

    SetCard("old");
    auto back = EmptyOn(TV_MEDIUM_SMARTCARD, IssuedPassword());
    MediaIoTarget read = {nullptr, back.get()};
    ASSERT_EQ(ReadFromMedia(&read, SignItemList, kMediaReadNamed, 0), 0) << LastErrorCode;
    ASSERT_EQ(OpenWithIssuedPassword(back->sign, r), 0);
    EXPECT_EQ(r.kind, static_cast<uint32_t>(TV_R_PRESENT));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.r), r.length), IssuedRandom());

    CryptoCoreContext core;
    std::memset(&core, 0, sizeof(core));
    PointAt(core, back->sign);
    const char message[] = "signed after the old card";
    const CertBlob data = {sizeof(message) - 1, reinterpret_cast<uint8_t*>(const_cast<char*>(message))};
    CertBlob signature = {};
    EXPECT_EQ(cert_SignData(&core, &data, &signature, 1), 0);
    EXPECT_GT(signature.length, 0u);
    CertBlob content = {};
    EXPECT_EQ(cert_VerifySignedData(&core, &signature, &content), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(content.data), content.length), message);
    cert_MemFree(signature.data);
    cert_MemFree(content.data);
}

TEST_F(OldCard, RefusesACertificateTooLargeBeforeAskingAnything) {
    auto source = NewHostSet(IssuedSet());
    source->sign.medium = TV_MEDIUM_SMARTCARD;
    source->sign.certificateLength = 1500;
    std::memset(&source->sign.password, 0, sizeof(source->sign.password));
    MediaIoTarget write = {nullptr, source.get()};
    LastErrorCode = 0;
    EXPECT_EQ(WriteToMedia(&write, SignItemList, kMediaWriteNamed, 0), -1);
    EXPECT_EQ(LastErrorCode, 3998);
}

class UsbKeyMaps : public ::testing::Test {
protected:
    void SetUp() override { AttachUsbKeyAlone(); }
    int Write(uint32_t operation, const char* map) {
        auto set = NewHostSet(IssuedSet());
        set->sign.medium = TV_MEDIUM_USBKEY;
        std::strcpy(set->sign.location, map);
        MediaIoTarget target = {nullptr, set.get()};
        const int result = WriteToMedia(&target, SignItemList, operation, 0);
        written_ = set->sign.location;
        return result;
    }
    std::string written_;
};

TEST_F(UsbKeyMaps, FreeMapsFillInOrderAndANamedWriteNeverLandsOnAnotherSet) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Write(kMediaWriteFirstFree, "map00"), 0);
    // The fourth set goes to map 3: the request names the map it used.
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_USBKEY);
    request.operation = kMediaWriteFirstFree;
    std::strcpy(request.items.name, "map00");
    ASSERT_EQ(MEDIA_dispatch(&request), 0);
    EXPECT_STREQ(request.items.name, "map03");

    // Reading the next set after map 1 finds map 2.
    MEDIA_init_request(&request, TV_MEDIUM_USBKEY);
    request.operation = kMediaReadNext;
    std::strcpy(request.items.name, "map01");
    ASSERT_EQ(MEDIA_dispatch(&request), 0);
    EXPECT_STREQ(request.items.name, "map02");

    // A named write to the empty map 7 would have hit map 8's set.
    ASSERT_EQ(Write(kMediaWriteFirstFree, "map08"), 0);
    LastErrorCode = 0;
    EXPECT_EQ(Write(kMediaWriteNamed, "map07"), -1);
    EXPECT_EQ(LastErrorCode, kErrNoSpace);
}

TEST_F(UsbKeyMaps, AFullKeyTakesNoMoreSets) {
    for (int i = 0; i < 20; ++i) ASSERT_EQ(Write(kMediaWriteFirstFree, "map00"), 0) << i;
    LastErrorCode = 0;
    EXPECT_EQ(Write(kMediaWriteFirstFree, "map00"), -1);
    EXPECT_EQ(LastErrorCode, kErrNoSpace);
}

TEST_F(UsbKeyMaps, ReadinessCheckFindsTheModuleThatSeesTheKey) {
    SetUsbKey(true, "", 5, "MLTQKey.dll");
    SetConfig("MISC_MEDIA_LIST", "rozarizida.dll;MLTQKey.dll");
    EXPECT_EQ(MiscCheck(), 0);
    char name[64] = {};
    const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey);
    ASSERT_TRUE(key);
    RegGetString(key.get(), "MISC_MEDIA_API", name, "", sizeof(name) - 1);
    EXPECT_STREQ(name, "MLTQKey.dll");
    EXPECT_EQ(MiscCheck(), 0);
}

} // namespace
} // namespace tarvo::test

namespace tarvo::test {
namespace {

TEST(SwitchedOffMedia, FailWithTheirCodesBeforeAnyModuleIsAsked) {
    struct Case {
        const char* value;
        int (*check)();
        int code;
    };
    const Case cases[] = {
        {"USE_SMARTCARD", [] { return ICCardCheck(); }, 3000},
        {"USE_MISCMEDIA", [] { return MiscCheck(); }, kErrMediumOff},
        {"USE_DISKETTE",
         [] {
             CAnsiString folder;
             return FDCheck(folder, TV_CA_OWN, 0, 0);
         },
         kErrMediumOff},
    };
    for (const Case& c : cases) {
        SetConfig(c.value, "f");
        LastErrorCode = 0;
        EXPECT_EQ(c.check(), -1) << c.value;
        EXPECT_EQ(LastErrorCode, c.code) << c.value;
        SetConfig(c.value, "t");
    }
}

TEST(Drives, TheRemovableDriveIsListedAndTheWindowsDriveNever) {
    char list[kDriveListSize] = {};
    const int count = GetDriveList(list, 0, 0, 0);
    bool removable = false;
    for (int i = 0; i < count; ++i) {
        EXPECT_NE(list[i * 4], 'C');
        if (std::strcmp(list + i * 4, "E:\\") == 0) removable = true;
    }
    EXPECT_TRUE(removable);
    EXPECT_EQ(list[count * 4], 0);
    EXPECT_EQ(GetDriveList(nullptr, 0, 0, 0), count);
}

TEST(Backup, CopiesTheSetToItsTargetMedium) {
    auto set = NewHostSet(IssuedSet());
    std::strcpy(set->sign.location, "cn=backup()0001,ou=personal4IB,o=Kestrelia,c=KR");
    set->sign.targetMedium = TV_MEDIUM_DRIVE('E');
    MediaIoTarget target = {nullptr, set.get()};
    ASSERT_EQ(CopyToDiskette(&target, 0), 1);
    CAnsiString folder;
    ASSERT_EQ(RDCheck(folder, TV_MEDIUM_DRIVE('E'), TV_CA_OWN, 0, 0), 0);
    const std::string copy = std::string(folder.GetBuffer()) + "\\" + set->sign.location + "\\signCert.der";
    EXPECT_NE(::GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << copy;
    EXPECT_EQ(set->sign.medium, IssuedSet().sign.medium); // the caller's context is left as it was
    EXPECT_EQ(CopyToDiskette(nullptr, 0), 0);
}

} // namespace
} // namespace tarvo::test

namespace tarvo::test {
namespace {

TEST_F(OldCard, DeletingACardSetTakesTheKeyManagementPairWithIt) {
    SetCard("new");
    auto set = SetOn(TV_MEDIUM_SMARTCARD);
    set->keySetKind = TV_KEYSET_BOTH;
    set->km = set->sign;
    MediaIoTarget target = {nullptr, set.get()};
    ASSERT_EQ(WriteToMedia(&target, FullItemList, kMediaWriteNamed, 0), 0);
    ASSERT_EQ(WriteToMedia(&target, FullItemList, kMediaDelete, 0), 0);
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_SMARTCARD);
    request.operation = kMediaReadNamed;
    std::strcpy(request.items.cardPin, kCardPin);
    char buffer[2048];
    AddMediaItem(request.items, "kmcert", buffer, sizeof(buffer));
    AddMediaItem(request.items, "kmkey", buffer, sizeof(buffer));
    EXPECT_NE(MEDIA_dispatch(&request), 0);
    // A card that holds no such records still deletes.
    EXPECT_EQ(WriteToMedia(&target, FullItemList, kMediaDelete, 0), 0);
}

} // namespace
} // namespace tarvo::test

namespace tarvo::test {
namespace {

TEST_F(OldCard, AWriteFailsWhenEitherMapFails) {
    SetCard("new");
    // The signing map cannot be written: a file stands where its folder goes.
    char base[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, base);
    const std::string blocker = std::string(base) + "\\TarvoIC\\map00";
    ::CloseHandle(::CreateFileA(blocker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_SMARTCARD);
    request.operation = kMediaWriteNamed;
    std::strcpy(request.items.cardPin, kCardPin);
    char data[4] = {'d', 'a', 't', 'a'};
    AddMediaItem(request.items, "signcert", data, sizeof(data), sizeof(data));
    AddMediaItem(request.items, "kmcert", data, sizeof(data), sizeof(data));
    LastErrorCode = 0;
    EXPECT_NE(MEDIA_dispatch(&request), 0);
    EXPECT_EQ(LastErrorCode, 3005);
    ::DeleteFileA(blocker.c_str());
}

} // namespace
} // namespace tarvo::test
