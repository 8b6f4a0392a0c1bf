// A real set moved from the hard disk to the removable drive and read back
// there, the refusals of the storage exports, and the files the restore
// writes.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/ansi_string.h"
#include "tests/support/host_set.h"
#include "tests/support/config.h"
#include "media/disk/disk_checks.h"
#include "tarvoif.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/host_suite.h"

namespace tarvo::test {
namespace {

constexpr char kDn[] = "cn=Storage Holder()E201,ou=personal4IB,o=Kestrelia,c=KR";
constexpr uint8_t kDriveE = TV_MEDIUM_REMOVABLE + 'E';

bool Exists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Folder(uint32_t medium) {
    CAnsiString folder;
    CheckMediaByType(folder, medium, TV_CA_OWN, 0);
    return folder.GetBuffer() ? folder.GetBuffer() : "";
}

using Storage = HostSuite;

TEST_F(Storage, AnIssuedSetMovesToTheRemovableDriveAndReadsBackThere) {
    auto set = NewHostSet();
    ASSERT_EQ(IssueSet(*set, "REF-S201", kDn), 1);
    set->sign.medium = TV_MEDIUM_HARDDISK;
    std::strcpy(set->sign.subjectDn, kDn);
    const std::string removable = Folder(kDriveE);
    ASSERT_FALSE(removable.empty());

    // Already where it is going: success, and nothing is written.
    set->sign.targetMedium = TV_MEDIUM_HARDDISK;
    EXPECT_EQ(HOST_EXPORT(tv_if_ChangeStorageMedia)(&set->sign), 1);
    EXPECT_FALSE(Exists(removable + "\\" + kDn));

    set->sign.targetMedium = kDriveE;
    const CertKeySetBlock before = set->sign;
    ASSERT_EQ(HOST_EXPORT(tv_if_ChangeStorageMedia)(&set->sign), 1);
    EXPECT_EQ(std::memcmp(&before, &set->sign, sizeof(before)), 0) << "the host's block was changed";
    EXPECT_TRUE(Exists(removable + "\\" + kDn + "\\signCert.der")) << removable;

    CertSetNode node{};
    node.medium = kDriveE;
    node.location = const_cast<char*>(kDn);
    auto read = NewHostSet();
    ASSERT_EQ(HOST_EXPORT(tv_if_CurrentCertSetRead)(&node, read.get()), 1);
    EXPECT_STREQ(read->sign.subjectDn, kDn);
    ASSERT_EQ(read->sign.certificateLength, set->sign.certificateLength);
    EXPECT_EQ(std::memcmp(read->sign.certificate, set->sign.certificate, set->sign.certificateLength), 0);
}

TEST_F(Storage, RestoreWritesOnlyWhatTheBlockHoldsIntoAPlainFolder) {
    auto block = std::make_unique<CertKeySetBlock>();
    std::memset(block.get(), 0, sizeof(CertKeySetBlock));
    std::strcpy(block->operationText, "restored-user");
    std::memcpy(block->certificate, "DER!", 4);
    block->certificateLength = 4;
    EXPECT_EQ(HOST_EXPORT(tv_if_RestoreCertificateInfo)(block.get()), 1);
    const std::string folder = Folder(TV_MEDIUM_HARDDISK) + "\\restored-user";
    EXPECT_EQ(ReadFileBytes(folder + "\\signCert.der").size(), 4u);
    EXPECT_FALSE(Exists(folder + "\\signPri.key"));

    // A length past its field is refused before anything is written.
    std::strcpy(block->operationText, "restored-long");
    block->privateKeyLength = sizeof(block->privateKey) + 1;
    EXPECT_EQ(HOST_EXPORT(tv_if_RestoreCertificateInfo)(block.get()), 0);
    EXPECT_EQ(LastCode(), 1008);
    EXPECT_FALSE(Exists(Folder(TV_MEDIUM_HARDDISK) + "\\restored-long"));
    block->privateKeyLength = 0;

    // The host's text names the folder: it may not climb out of it.
    std::strcpy(block->operationText, "..\\..\\escaped");
    EXPECT_EQ(HOST_EXPORT(tv_if_RestoreCertificateInfo)(block.get()), 0);
    EXPECT_EQ(LastCode(), 4);
    EXPECT_FALSE(Exists(Folder(TV_MEDIUM_HARDDISK) + "\\..\\..\\escaped"));
}

TEST_F(Storage, MissingArgumentsAreRefusedWithCodeThree) {
    struct Case {
        const char* name;
        int result;
    };
    for (const Case& c : {Case{"tv_if_ChangeStorageMedia", 0}, Case{"tv_if_UpdateSignCert", 0},
                          Case{"tv_if_RestoreCertificateInfo", 0}, Case{"tv_if_RemoveFromMedia", 0}}) {
        EXPECT_EQ(Export<decltype(&tv_if_ChangeStorageMedia)>(c.name)(nullptr), c.result) << c.name;
        EXPECT_EQ(LastCode(), 3) << c.name;
    }
    for (const Case& c : {Case{"tv_if_StoreContext", -1}, Case{"tv_if_ChangeStorageMediaExt", 0},
                          Case{"tv_if_RemoveFromMediaExt", 0}}) {
        EXPECT_EQ(Export<decltype(&tv_if_StoreContext)>(c.name)(nullptr), c.result) << c.name;
        EXPECT_EQ(LastCode(), 3) << c.name;
    }
    EXPECT_EQ(HOST_EXPORT(tv_if_CurrentCertSetRead)(nullptr, nullptr), -1);
}

TEST_F(Storage, ATokenSetDoesNotMoveAndUnknownMediaAreRefused) {
    auto block = std::make_unique<CertKeySetBlock>();
    std::memset(block.get(), 0, sizeof(CertKeySetBlock));
    block->medium = TV_MEDIUM_PKCS11;
    block->targetMedium = TV_MEDIUM_HARDDISK;
    EXPECT_EQ(HOST_EXPORT(tv_if_ChangeStorageMedia)(block.get()), 0);
    EXPECT_EQ(LastCode(), 7103);
    block->medium = TV_MEDIUM_HARDDISK;
    block->targetMedium = 99;
    EXPECT_EQ(HOST_EXPORT(tv_if_ChangeStorageMedia)(block.get()), 0);
    EXPECT_EQ(LastCode(), 4);
}

// The key-management pair of a kind-3 set is a bonus on a token; for a
// kind-2 set the move fails without it.
TEST_F(Storage, AFailedKeyManagementExportToATokenFailsTheMoveExceptForKindThree) {
    constexpr char kDriver[] = "tvtoken.dll";
    constexpr char kPin[] = "13579024";
    auto set = NewHostSet();
    ASSERT_EQ(IssueSet(*set, "REF-S202", "cn=Token Holder()E202,ou=personal4IB,o=Kestrelia,c=KR"), 1);
    struct Case {
        uint32_t kind;
        int result;
    };
    for (const Case& c : {Case{TV_KEYSET_UNKNOWN, 1}, Case{TV_KEYSET_BOTH, 0}}) {
        ASSERT_EQ(StandinCall<TokenCreateFn>("dev_TokenCreate")(kDriver, kPin, 0), 0);
        TokenLibRequest login{};
        std::strcpy(login.driver, kDriver);
        std::strcpy(reinterpret_cast<char*>(login.pin.bytes), kPin);
        ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &login, 0x22100000), 0);
        auto work = NewHostSet(*set);
        std::memset(&work->sign.password, 0, sizeof(work->sign.password));
        std::strcpy(reinterpret_cast<char*>(work->sign.password.bytes), kSetPassword);
        work->sign.medium = TV_MEDIUM_HARDDISK;
        work->sign.targetMedium = TV_MEDIUM_PKCS11;
        work->keySetKind = c.kind;
        std::memset(&work->km, 0, sizeof(work->km)); // no key-management pair to export
        EXPECT_EQ(HOST_EXPORT(tv_if_ChangeStorageMediaExt)(work.get()), c.result) << "kind " << c.kind;
        TokenLibRequest end{};
        cert_HSM_LibManager(TV_TOKEN_END_SESSION, &end, 0);
    }
}

// A set chosen from a token is removed from it after the token's login with
// the PIN the context holds; afterwards the token lists nothing.
TEST_F(Storage, ASetIsRemovedFromItsToken) {
    constexpr char kDriver[] = "tvremove.dll";
    constexpr char kPin[] = "11223344";
    ASSERT_TRUE(ListTokenDriver(kDriver));

    auto set = NewHostSet();
    ASSERT_EQ(IssueSet(*set, "REF-S203", "cn=Token Remover()E203,ou=personal4IB,o=Kestrelia,c=KR"), 1);
    ASSERT_EQ(StandinCall<TokenCreateFn>("dev_TokenCreate")(kDriver, kPin, 0), 0);
    TokenLibRequest login{};
    std::strcpy(login.driver, kDriver);
    std::strcpy(reinterpret_cast<char*>(login.pin.bytes), kPin);
    ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &login, 0x22100000), 0);
    const CertBlob key{set->sign.privateKeyLength, set->sign.privateKey};
    const CertBlob certificate{set->sign.certificateLength, set->sign.certificate};
    ASSERT_EQ(cert_export_HSM(kSetPassword, &key, &certificate, 0), 0);
    TokenLibRequest end{};
    cert_HSM_LibManager(TV_TOKEN_END_SESSION, &end, 0);

    auto chosen = NewHostSet();
    chosen->sign.medium = TV_MEDIUM_PKCS11;
    std::strcpy(reinterpret_cast<char*>(chosen->sign.password.bytes), kPin);
    ASSERT_EQ(HOST_EXPORT(tv_if_CertSetSelectExt)(chosen.get(), 0x20000000, 0x100f0001), 1) << LastCode();
    ASSERT_EQ(chosen->sign.medium, TV_MEDIUM_PKCS11);
    EXPECT_EQ(HOST_EXPORT(tv_if_RemoveFromMediaExt)(chosen.get()), 1) << LastCode();

    auto again = NewHostSet();
    again->sign.medium = TV_MEDIUM_PKCS11;
    std::strcpy(reinterpret_cast<char*>(again->sign.password.bytes), kPin);
    EXPECT_EQ(HOST_EXPORT(tv_if_CertSetSelectExt)(again.get(), 0x20000000, 0x100f0001), 0);
    EXPECT_EQ(LastCode(), 2500) << "the token still lists a set";
    ::DeleteFileA(TokenDriverList().c_str());
}

TEST_F(Storage, ReadinessFollowsTheMediaSwitches) {
    auto check = HOST_EXPORT(tv_if_SelectStorageCheck);
    EXPECT_EQ(check(TV_MEDIUM_HARDDISK), 1);
    EXPECT_EQ(check(TV_MEDIUM_PKCS11), 1);
    SetConfig("USE_DISKETTE", "t");
    EXPECT_EQ(check(TV_MEDIUM_REMOVABLE), 1) << "E: is a removable drive";
    SetConfig("USE_FLOPPY", "f");
    EXPECT_EQ(check(TV_MEDIUM_DISKETTE), 0);
    EXPECT_EQ(LastCode(), 1024);
    SetConfig("USE_DISKETTE", "f");
    EXPECT_EQ(check(TV_MEDIUM_REMOVABLE), 0);
    EXPECT_EQ(LastCode(), 1024);
    EXPECT_EQ(check(77), 0);
    EXPECT_EQ(LastCode(), 1024);
    SetConfig("USE_DISKETTE", "t");
}

} // namespace
} // namespace tarvo::test
