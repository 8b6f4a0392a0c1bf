// The main road as a host walks it: select a set, sign with it, prove the
// signature; the refusals and failure codes on the way; and the mended
// faults of the runner and the engine's write-back.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/ansi_string.h"
#include "media/disk/disk_checks.h"
#include "operations/scan/engine_context.h"
#include "operations/selection/typed_password.h"
#include "foundation/files.h"
#include "resources/ids.h"
#include "resources/selection_ids.h"
#include "tarvoif.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host_set.h"
#include "tests/support/host_suite.h"

namespace tarvo::test {
namespace {

// The two subjects differ in the cn part alone, so that is what a subject filter has to tell them
// apart by.
constexpr char kFirstDn[] = "cn=홍길동()E001,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kSecondDn[] = "cn=김철수()E002,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kPasswordTitle[] = "인증서(전자서명) 비밀번호 입력";

// A null buffer becomes an empty string, since building a std::string from null is undefined.
std::string HardDiskFolder() {
    CAnsiString folder;
    HDCheck(folder, TV_CA_OWN, 0, 1);
    return folder.GetBuffer() ? folder.GetBuffer() : "";
}

// The tests depend on their order, which gtest keeps as written unless told to shuffle: the empty
// machine comes first, the second set is issued only after the tests that need a lone one, and the
// password limit comes last. Sets stay on the machine from one test to the next.
class Host : public HostSuite {
protected:
    // Looks the export up by name and calls it through the type of tv_if_CertSetSelect, so only
    // exports with that same signature may be named. 1 means a set was taken, 0 a failure whose
    // code is in LastCode().
    static int Select(CertKeySetBlock& block, const char* name = "tv_if_CertSetSelect") {
        return Export<decltype(&tv_if_CertSetSelect)>(name)(&block);
    }
    // The flag is set after the assertion, so a failed issue is tried again by the next test. The
    // assertion leaves only this function, which must return void for it; the caller goes on.
    static void IssueOnce(SD_API_CONTEXT_NEW& set, bool& issued, const char* reference, const char* dn) {
        if (issued) return;
        ASSERT_EQ(IssueSet(set, reference, dn), 1);
        issued = true;
    }
    static void EnsureFirstSet() { IssueOnce(first_, firstIssued_, "REF-E001", kFirstDn); }

    // Static because gtest builds a new fixture object for each test, while the issued sets have
    // to last through the suite.
    static inline SD_API_CONTEXT_NEW first_{};
    static inline bool firstIssued_ = false;
    static inline SD_API_CONTEXT_NEW second_{};
    static inline bool secondIssued_ = false;
};

// Runs first: nothing is on the machine yet.
TEST_F(Host, AnEmptyMachineGivesNothingFound) {
    CertKeySetBlock block{};
    EXPECT_EQ(Select(block), 0);
    EXPECT_EQ(LastCode(), 2500);

    // Starts as a pointer that is not null, so the null below proves that the failed search wrote
    // it.
    CertSetNode* list = reinterpret_cast<CertSetNode*>(1);
    EXPECT_EQ(HOST_EXPORT(tv_if_CertSetSearch)(&list, 0x10000000, 0x100f0002), -1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(LastCode(), 2500);
    // Counting reports the empty machine as 0, where the search fails with -1.
    EXPECT_EQ(HOST_EXPORT(tv_if_CountCertSet)(), 0);
}

TEST_F(Host, ALoneSetWithItsPasswordIsTakenAndSignsWithoutAsking) {
    EnsureFirstSet();
    CertKeySetBlock block{};
    SetPassword(block.password, kSetPassword);
    ASSERT_EQ(Select(block), 1) << LastCode();
    EXPECT_EQ(block.medium, TV_MEDIUM_HARDDISK);
    EXPECT_STREQ(block.subjectDn, kFirstDn);
    EXPECT_STRNE(block.location, "");
    ASSERT_EQ(block.certificateLength, first_.sign.certificateLength);
    EXPECT_EQ(std::memcmp(block.certificate, first_.sign.certificate, block.certificateLength), 0);
    // The password stays in the block, which lets the signing below go without a prompt.
    EXPECT_STREQ(reinterpret_cast<const char*>(block.password.bytes), kSetPassword);

    CertBlob signature{};
    // The script only waits: a window that opened during the signing would be one it does not
    // expect, and fail the test.
    const INT_PTR signedResult = DialogDriver::Run([&] { return SignMessage(block, signature); },
                                                   [](DialogDriver& d) { d.Pause(300); });
    ASSERT_EQ(signedResult, 0) << LastCode();
    EXPECT_EQ(VerifiedContent(signature, "signed-lone.der"), kHostMessage);
    Release(signature);
}

TEST_F(Host, AWrongGivenPasswordFailsAndLeavesTheTriedSetWithoutIt) {
    EnsureFirstSet();
    CertKeySetBlock block{};
    SetPassword(block.password, "wrong-password-1");
    EXPECT_EQ(Select(block), 0);
    EXPECT_EQ(LastCode(), 2417);
    // The failure still fills in the certificate of the set that was tried, but the password is
    // cleared.
    EXPECT_EQ(block.certificateLength, first_.sign.certificateLength);
    EXPECT_EQ(block.password.bytes[0], 0);
}

// The password typed once stays with the host's set; no block the library
// or the core gives back holds it.
TEST_F(Host, ASetWithoutPasswordAsksOnceAndTheSecondSignatureAsksNothing) {
    EnsureFirstSet();
    // Both modules are watched before the first call, and the text to look for is set before it is
    // typed; a block freed earlier would escape the count.
    ASSERT_GT(WatchAllocations(library_->handle()), 0);
    ASSERT_GT(WatchAllocations(::GetModuleHandleA("TarvoCM.dll")), 0);
    ASSERT_TRUE(LookInFreedBlocksFor(kSetPassword));
    CertKeySetBlock block{};
    ASSERT_EQ(Select(block), 1) << LastCode();
    // Selecting without a password succeeds and leaves it empty, so asking for it is put off to
    // the signing.
    EXPECT_EQ(block.password.bytes[0], 0);

    CertBlob signature{};
    INT_PTR result = DialogDriver::Run([&] { return SignMessage(block, signature); },
                                       [](DialogDriver& d) {
                                           HWND w = d.WaitForDialog(kPasswordTitle);
                                           d.Type(w, IDC_SIGN_PASSWORD_EDIT, kSetPassword);
                                           d.Click(w, IDOK);
                                           d.WaitGone(w);
                                       });
    ASSERT_EQ(result, 0) << LastCode();
    EXPECT_EQ(VerifiedContent(signature, "signed-prompted.der"), kHostMessage);
    Release(signature);
    // The signing wrote the typed password back into the host's block; the second run finds it
    // there and opens no window.
    EXPECT_STREQ(reinterpret_cast<const char*>(block.password.bytes), kSetPassword);

    result = DialogDriver::Run([&] { return SignMessage(block, signature); },
                               [](DialogDriver& d) { d.Pause(300); });
    EXPECT_EQ(result, 0);
    Release(signature);
    EXPECT_EQ(FreedBlocksWithSecret(), 0) << "freed blocks that held the password";
    // Ends the search, as later tests use the same password and are not meant to be counted.
    LookInFreedBlocksFor(nullptr);
}

TEST_F(Host, CancelledPasswordEntryAndAStaticContextFailTheirOwnWay) {
    EnsureFirstSet();
    CertKeySetBlock block{};
    ASSERT_EQ(Select(block), 1);
    CertBlob signature{};
    const INT_PTR result =
        DialogDriver::Run([&] { return SignMessage(block, signature); },
                          [](DialogDriver& d) { d.Click(d.WaitForDialog(kPasswordTitle), IDCANCEL); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastCode(), 1000);
    EXPECT_EQ(signature.data, nullptr);
    EXPECT_EQ(block.password.bytes[0], 0);

    // A static context is refused without a code of its own.
    CryptoCoreContext core{};
    HOST_EXPORT(tv_if_cert_InitContextApp)(&core, 0, 0);
    // Set after the initialisation, which could otherwise overwrite it.
    core.mode = TV_CORE_MODE_STATIC;
    const CertBlob data{1, reinterpret_cast<uint8_t*>(const_cast<char*>("x"))};
    EXPECT_EQ(HOST_EXPORT(tv_if_cert_SignData)(&core, nullptr, &data, &signature), -1);
    // 1000 is still the code of the cancelled prompt above: this refusal leaves the last error as
    // it was. A null core context, in contrast, sets 3.
    EXPECT_EQ(LastCode(), 1000);
    EXPECT_EQ(HOST_EXPORT(tv_if_cert_SignData)(nullptr, nullptr, &data, &signature), -1);
    EXPECT_EQ(LastCode(), 3);

    // Without a core context nothing is asked, not even the registration
    // number that was not given: a window fails the script.
    CertBlob hash{};
    const INT_PTR hashed = DialogDriver::Run(
        [&] {
            return HOST_EXPORT(tv_if_cert_SignDataWith1HashedVID)(nullptr, nullptr, nullptr, &data,
                                                                  &signature, &hash);
        },
        [](DialogDriver& d) { d.Pause(500); });
    EXPECT_EQ(hashed, -1);
    EXPECT_EQ(LastCode(), 3);
    EXPECT_EQ(signature.data, nullptr);
}

TEST_F(Host, ADamagedSetIsDroppedAndTheOthersAreListedAndWork) {
    EnsureFirstSet();
    IssueOnce(second_, secondIssued_, "REF-E002", kSecondDn);
    const std::string damaged = HardDiskFolder() + "\\damaged";
    ::CreateDirectoryA(damaged.c_str(), nullptr);
    // The lengths leave out the terminating zero: 17 and 9 characters. The folder has the file
    // names of a set, and only reading the contents shows that it is none.
    ASSERT_TRUE(WriteFileBytes(damaged + "\\signCert.der", "not a certificate", 17));
    ASSERT_TRUE(WriteFileBytes(damaged + "\\signPri.key", "not a key", 9));

    CertSetNode* list = nullptr;
    ASSERT_EQ(HOST_EXPORT(tv_if_CertSetSearch)(&list, 0x10000000, 0x100f0002), 0);
    int listed = 0;
    for (CertSetNode* n = list; n; n = n->next) ++listed;
    EXPECT_EQ(listed, 3); // the scan reads no contents
    EXPECT_EQ(HOST_EXPORT(tv_if_CertSetResultFree)(&list), 0);
    EXPECT_EQ(list, nullptr);

    // Two good sets: the window shows them, and cancelling it is 2501.
    CertKeySetBlock block{};
    INT_PTR result = DialogDriver::Run(
        [&] { return Select(block); },
        [](DialogDriver& d) {
            HWND w = d.WaitForDialog("인증서");
            // The search listed three; the damaged one falls out once its contents are read, so
            // two rows remain.
            EXPECT_EQ(::SendMessageA(::GetDlgItem(w, IDC_SEL_LIST), LVM_GETITEMCOUNT, 0, 0), 2);
            d.Screenshot(w, "engine-select-two");
            d.Click(w, IDCANCEL);
        });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LastCode(), 2501);

    // A subject filter leaves one, taken without the window; it signs.
    std::memset(&block, 0, sizeof(block));
    // The text narrows the choice by subject. With one set left and its password given, the
    // selection has nothing to ask, so no dialog script is needed.
    std::strcpy(block.operationText, "cn=김철수");
    SetPassword(block.password, kSetPassword);
    ASSERT_EQ(Select(block), 1) << LastCode();
    EXPECT_STREQ(block.subjectDn, kSecondDn);
    CertBlob signature{};
    ASSERT_EQ(SignMessage(block, signature), 0);
    EXPECT_EQ(VerifiedContent(signature, "signed-second.der"), kHostMessage);
    Release(signature);

    // In the window with the password typed there (V2), the chosen set comes
    // back proved.
    std::memset(&block, 0, sizeof(block));
    result = DialogDriver::Run([&] { return Select(block, "tv_if_CertSetSelectV2"); },
                               [](DialogDriver& d) {
                                   HWND w = d.WaitForDialog("인증서");
                                   d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
                                   d.Click(w, IDOK);
                                   d.WaitGone(w);
                               });
    ASSERT_EQ(result, 1) << LastCode();
    // The script picks no row, so the checks are ones that hold for either good set.
    EXPECT_NE(block.certificateLength, 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(block.password.bytes), kSetPassword);
    // Removed so that the tests after this one do not find it among the sets.
    RemoveDirEx(damaged.c_str(), 0);
}

TEST_F(Host, TheManagerRefusesUnknownWordsAndMissingContexts) {
    SD_API_CONTEXT_NEW context{};
    // The manager answers 0 for failure and 1 for success, unlike the signing calls, where 0 is
    // success.
    EXPECT_EQ(HOST_EXPORT(tv_if_CertManager)(&context, 0x00000003), 0);
    EXPECT_EQ(LastCode(), 2023);
    EXPECT_EQ(HOST_EXPORT(tv_if_CertManager)(nullptr, 8), 0);
    EXPECT_EQ(LastCode(), 3);
    // The selection with the host's own word refuses the same words alike.
    for (uint32_t word : {0x00000003u, 0x0000FFFFu, 0x00000200u}) {
        EXPECT_EQ(HOST_EXPORT(tv_if_CertSetSelectExt)(&context, word, 0), 0) << word;
        EXPECT_EQ(LastCode(), 2023) << word;
    }
}

// A suspension only changes the certificate's state at the authority: a set
// on a smart card stays where it is and the operation succeeds.
TEST_F(Host, ASuspensionOfACardSetMovesNothingAndSucceeds) {
    SD_API_CONTEXT_NEW set;
    ASSERT_EQ(IssueSet(set, "REF-E003", "cn=이영희()E003,ou=personal4IB,o=Kestrelia,c=KR"), 1);
    // Only the context is changed to name a card; no set is written to one here. Afterwards the
    // target medium has to equal the medium, so that source and target are the same place.
    set.sign.medium = TV_MEDIUM_SMARTCARD;
    std::strcpy(set.sign.location, "map00");
    set.keySetKind = TV_KEYSET_SIGN_ONLY;
    SetPassword(set.sign.password, kSetPassword);
    EXPECT_EQ(HOST_EXPORT(tv_if_CertManager)(&set, 0x40030008), 1) << LastCode();
    EXPECT_EQ(set.sign.medium, TV_MEDIUM_SMARTCARD);
    EXPECT_EQ(set.sign.targetMedium, TV_MEDIUM_SMARTCARD);
}

// A key-management-only row carries its pair in the signing block; written
// back, it must land under the key-management names and leave the signing
// files alone.
TEST_F(Host, TheWriteBackOfAKeyManagementRowNeverTouchesTheSigningFiles) {
    // The set is needed for its certificate and key, which serve as the key-management pair below.
    EnsureFirstSet();
    const std::string folder = HardDiskFolder() + "\\kmonly";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    // sizeof counts the terminating zero, both here and in the comparison, so the file has to stay
    // the same to the last byte.
    const char signKey[] = "the signing key stays";
    ASSERT_TRUE(WriteFileBytes(folder + "\\signPri.key", signKey, sizeof(signKey)));

    auto row = NewHostSet();
    row->keySetKind = TV_KEYSET_KM_ONLY;
    row->sign.medium = TV_MEDIUM_HARDDISK;
    std::strcpy(row->sign.location, "kmonly");
    std::strcpy(row->sign.subjectDn, kFirstDn);
    row->sign.certificateLength = first_.sign.certificateLength;
    std::memcpy(row->sign.certificate, first_.sign.certificate, first_.sign.certificateLength);
    row->sign.privateKeyLength = first_.sign.privateKeyLength;
    std::memcpy(row->sign.privateKey, first_.sign.privateKey, first_.sign.privateKeyLength);

    CertEngineContext engine(nullptr, 0x20000000, 0);
    ASSERT_EQ(WriteSigningItems(engine, nullptr, *row), 0);
    EXPECT_EQ(ReadFileBytes(folder + "\\signPri.key"),
              std::vector<uint8_t>(signKey, signKey + sizeof(signKey)));
    EXPECT_EQ(
        ReadFileBytes(folder + "\\kmPri.key"),
        std::vector<uint8_t>(first_.sign.privateKey, first_.sign.privateKey + first_.sign.privateKeyLength));
    // No signing certificate was put here beforehand, so one that appears would come from the
    // write-back.
    EXPECT_TRUE(ReadFileBytes(folder + "\\signCert.der").empty());
    RemoveDirEx(folder.c_str(), 0);
}

// Last: the limit, once reached, holds for the rest of the process.
TEST_F(Host, WrongPasswordsInTheWindowUpToTheLimitGiveTheLimitCode) {
    EnsureFirstSet();
    // A lone set could be taken without a choice; the second gives the window something to ask.
    IssueOnce(second_, secondIssued_, "REF-E002", kSecondDn);
    CertKeySetBlock block{};
    const INT_PTR result = DialogDriver::Run([&] { return Select(block, "tv_if_CertSetSelectV2"); },
                                             [](DialogDriver& d) {
                                                 HWND w = d.WaitForDialog("인증서");
                                                 // Each wrong password is told in a box until the limit ends
                                                 // the window.
                                                 for (int tries = 0; tries < 6 && ::IsWindow(w); ++tries) {
                                                     // At most six tries are made, and IsWindow ends them
                                                     // sooner once the limit has closed the window.
                                                     d.Type(w, IDC_SEL_PASSWORD, "wrong-password");
                                                     d.Click(w, IDOK);
                                                     // Up to 40 waits of 50 ms give each box about two
                                                     // seconds to appear; the wait also ends when the
                                                     // selection window itself is gone.
                                                     for (int wait = 0; wait < 40 && ::IsWindow(w); ++wait) {
                                                         HWND box = nullptr;
                                                         for (HWND candidate : ProcessWindows())
                                                             if (IsMessageBox(candidate)) box = candidate;
                                                         if (box) {
                                                             // Announced before it is answered, since a window
                                                             // the script does not expect fails the test.
                                                             d.Expect(box);
                                                             d.Answer(box);
                                                             break;
                                                         }
                                                         ::Sleep(50);
                                                     }
                                                 }
                                                 d.WaitGone(w);
                                             });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LastCode(), 2417);
    // The host sees which set was tried, without a password.
    EXPECT_NE(block.certificateLength, 0u);
    EXPECT_EQ(block.password.bytes[0], 0);
}

} // namespace
} // namespace tarvo::test
