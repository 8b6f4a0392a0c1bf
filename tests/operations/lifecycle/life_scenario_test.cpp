// A certificate's whole life as a host and its user go through it, through
// the exports and the real dialogs: issue, sign, change the password, back it
// up to the removable drive, remove and recover it, move it to a card, renew
// and revoke it, looking at the medium after each step. And a write that
// fails half-way through a password change or a move leaves a set that
// still signs.
#include "foundation/ansi_string.h"
#include "media/disk/disk_checks.h"
#include "resources/ids.h"
#include "resources/lifecycle_ids.h"
#include "resources/selection_ids.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host_set.h"
#include "tests/support/host_suite.h"
#include "tests/support/storage_dialog.h"

#include "tarvoif.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace tarvo::test {
namespace {

constexpr uint32_t kIssue = 1, kRenew = 4, kRevoke = 16, kBackup = 32, kRecover = 64, kChangePassword = 128;
constexpr uint8_t kDriveE = TV_MEDIUM_DRIVE('E');
constexpr char kChangedPassword[] = "Changed#2026pw";
constexpr char kStorageTitle[] = "저장매체 선택";

bool Exists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Folder(uint8_t medium) {
    CAnsiString folder;
    CheckMediaByType(folder, medium, TV_CA_OWN, 0);
    return folder.GetBuffer() ? folder.GetBuffer() : "";
}

std::string CardMap() {
    return LocalAppData() + "\\TarvoIC\\map00";
}

std::string Bytes(const uint8_t* data, uint32_t length) {
    return std::string(reinterpret_cast<const char*>(data), length);
}

// The removable drive is chosen from the menu its entry opens.
void ChooseDriveE(DialogDriver& d, HWND dialog) {
    HWND list = ::GetDlgItem(dialog, IDC_STORAGE_LIST);
    int index = -1;
    for (int i = 0; i < ListView_GetItemCount(list); ++i)
        if (StorageEntry(dialog, i) == "이동식") index = i;
    ASSERT_GE(index, 0);
    ClickStorageEntry(dialog, index);
    HWND menu = WaitForDriveMenu(d);
    ASSERT_NE(menu, nullptr);
    PickFirstDrive(menu);
    for (int i = 0; i < 40 && !DialogDriver::IsEnabled(dialog, IDOK); ++i) d.Pause(50);
    EXPECT_EQ(StorageEntry(dialog, index), "E:\\ (이동식)");
}

void TypeCardPin(DialogDriver& d) {
    HWND w = d.WaitForDialog("비밀번호(PIN)");
    d.Type(w, IDC_PIN_EDIT, kCardPin);
    d.Click(w, IDOK);
    d.WaitGone(w);
}

class Life : public HostSuite {
protected:
    static void SetUpTestSuite() {
        HostSuite::SetUpTestSuite();
        ClearStandinMedia();
        SetConfig("USE_SMARTCARD", "t");
        SetConfig("USE_MISCMEDIA", "f");
        SetConfig("USE_PKCS11", "f");
        SetCard("new");
    }

    static int Manage(SD_API_CONTEXT_NEW& context, uint32_t op) {
        return HOST_EXPORT(tv_if_CertManager)(&context, op);
    }

    // Watches the library and the crypto core it loaded: blocks they hand
    // each other are taken and given back within the two.
    static void WatchLibraryAndCore() {
        ASSERT_GT(WatchAllocations(library_->handle()), 0);
        ASSERT_GT(WatchAllocations(::GetModuleHandleA("TarvoCM.dll")), 0);
    }

    // The set of that DN on a medium as the media give it, with a password.
    static HostSet Stored(uint8_t medium, const char* dn, const char* password = nullptr) {
        HostSet found;
        ForEachListed([&](const CertSetNode& n) {
            // A card's or USB key's node carries no DN: its set is read to see
            // whose it is.
            if (n.medium != medium) return true;
            const bool nameless = medium == TV_MEDIUM_SMARTCARD || medium == TV_MEDIUM_USBKEY;
            if (!nameless && (!n.subjectDn || std::strcmp(n.subjectDn, dn) != 0)) return true;
            auto context = NewHostSet();
            // A card's set is read after its PIN.
            const INT_PTR read =
                DialogDriver::Run([&] { return HOST_EXPORT(tv_if_CurrentCertSetRead)(&n, context.get()); },
                                  [&](DialogDriver& d) {
                                      if (n.medium != TV_MEDIUM_SMARTCARD) return d.Pause(100);
                                      TypeCardPin(d);
                                  });
            if (read != 1 || std::strcmp(context->sign.subjectDn, dn) != 0) return true;
            // Where it was found, as a selection would have left it.
            for (CertKeySetBlock* block : {&context->sign, &context->km}) {
                block->medium = n.medium;
                if (n.location) std::strncpy(block->location, n.location, sizeof block->location - 1);
                if (!block->subjectDn[0]) std::strcpy(block->subjectDn, dn);
                std::strcpy(block->cardPin, kCardPin);
            }
            context->caId = n.caId;
            context->position = n.position;
            found = std::move(context);
            return false;
        });
        if (found && password) {
            SetPassword(found->sign.password, password);
            SetPassword(found->km.password, password);
        }
        return found;
    }

    // Signs with the set and the given password; the content the signature
    // verifies to, or why there is none. A signature saved under a name in
    // the run folder is checked by openssl after the run.
    static std::string SignedContent(SD_API_CONTEXT_NEW& set, const char* password,
                                     const char* saveAs = nullptr) {
        PasswordValue value{};
        SetPassword(value, password);
        CertBlob signature{};
        const INT_PTR rc = DialogDriver::Run([&] { return SignMessage(set.sign, signature, &value); },
                                             [](DialogDriver& d) { d.Pause(200); });
        if (rc != 0) return "(not signed: " + std::to_string(LastCode()) + ")";
        std::string text = VerifiedContent(signature, saveAs);
        Release(signature);
        return text;
    }

    static void Issue(const char* reference, const char* dn, uint8_t target, bool askCardPin = false) {
        ASSERT_EQ(StandinCall<RegisterApplicantFn>("dev_CaRegisterApplicant")(reference, "AUTH-0001", dn,
                                                                              kHolderNumber, nullptr),
                  0);
        auto context = NewHostSet();
        std::strcpy(context->sign.referenceNumber, reference);
        std::strcpy(context->sign.authorisationCode, "AUTH-0001");
        context->sign.targetMedium = target;
        if (!askCardPin) std::strcpy(context->sign.cardPin, kCardPin);
        SetPassword(context->sign.newPassword, kSetPassword);
        const INT_PTR rc = DialogDriver::Run([&] { return Manage(*context, kIssue); },
                                             [&](DialogDriver& d) {
                                                 HWND terms = d.WaitForDialog("가입자 이용약관");
                                                 d.Click(terms, IDOK);
                                                 d.WaitGone(terms, 60000);
                                                 if (askCardPin) TypeCardPin(d);
                                             });
        ASSERT_EQ(rc, 1) << LastCode();
    }

    // A set issued onto a medium, as the media give it back.
    static HostSet IssuedOn(const char* reference, const char* dn, uint8_t medium = TV_MEDIUM_HARDDISK) {
        Issue(reference, dn, medium);
        return Stored(medium, dn, kSetPassword);
    }
};

TEST_F(Life, IssueSignChangeBackUpRemoveRecoverMoveRenewRevoke) {
    constexpr char kDn[] = "cn=세종()L001,ou=personal4IB,o=Kestrelia,c=KR";
    const std::string disk = Folder(TV_MEDIUM_HARDDISK) + "\\" + kDn;
    const std::string drive = Folder(kDriveE) + "\\" + kDn;

    // Every block the library and the core give back in the whole life is
    // looked in for the passwords and the card PIN that the host hands in.
    WatchLibraryAndCore();
    ASSERT_TRUE(LookInFreedBlocksFor({kSetPassword, kChangedPassword, kCardPin}));

    // Issued onto the hard disk after the terms were accepted.
    Issue("REF-L001", kDn, TV_MEDIUM_HARDDISK);
    for (const char* file : {"signCert.der", "signPri.key"}) EXPECT_TRUE(Exists(disk + "\\" + file)) << file;
    auto set = Stored(TV_MEDIUM_HARDDISK, kDn, kSetPassword);
    ASSERT_NE(set, nullptr);
    const std::string issuedCertificate = Bytes(set->sign.certificate, set->sign.certificateLength);
    EXPECT_EQ(SignedContent(*set, kSetPassword, "signed-issued.der"), kHostMessage);

    // The password changes on the medium: the key file is new, the old
    // password no longer opens it.
    const auto keyBefore = ReadFileBytes(disk + "\\signPri.key");
    SetPassword(set->sign.newPassword, kChangedPassword);
    SetPassword(set->km.newPassword, kChangedPassword);
    ASSERT_EQ(DialogDriver::Run([&] { return Manage(*set, kChangePassword); },
                                [](DialogDriver& d) { d.Pause(200); }),
              1)
        << LastCode();
    EXPECT_NE(ReadFileBytes(disk + "\\signPri.key"), keyBefore);
    set = Stored(TV_MEDIUM_HARDDISK, kDn, kChangedPassword);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SignedContent(*set, kChangedPassword, "signed-changed.der"), kHostMessage);
    EXPECT_NE(SignedContent(*set, kSetPassword), kHostMessage);

    // Backed up to the drive the user picks from the removable drives.
    ASSERT_EQ(DialogDriver::Run([&] { return Manage(*set, kBackup); },
                                [](DialogDriver& d) {
                                    HWND w = d.WaitForDialog(kStorageTitle);
                                    ChooseDriveE(d, w);
                                    d.Screenshot(w, "life_backup_storage");
                                    d.Click(w, IDOK);
                                    d.WaitGone(w);
                                }),
              1)
        << LastCode();
    EXPECT_TRUE(Exists(drive + "\\signCert.der")) << drive;
    EXPECT_TRUE(Exists(disk + "\\signCert.der")) << "a backup leaves the set where it was";

    // Removed from the hard disk, then recovered there from the drive.
    ASSERT_EQ(HOST_EXPORT(tv_if_RemoveFromMediaExt)(set.get()), 1) << LastCode();
    EXPECT_FALSE(Exists(disk));
    auto backup = Stored(kDriveE, kDn, kChangedPassword);
    ASSERT_NE(backup, nullptr);
    ASSERT_EQ(DialogDriver::Run([&] { return Manage(*backup, kRecover); },
                                [](DialogDriver& d) {
                                    HWND w = d.WaitForDialog(kStorageTitle);
                                    EXPECT_FALSE(OffersStorage(w, "이동식")) << "recovery is not to a drive";
                                    ChooseStorage(d, w, "하드디스크");
                                    d.Click(w, IDOK);
                                    d.WaitGone(w);
                                }),
              1)
        << LastCode();
    EXPECT_TRUE(Exists(disk + "\\signPri.key"));
    set = Stored(TV_MEDIUM_HARDDISK, kDn, kChangedPassword);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SignedContent(*set, kChangedPassword), kHostMessage);

    // Moved onto the card.
    set->sign.targetMedium = TV_MEDIUM_SMARTCARD;
    ASSERT_EQ(DialogDriver::Run([&] { return HOST_EXPORT(tv_if_ChangeStorageMediaExt)(set.get()); },
                                [](DialogDriver& d) { d.Pause(200); }),
              1)
        << LastCode();
    EXPECT_TRUE(Exists(CardMap() + "\\signcert"));
    EXPECT_TRUE(Exists(CardMap() + "\\signkey"));
    auto card = Stored(TV_MEDIUM_SMARTCARD, kDn, kChangedPassword);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(Bytes(card->sign.certificate, card->sign.certificateLength), issuedCertificate);
    EXPECT_EQ(SignedContent(*card, kChangedPassword, "signed-card.der"), kHostMessage);

    // Renewed on the card: a new certificate for the same key, in place.
    ASSERT_EQ(DialogDriver::Run([&] { return Manage(*card, kRenew); }, [](DialogDriver& d) { d.Pause(200); }),
              1)
        << LastCode();
    auto renewed = Stored(TV_MEDIUM_SMARTCARD, kDn, kChangedPassword);
    ASSERT_NE(renewed, nullptr);
    EXPECT_NE(Bytes(renewed->sign.certificate, renewed->sign.certificateLength), issuedCertificate);
    EXPECT_EQ(SignedContent(*renewed, kChangedPassword, "signed-renewed.der"), kHostMessage);
    // The hard-disk set of the same DN, which the card's was copied from, is
    // as it was: its certificate, under its password.
    auto own = Stored(TV_MEDIUM_HARDDISK, kDn, kChangedPassword);
    ASSERT_NE(own, nullptr) << "the renewal took the hard-disk set";
    EXPECT_EQ(Bytes(own->sign.certificate, own->sign.certificateLength), issuedCertificate);
    EXPECT_EQ(SignedContent(*own, kChangedPassword, "signed-disk-kept.der"), kHostMessage);

    // Revoked: the card no longer holds it.
    ASSERT_EQ(
        DialogDriver::Run([&] { return Manage(*renewed, kRevoke); }, [](DialogDriver& d) { d.Pause(200); }),
        1)
        << LastCode();
    EXPECT_FALSE(Exists(CardMap() + "\\signcert"));
    EXPECT_EQ(Stored(TV_MEDIUM_SMARTCARD, kDn), nullptr);

    const long withFirst = FreedBlocksWithSecret(0), withChanged = FreedBlocksWithSecret(1),
               withPin = FreedBlocksWithSecret(2);
    LookInFreedBlocksFor(nullptr);
    EXPECT_EQ(withFirst, 0) << "freed blocks that held the first password";
    EXPECT_EQ(withChanged, 0) << "freed blocks that held the changed password";
    EXPECT_EQ(withPin, 0) << "freed blocks that held the card PIN";
}

// Both passwords of a change typed into its dialog reach the medium, and no
// block the library gives back on the way holds either, nor the card PIN
// the host's context carries: through the context's export and the block's.
TEST_F(Life, APasswordChangeInItsDialogLeavesNeitherPasswordInFreedMemory) {
    struct {
        const char* reference;
        const char* dn;
        std::function<int(SD_API_CONTEXT_NEW&)> change;
    } cases[] = {
        {"REF-L006", "cn=장영실()L006,ou=personal4IB,o=Kestrelia,c=KR",
         [](SD_API_CONTEXT_NEW& set) { return Manage(set, kChangePassword); }},
        {"REF-L008", "cn=이순신()L008,ou=personal4IB,o=Kestrelia,c=KR",
         [](SD_API_CONTEXT_NEW& set) { return HOST_EXPORT(tv_if_CertManager_ChangePWD)(&set.sign); }},
    };
    WatchLibraryAndCore();
    for (const auto& c : cases) {
        Issue(c.reference, c.dn, TV_MEDIUM_HARDDISK);
        auto set = Stored(TV_MEDIUM_HARDDISK, c.dn);
        ASSERT_NE(set, nullptr);
        ASSERT_STREQ(set->sign.cardPin, kCardPin);
        ASSERT_TRUE(LookInFreedBlocksFor({kSetPassword, kChangedPassword, kCardPin}));
        const INT_PTR rc = DialogDriver::Run([&] { return c.change(*set); },
                                             [](DialogDriver& d) {
                                                 HWND w = d.WaitForDialog("인증서(전자서명) 비밀번호 입력");
                                                 d.Type(w, IDC_PWC_CURRENT, kSetPassword);
                                                 d.Type(w, IDC_PWC_NEW, kChangedPassword);
                                                 d.Type(w, IDC_PWC_CONFIRM, kChangedPassword);
                                                 d.Click(w, IDOK);
                                                 d.WaitGone(w);
                                             });
        const long withOld = FreedBlocksWithSecret(0), withNew = FreedBlocksWithSecret(1),
                   withPin = FreedBlocksWithSecret(2);
        LookInFreedBlocksFor(nullptr);
        ASSERT_EQ(rc, 1) << c.reference << ": " << LastCode();
        EXPECT_EQ(withOld, 0) << c.reference << ": blocks that held the old password";
        EXPECT_EQ(withNew, 0) << c.reference << ": blocks that held the new password";
        EXPECT_EQ(withPin, 0) << c.reference << ": blocks that held the card PIN";
        set = Stored(TV_MEDIUM_HARDDISK, c.dn, kChangedPassword);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(SignedContent(*set, kChangedPassword), kHostMessage) << c.reference;
    }
}

// Runs an export while another program holds a file open, so that nothing
// can write it; what the export returned.
int WhileHeld(const std::string& path, const std::function<int()>& call) {
    HANDLE held =
        ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE) << path;
    const INT_PTR rc = DialogDriver::Run([&] { return call(); }, [](DialogDriver& d) { d.Pause(200); });
    ::CloseHandle(held);
    return static_cast<int>(rc);
}

// A record that cannot be written (another program holds it open) stops the
// change, move or renewal half-way; the set on the medium still signs with
// what opened it.
TEST_F(Life, AWriteThatFailsLeavesASetThatStillSigns) {
    constexpr char kDn[] = "cn=정약용()L002,ou=personal4IB,o=Kestrelia,c=KR";
    const std::string disk = Folder(TV_MEDIUM_HARDDISK) + "\\" + kDn;
    Issue("REF-L002", kDn, TV_MEDIUM_HARDDISK);
    auto set = Stored(TV_MEDIUM_HARDDISK, kDn, kSetPassword);
    ASSERT_NE(set, nullptr);

    SetPassword(set->sign.newPassword, kChangedPassword);
    SetPassword(set->km.newPassword, kChangedPassword);
    EXPECT_EQ(WhileHeld(disk + "\\signPri.key", [&] { return Manage(*set, kChangePassword); }), 0);
    set = Stored(TV_MEDIUM_HARDDISK, kDn, kSetPassword);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SignedContent(*set, kSetPassword), kHostMessage);

    ::CreateDirectoryA(CardMap().c_str(), nullptr);
    set->sign.targetMedium = TV_MEDIUM_SMARTCARD;
    EXPECT_EQ(WhileHeld(CardMap() + "\\signkey",
                        [&] { return HOST_EXPORT(tv_if_ChangeStorageMediaExt)(set.get()); }),
              0);
    set = Stored(TV_MEDIUM_HARDDISK, kDn, kSetPassword);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(SignedContent(*set, kSetPassword), kHostMessage);
    EXPECT_EQ(Stored(TV_MEDIUM_SMARTCARD, kDn, kSetPassword), nullptr) << "half a set stays on the card";
    EXPECT_FALSE(Exists(CardMap() + "\\signcert"));

    // A renewal on the hard disk whose last file cannot be written leaves the
    // set that was there, whole: its certificate with its key.
    const std::string certificate = Bytes(set->sign.certificate, set->sign.certificateLength);
    EXPECT_EQ(WhileHeld(disk + "\\kmPri.key", [&] { return Manage(*set, kRenew); }), 0);
    set = Stored(TV_MEDIUM_HARDDISK, kDn, kSetPassword);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Bytes(set->sign.certificate, set->sign.certificateLength), certificate)
        << "the failed renewal left its certificate";
    EXPECT_EQ(SignedContent(*set, kSetPassword), kHostMessage);
}

// An issue to the card asks the card's PIN and leaves nothing on the hard
// disk; a reissue puts new keys on the card in place of the old ones, and
// one onto the hard disk takes the set off the card.
TEST_F(Life, AnIssueToTheCardAsksItsPinAndAReissueReplacesItThere) {
    ClearStandinMedia();
    constexpr char kDn[] = "cn=김정호()L003,ou=personal4IB,o=Kestrelia,c=KR";
    Issue("REF-L003", kDn, TV_MEDIUM_SMARTCARD, true);
    EXPECT_FALSE(Exists(Folder(TV_MEDIUM_HARDDISK) + "\\" + kDn)) << "the core's hard-disk copy stays";
    auto card = Stored(TV_MEDIUM_SMARTCARD, kDn, kSetPassword);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(SignedContent(*card, kSetPassword), kHostMessage);
    const std::string key = Bytes(card->sign.privateKey, card->sign.privateKeyLength);

    card->sign.targetMedium = TV_MEDIUM_SMARTCARD; // the new keys go where the old ones are
    ASSERT_EQ(DialogDriver::Run([&] { return Manage(*card, 2); }, [](DialogDriver& d) { d.Pause(200); }), 1)
        << LastCode();
    auto reissued = Stored(TV_MEDIUM_SMARTCARD, kDn, kSetPassword);
    ASSERT_NE(reissued, nullptr);
    EXPECT_NE(Bytes(reissued->sign.privateKey, reissued->sign.privateKeyLength), key);
    EXPECT_EQ(SignedContent(*reissued, kSetPassword), kHostMessage);
    EXPECT_FALSE(Exists(Folder(TV_MEDIUM_HARDDISK) + "\\" + kDn));

    // Reissued onto the hard disk: the card's set, whose keys are replaced,
    // leaves the card.
    reissued->sign.targetMedium = TV_MEDIUM_HARDDISK;
    SetPassword(reissued->sign.newPassword, kSetPassword);
    ASSERT_EQ(DialogDriver::Run([&] { return Manage(*reissued, 2); }, [](DialogDriver& d) { d.Pause(200); }),
              1)
        << LastCode();
    EXPECT_EQ(Stored(TV_MEDIUM_SMARTCARD, kDn), nullptr) << "the old set stayed on the card";
    auto disk = Stored(TV_MEDIUM_HARDDISK, kDn, kSetPassword);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(SignedContent(*disk, kSetPassword, "signed-card-to-disk.der"), kHostMessage);
}

// A card's set as tv_if_CurrentCertSetRead gives it is of no known kind: a
// password change of it through the runner fails with its code and leaves
// the card's set under its password.
TEST_F(Life, APasswordChangeOfACardSetOfUnknownKindFailsWithItsCode) {
    ClearStandinMedia();
    constexpr char kDn[] = "cn=정약용()L012,ou=personal4IB,o=Kestrelia,c=KR";
    auto card = IssuedOn("REF-L012", kDn, TV_MEDIUM_SMARTCARD);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->keySetKind, uint32_t{TV_KEYSET_UNKNOWN});
    SetPassword(card->sign.newPassword, kChangedPassword);
    SetPassword(card->km.newPassword, kChangedPassword);
    EXPECT_EQ(DialogDriver::Run([&] { return Manage(*card, kChangePassword); },
                                [](DialogDriver& d) { d.Pause(200); }),
              0);
    EXPECT_EQ(LastCode(), 2023);
    auto after = Stored(TV_MEDIUM_SMARTCARD, kDn, kSetPassword);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(SignedContent(*after, kSetPassword, "signed-card-unchanged.der"), kHostMessage);
}

// A renewal on the USB key puts the renewed set in the key's map in place of
// the old one; the hard-disk set of the same DN, which the key's was copied
// from, keeps its certificate, and no other copy is left on the PC.
TEST_F(Life, ARenewalOnTheUsbKeyReplacesItThereAndLeavesTheHardDiskSet) {
    ClearStandinMedia();
    // The host lists USB keys; they are walked when no card is in the reader.
    struct Restore {
        ~Restore() {
            HOST_EXPORT(tv_if_SetMiscMedia)(0);
            SetCard("new");
        }
    } restore;
    SetCard("none");
    HOST_EXPORT(tv_if_SetMiscMedia)(2);
    SetUsbKey(true);
    UseUsbModule("rozarizida.dll");
    constexpr char kDn[] = "cn=최무선()L011,ou=personal4IB,o=Kestrelia,c=KR";
    auto set = IssuedOn("REF-L011", kDn);
    ASSERT_NE(set, nullptr);
    const std::string issued = Bytes(set->sign.certificate, set->sign.certificateLength);
    set->sign.targetMedium = TV_MEDIUM_USBKEY;
    ASSERT_EQ(DialogDriver::Run([&] { return HOST_EXPORT(tv_if_ChangeStorageMediaExt)(set.get()); },
                                [](DialogDriver& d) { d.Pause(200); }),
              1)
        << LastCode();
    auto key = Stored(TV_MEDIUM_USBKEY, kDn, kSetPassword);
    ASSERT_NE(key, nullptr) << "the key holds no set of the DN";

    ASSERT_EQ(DialogDriver::Run([&] { return Manage(*key, kRenew); }, [](DialogDriver& d) { d.Pause(200); }),
              1)
        << LastCode();
    auto renewed = Stored(TV_MEDIUM_USBKEY, kDn, kSetPassword);
    ASSERT_NE(renewed, nullptr);
    EXPECT_STREQ(renewed->sign.location, "map00") << "the renewed set went to another map";
    EXPECT_NE(Bytes(renewed->sign.certificate, renewed->sign.certificateLength), issued);
    EXPECT_EQ(SignedContent(*renewed, kSetPassword, "signed-usbkey-renewed.der"), kHostMessage);
    auto own = Stored(TV_MEDIUM_HARDDISK, kDn, kSetPassword);
    ASSERT_NE(own, nullptr) << "the renewal took the hard-disk set";
    EXPECT_EQ(Bytes(own->sign.certificate, own->sign.certificateLength), issued);
    EXPECT_EQ(SignedContent(*own, kSetPassword, "signed-usbkey-disk-kept.der"), kHostMessage);
}

// The card's PIN typed into its prompt, at the issue and again at a read of
// the set, and the host's password of the new set: no block the library or
// the core gives back holds any of them.
TEST_F(Life, ACardsPinTypedInItsPromptLeavesNoFreedBlockHoldingIt) {
    ClearStandinMedia();
    constexpr char kDn[] = "cn=허준()L007,ou=personal4IB,o=Kestrelia,c=KR";
    WatchLibraryAndCore();
    ASSERT_TRUE(LookInFreedBlocksFor({kCardPin, kSetPassword}));
    Issue("REF-L007", kDn, TV_MEDIUM_SMARTCARD, true);
    auto card = Stored(TV_MEDIUM_SMARTCARD, kDn);
    const long withPin = FreedBlocksWithSecret(0), withPassword = FreedBlocksWithSecret(1);
    LookInFreedBlocksFor(nullptr);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(withPin, 0) << "blocks that held the PIN";
    EXPECT_EQ(withPassword, 0) << "blocks that held the password";
    SetPassword(card->sign.password, kSetPassword);
    EXPECT_EQ(SignedContent(*card, kSetPassword), kHostMessage);
}

// Without a target the move asks for one, the set's own medium left out; the
// card chosen there asks its PIN, and the set lands on it.
TEST_F(Life, AMoveWithoutATargetAsksWhereAndTheCardsPin) {
    ClearStandinMedia();
    constexpr char kDn[] = "cn=신사임당()L004,ou=personal4IB,o=Kestrelia,c=KR";
    auto set = IssuedOn("REF-L004", kDn);
    ASSERT_NE(set, nullptr);
    set->sign.targetMedium = TV_MEDIUM_NONE;
    std::memset(set->sign.cardPin, 0, sizeof set->sign.cardPin);
    const INT_PTR rc = DialogDriver::Run([&] { return HOST_EXPORT(tv_if_ChangeStorageMediaExt)(set.get()); },
                                         [](DialogDriver& d) {
                                             HWND w = d.WaitForDialog(kStorageTitle);
                                             EXPECT_FALSE(OffersStorage(w, "하드디스크"))
                                                 << "the set's own medium is offered";
                                             ASSERT_TRUE(PostStorageChoice(w, "저장토큰"));
                                             TypeCardPin(d);
                                             WaitForStorageOk(d, w);
                                             d.Click(w, IDOK);
                                             d.WaitGone(w);
                                         });
    ASSERT_EQ(rc, 1) << LastCode();
    auto card = Stored(TV_MEDIUM_SMARTCARD, kDn, kSetPassword);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(SignedContent(*card, kSetPassword), kHostMessage);
}

// An update fetches the subject's current certificate from the directory
// and writes it over the set's: a suspended certificate the authority made
// valid again comes back so. After a renewal the directory's certificate is
// of the new keys; it is refused rather than written over a set whose key
// it does not certify.
TEST_F(Life, AnUpdateWritesOnlyACertificateOfTheSetsOwnKey) {
    constexpr char kDn[] = "cn=최무선()L005,ou=personal4IB,o=Kestrelia,c=KR";
    auto set = IssuedOn("REF-L005", kDn);
    ASSERT_NE(set, nullptr);
    const std::string issued = Bytes(set->sign.certificate, set->sign.certificateLength);
    set->sign.targetMedium = kDriveE;
    ASSERT_EQ(HOST_EXPORT(tv_if_ChangeStorageMediaExt)(set.get()), 1) << LastCode();

    // The drive's copy holds a damaged certificate; the update mends it.
    const std::string drive = Folder(kDriveE) + "\\" + kDn;
    auto copy = Stored(kDriveE, kDn);
    ASSERT_NE(copy, nullptr);
    copy->sign.certificateLength = 0;
    ASSERT_TRUE(WriteFileBytes(drive + "\\signCert.der", "broken", 6));
    ASSERT_EQ(DialogDriver::Run([&] { return HOST_EXPORT(tv_if_UpdateSignCert)(&copy->sign); },
                                [](DialogDriver& d) { d.Pause(200); }),
              1)
        << LastCode();
    copy = Stored(kDriveE, kDn, kSetPassword);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(copy->sign.certificate, copy->sign.certificateLength), issued);
    EXPECT_EQ(SignedContent(*copy, kSetPassword), kHostMessage);

    // Renewed on the hard disk: new keys, and the drive's copy keeps its own.
    set = Stored(TV_MEDIUM_HARDDISK, kDn, kSetPassword);
    ASSERT_EQ(DialogDriver::Run([&] { return Manage(*set, kRenew); }, [](DialogDriver& d) { d.Pause(200); }),
              1)
        << LastCode();
    EXPECT_EQ(DialogDriver::Run([&] { return HOST_EXPORT(tv_if_UpdateSignCert)(&copy->sign); },
                                [](DialogDriver& d) { d.Pause(200); }),
              0);
    EXPECT_EQ(LastCode(), 2078);
    copy = Stored(kDriveE, kDn, kSetPassword);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(copy->sign.certificate, copy->sign.certificateLength), issued);
    EXPECT_EQ(SignedContent(*copy, kSetPassword), kHostMessage) << "the copy still signs";
}

// A soft token the runner finds through the driver list: the one driver,
// attached with its PIN; the media switches let the scans look at it.
class TokenLife : public Life {
protected:
    static constexpr char kDriver[] = "tvlife.dll";
    static constexpr char kPin[] = "97531864";

    void SetUp() override {
        ClearStandinMedia();
        SetCard("new");
        ASSERT_TRUE(ListTokenDriver(kDriver));
        ASSERT_EQ(StandinCall<TokenCreateFn>("dev_TokenCreate")(kDriver, kPin, 0), 0);
        SetConfig("USE_PKCS11", "t");
    }

    void TearDown() override {
        SetConfig("USE_PKCS11", "f");
        TokenLibRequest end{};
        cert_HSM_LibManager(TV_TOKEN_END_SESSION, &end, 0);
        ::DeleteFileA(TokenDriverList().c_str());
    }

    // The sets the token lists, as a host's search finds them.
    static int TokenSets() {
        int count = 0;
        ForEachListed([&](const CertSetNode& n) {
            count += n.medium == TV_MEDIUM_PKCS11;
            return true;
        });
        return count;
    }

    // The token's set as a host selects it, with the token's PIN.
    static HostSet TokenSet() {
        auto chosen = NewHostSet();
        chosen->sign.medium = TV_MEDIUM_PKCS11;
        SetPassword(chosen->sign.password, kPin);
        const INT_PTR chose = DialogDriver::Run(
            [&] { return HOST_EXPORT(tv_if_CertSetSelectExt)(chosen.get(), 0x20000000, 0x100f0001); },
            [](DialogDriver& d) { d.Pause(200); });
        if (chose != 1 || chosen->sign.medium != TV_MEDIUM_PKCS11) return nullptr;
        return chosen;
    }
};

// An issue onto the token puts the set there and nowhere else; its renewal
// replaces it on the token; a reissue onto the card takes it off the token.
// At each step the token, the card and the hard disk hold exactly the sets
// the user should have, and the set that should sign does, with the key
// where it lives.
TEST_F(TokenLife, AnIssueRenewalAndReissueOnAndOffTheTokenLeaveTheSetsTheUserShouldHave) {
    constexpr char kDn[] = "cn=장보고()L009,ou=personal4IB,o=Kestrelia,c=KR";
    const std::string disk = Folder(TV_MEDIUM_HARDDISK) + "\\" + kDn;
    ASSERT_EQ(StandinCall<RegisterApplicantFn>("dev_CaRegisterApplicant")("REF-L009", "AUTH-0001", kDn,
                                                                          kHolderNumber, nullptr),
              0);
    auto context = NewHostSet();
    std::strcpy(context->sign.referenceNumber, "REF-L009");
    std::strcpy(context->sign.authorisationCode, "AUTH-0001");
    std::strcpy(context->sign.operationText, "NO_CPS");
    std::strcpy(context->sign.driverModule, kDriver);
    context->sign.targetMedium = TV_MEDIUM_PKCS11;
    SetPassword(context->sign.newPassword, kPin);
    ASSERT_EQ(DialogDriver::Run([&] { return Manage(*context, kIssue); },
                                [](DialogDriver& d) {
                                    // The driver carries no signature of trust: the user goes on.
                                    HWND box = d.WaitForMessageBox("보안토큰");
                                    d.Answer(box, IDOK);
                                    d.WaitGone(box);
                                }),
              1)
        << LastCode();
    EXPECT_EQ(TokenSets(), 1);
    EXPECT_FALSE(Exists(disk)) << "the issue left a copy on the hard disk";
    auto token = TokenSet();
    ASSERT_NE(token, nullptr) << "the token holds no set";
    EXPECT_STREQ(token->sign.subjectDn, kDn);
    const std::string issued = Bytes(token->sign.certificate, token->sign.certificateLength);
    EXPECT_EQ(SignedContent(*token, kPin, "signed-token-issued.der"), kHostMessage);

    // Renewed on the token: the new set takes the old one's place there.
    ASSERT_EQ(
        DialogDriver::Run([&] { return Manage(*token, kRenew); }, [](DialogDriver& d) { d.Pause(200); }), 1)
        << LastCode();
    EXPECT_EQ(TokenSets(), 1) << "the old set stayed beside the renewed one";
    EXPECT_FALSE(Exists(disk)) << "the renewal left a copy on the hard disk";
    auto renewed = TokenSet();
    ASSERT_NE(renewed, nullptr);
    EXPECT_NE(Bytes(renewed->sign.certificate, renewed->sign.certificateLength), issued);
    EXPECT_EQ(SignedContent(*renewed, kPin, "signed-token-renewed.der"), kHostMessage);

    // Reissued onto the card under a password of its own: off the token.
    renewed->sign.targetMedium = TV_MEDIUM_SMARTCARD;
    std::strcpy(renewed->sign.cardPin, kCardPin);
    SetPassword(renewed->sign.newPassword, kSetPassword);
    ASSERT_EQ(DialogDriver::Run([&] { return Manage(*renewed, 2); }, [](DialogDriver& d) { d.Pause(200); }),
              1)
        << LastCode();
    EXPECT_EQ(TokenSets(), 0) << "the old set stayed on the token";
    EXPECT_FALSE(Exists(disk)) << "the reissue left a copy on the hard disk";
    auto card = Stored(TV_MEDIUM_SMARTCARD, kDn, kSetPassword);
    ASSERT_NE(card, nullptr) << "the card holds no set of the DN";
    EXPECT_EQ(SignedContent(*card, kSetPassword, "signed-token-to-card.der"), kHostMessage);
}

// A USIM's set, like a token's, holds a reference where a key would be: a
// move refuses it as it does a token's set, and writes nothing.
TEST_F(Life, AMoveFromATokenOrUsimIsRefusedAndWritesNothing) {
    ClearStandinMedia();
    for (const uint8_t medium : {TV_MEDIUM_PKCS11, TV_MEDIUM_USIM}) {
        auto block = std::make_unique<CertKeySetBlock>();
        std::memset(block.get(), 0, sizeof(CertKeySetBlock));
        block->medium = medium;
        block->targetMedium = kDriveE;
        std::strcpy(block->subjectDn, "cn=유관순()L010,ou=personal4IB,o=Kestrelia,c=KR");
        std::strcpy(reinterpret_cast<char*>(block->privateKey), "TVTOKEN:usim|set00");
        block->privateKeyLength = 18;
        std::memcpy(block->certificate, IssuedSet().sign.certificate, IssuedSet().sign.certificateLength);
        block->certificateLength = IssuedSet().sign.certificateLength;
        EXPECT_EQ(HOST_EXPORT(tv_if_ChangeStorageMedia)(block.get()), 0) << int{medium};
        EXPECT_EQ(LastCode(), 7103) << int{medium};
        EXPECT_FALSE(Exists(Folder(kDriveE) + "\\" + block->subjectDn)) << int{medium};
    }
}

} // namespace
} // namespace tarvo::test
