// The whole road of a cloud certificate as a host and its user walk it,
// through the exports and the real dialogs, against the client stand-in: a
// PC set goes into the store under a new PIN typed on the shuffled keypad, is
// selected into a context and signs (the signature is kept for the host's
// openssl), the PIN is proved again without the cloud, changed, the
// certificate renewed, locked by wrong PINs and unlocked, deleted; the
// refusals of the client end as failures, as does a confirmation the
// authority never gave; and no PIN, key password or private key reaches the
// log or the registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "cloud/client/cloud_client.h"
#include "cloud/operations/cloud_operations.h"
#include "cloud/pin/keypad_pin.h"
#include "cloud/selection/cloud_selection.h"
#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "media/disk/disk_checks.h"
#include "tests/support/config.h"
#include "resources/cloud_account_ids.h"
#include "resources/cloud_dialogs_ids.h"
#include "resources/cloud_pin_ids.h"
#include "resources/cloud_selection_ids.h"
#include "resources/ids.h"
#include "resources/lifecycle_ids.h"
#include "resources/selection_ids.h"
#include "tarvoif.h"
#include "tests/standins/cloud_standin.h"
#include "tests/standins/core_fixture.h"
#include "tests/cloud/scenario_steps.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host.h"
#include "tests/ui/ui_fixture.h"
#include "foundation/settings.h"

namespace tarvo::test {
namespace {

constexpr char kDn[] = "cn=홍길동()C001,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kOtherDn[] = "cn=김철수()C002,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kTypedDn[] = "cn=이영희()C003,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kRenewDn[] = "cn=박민수()C004,ou=personal4IB,o=Kestrelia,c=KR";
// The L step issues this DN straight into the store, and the LA step then renews that set without
// a confirmation.
constexpr char kIssueDn[] = "cn=최지우()C005,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kUnconfirmedDn[] = "cn=정우성()C006,ou=personal4IB,o=Kestrelia,c=KR";
constexpr wchar_t kUser[] = L"user0001";
constexpr wchar_t kTypedUser[] = L"user0002";
// A PIN that is to be set has to pass the simple-PIN rule. In 135792, and in the other new PINs
// below, no three neighbouring digits are equal or run up or down by one.
constexpr char kPin[] = "135792";
constexpr char kNewPin[] = "246813";
constexpr char kWrongPin[] = "975319";
constexpr char kIssuePin[] = "369147";
constexpr char kUnconfirmedPin[] = "482957";
constexpr char kContent[] = "the host's message";
constexpr char kDownloadPassword[] = "Dn7#kq9!vx2m";

// Every value under a key, as text, for the search for secrets; however
// large a value is, it is read whole.
void CollectRegistry(HKEY root, const std::string& path, std::string& all) {
    HKEY key = nullptr;
    // A key that cannot be opened for reading adds nothing to the text and does not stop the walk
    // through the others.
    if (::RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != 0) return;
    // The longest value name, not counting its terminator, and the longest value data under this
    // key. They size the buffers so that a value does not end the loop by being too large.
    DWORD longestName = 0, longestData = 0;
    ::RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                       &longestData, nullptr, nullptr);
    // One buffer serves the value names here and the subkey names in the second loop, so it takes
    // the larger need: with a longest value name of 20, it still gets 256 bytes.
    std::vector<char> name(std::max<DWORD>(longestName + 1, 256)); // key names run to 255
    // The extra byte keeps the vector from being empty when no value has data, so that data()
    // points at real storage.
    std::vector<BYTE> data(longestData + 1);
    for (DWORD i = 0;; ++i) {
        // The call reads both sizes as capacities and overwrites them with the lengths found, so
        // they are set afresh for each value.
        DWORD nameSize = static_cast<DWORD>(name.size()), dataSize = static_cast<DWORD>(data.size()),
              type = 0;
        if (::RegEnumValueA(key, i, name.data(), &nameSize, nullptr, &type, data.data(), &dataSize) != 0)
            break;
        // The returned lengths are used and not a terminating zero, because binary data may hold
        // zeros. The '=' and the line break keep the end of one item and the start of the next
        // from reading as one text.
        all.append(name.data(), nameSize).append("=");
        all.append(reinterpret_cast<char*>(data.data()), dataSize).append("\n");
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameSize = static_cast<DWORD>(name.size());
        if (::RegEnumKeyExA(key, i, name.data(), &nameSize, nullptr, nullptr, nullptr, nullptr) != 0) break;
        const std::string sub(name.data(), nameSize);
        // The recursion keeps one key open per level until its subkeys are done. An empty path is
        // the root itself and gets no backslash in front of the first name, since a subkey path
        // must not begin with one.
        CollectRegistry(root, path.empty() ? sub : path + "\\" + sub, all);
    }
    ::RegCloseKey(key);
}

std::string Hex(const uint8_t* bytes, std::size_t length, const char* digits) {
    std::string text;
    // The high half of a byte comes first: 0x4F gives "4f" or "4F", depending on the digits passed
    // in.
    for (std::size_t i = 0; i < length; ++i)
        text.append(1, digits[bytes[i] >> 4]).append(1, digits[bytes[i] & 15]);
    return text;
}

// The stretches of 16 bytes of a plain private key that no certificate
// holds (the public parts say nothing), each as its bytes and in
// hexadecimal: what a leak of the key would show.
std::vector<std::string> PrivateForms(const std::vector<uint8_t>& key,
                                      const std::set<std::vector<uint8_t>>& certificates) {
    constexpr std::size_t kStretch = 16;
    std::vector<std::string> forms;
    // The stretches do not overlap, and a tail shorter than 16 bytes is left out: a key of 40
    // bytes gives the stretches at 0 and 16. Away from that tail, a leaked run of 31 bytes covers
    // one whole stretch wherever it starts.
    for (std::size_t at = 0; at + kStretch <= key.size(); at += kStretch) {
        const auto first = key.begin() + at, last = first + kStretch;
        const bool isPublic =
            std::any_of(certificates.begin(), certificates.end(), [&](const auto& certificate) {
                // A plain private key can also carry public numbers, such as an RSA modulus, that
                // its certificate shows too. Without this test, a certificate in the registry or
                // the log would count as a leaked key.
                return std::search(certificate.begin(), certificate.end(), first, last) != certificate.end();
            });
        if (isPublic) continue;
        // A stretch that is kept adds three entries: its raw bytes, then its hexadecimal text in
        // small and in capital letters. The raw bytes may hold zeros, which std::string searches
        // like other bytes.
        forms.emplace_back(first, last);
        forms.push_back(Hex(&*first, kStretch, "0123456789abcdef"));
        forms.push_back(Hex(&*first, kStretch, "0123456789ABCDEF"));
    }
    return forms;
}

// Whether some folder under this one holds the certificate with a key that
// opens with the password.
bool HoldsSetOpeningWith(const std::string& folder, const std::vector<uint8_t>& certificate,
                         const char* password) {
    // The certificate picks the set and the key then proves the password, so another set of the
    // same DN with a different certificate does not count. If the key does not open, the search
    // goes on into the subfolders.
    if (ReadFileBytes(folder + "\\signCert.der") == certificate) {
        std::vector<uint8_t> key = ReadFileBytes(folder + "\\signPri.key");
        uint8_t plain[4096];
        uint32_t plainLength = sizeof(plain);
        KeyRandomInfo r{};
        if (!key.empty() && cert_DecryptPriKey(key.data(), static_cast<uint32_t>(key.size()), password, plain,
                                               &plainLength, &r) == 0)
            return true;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    // A folder that cannot be listed counts as holding nothing.
    if (search == INVALID_HANDLE_VALUE) return false;
    bool holds = false;
    do {
        const std::string entry = found.cFileName;
        // The entries "." and ".." are skipped because following them would make the recursion run
        // without end. A plain file is skipped too, since a set is a folder.
        if (entry != "." && entry != ".." && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            holds = HoldsSetOpeningWith(folder + "\\" + entry, certificate, password);
    } while (!holds && ::FindNextFileA(search, &found));
    ::FindClose(search);
    return holds;
}

// The folder of a DN's set on the hard disk.
std::string HardDiskSetFolder(const char* dn) {
    CAnsiString home;
    CheckMediaByType(home, TV_MEDIUM_HARDDISK, TV_CA_OWN, 0);
    // A null buffer becomes an empty text first, because a std::string must not be built from a
    // null pointer.
    return std::string(home.GetBuffer() ? home.GetBuffer() : "") + "\\" + dn;
}

// GoogleTest makes a new fixture object for each test, so what one step hands to the next lives in
// static members: the store, the PC set, the selected context and the gathered secrets.
class CloudScenario : public ::testing::Test {
protected:
    // Runs once, before the first step. It leaves a reset store with its terms texts, and one PC
    // set for kDn. Both keys of that set are opened here, so the final search knows them even if
    // no later step touches them.
    static void SetUpTestSuite() {
        SetConfigDword("STATUS_BAR_ON", 0); // no wait box between the windows
        logPath_ = LogToFile("cloud-scenario.log");
        ASSERT_EQ(cloud::MakeCloudClientReady(), 0) << LastErrorCode;
        ASSERT_TRUE(standin_.Load());
        standin_.Reset();
        standin_.SetTerms(L"제1조 (목적)", L"제2조 (정의)", L"제3조 (개인정보)");
        // With this switch on, a selection leaves the PIN's seed record in the context; the proof
        // without the cloud in the C step depends on it.
        cloud::Switches().offlineCheck = 1;
        ASSERT_EQ(IssueSet(diskSet_, "REF-C001", kDn), 1);
        KeepKey(diskSet_.sign.privateKey, diskSet_.sign.privateKeyLength, kSetPassword);
        KeepKey(diskSet_.km.privateKey, diskSet_.km.privateKeyLength, kSetPassword);
        certificates_.emplace(diskSet_.sign.certificate,
                              diskSet_.sign.certificate + diskSet_.sign.certificateLength);
        certificates_.emplace(diskSet_.km.certificate,
                              diskSet_.km.certificate + diskSet_.km.certificateLength);
    }

    // After each step, every set the store holds, under the key password it
    // keeps for it.
    void TearDown() override {
        // The sets are read while they still exist: a renewal replaces a set and a deletion
        // removes it, so reading the store once at the end would miss their keys and certificates.
        for (const std::wstring& id : standin_.Sets(kUser)) {
            const std::vector<uint8_t> password = standin_.Value(id.c_str(), "password");
            const std::string text(password.begin(), password.end());
            for (const char* which : {"signKey", "kmKey"}) {
                const std::vector<uint8_t> key = standin_.Value(id.c_str(), which);
                // KeepKey asserts that the key opens, so an empty value has to be passed over.
                if (!key.empty()) KeepKey(key.data(), static_cast<uint32_t>(key.size()), text.c_str());
            }
            for (const char* which : {"signCert", "kmCert"})
                if (auto certificate = standin_.Value(id.c_str(), which); !certificate.empty())
                    certificates_.insert(certificate);
        }
    }

    // A key the scenario handled, opened, and its password, for the search
    // for secrets at the end.
    static void KeepKey(const uint8_t* key, uint32_t length, const char* password) {
        uint8_t plain[4096];
        // Goes in as the room in plain and comes back as the length of the opened key, which
        // bounds the copy below. If the assertion after it fails, only this function is left; its
        // caller goes on.
        uint32_t plainLength = sizeof(plain);
        KeyRandomInfo r{};
        ASSERT_EQ(cert_DecryptPriKey(key, length, password, plain, &plainLength, &r), 0) << password;
        // These are sets, so a key met after several steps is held once, and the number checked at
        // the end is a number of different keys.
        plainKeys_.emplace(plain, plain + plainLength);
        keyPasswords_.insert(password);
        // The copy on the stack is wiped; the one in plainKeys_ stays, because the last step still
        // has to search for it.
        SecureZeroMemory(plain, sizeof(plain));
    }

    // The key of a context the library filled, under the password value it
    // put there.
    static void KeepKeyOf(const CertKeySetBlock& block) {
        // The block keeps its password in encrypted form. It is turned back into text here because
        // KeepKey opens the key with the text and also adds that text to the secrets searched for.
        char password[64] = {};
        ASSERT_EQ(cert_GetDecryptedPassword(&block.password, password, sizeof(password)), 0);
        KeepKey(block.privateKey, block.privateKeyLength, password);
        certificates_.emplace(block.certificate, block.certificate + block.certificateLength);
    }

    static std::wstring OnlySet() {
        // An empty id stands for no set as well as for several, so a check that it is not empty
        // also proves there is exactly one. This fits the steps up to the download; from the JA
        // step on the store holds more.
        const auto sets = standin_.Sets(kUser);
        return sets.size() == 1 ? sets[0] : L"";
    }

    static int Sign(CertKeySetBlock& block, CertBlob& out) {
        CryptoCoreContext core;
        std::memset(&core, 0, sizeof(core));
        EXPECT_EQ(tv_if_cert_InitContextApp(&core, 0, 0), 0);
        // Loads the selected certificate and key into the core, so the signature is made with what
        // the selection returned.
        EXPECT_EQ(tv_if_cert_preset_context(&core, &block), 0);
        // The length leaves out the terminating zero, so whoever verifies the signature has to use
        // the text without it. The cast is needed because the blob's pointer is not const; the
        // content is input here.
        const CertBlob data{static_cast<uint32_t>(std::strlen(kContent)),
                            reinterpret_cast<uint8_t*>(const_cast<char*>(kContent))};
        out = CertBlob{};
        // On success out.data is memory of the library, which the caller gives back with
        // tv_if_cert_MemFree.
        return tv_if_cert_SignData(&core, nullptr, &data, &out);
    }

    // The issue of a registered applicant's set straight into the store,
    // under a new PIN typed twice on the keypad.
    static INT_PTR IssueIntoStore(SD_API_CONTEXT_NEW& context, const char* reference, const char* code,
                                  const char* operationText, const std::string& pin) {
        // Clearing comes first, so fields that are not set here, the password fields among them,
        // go in as zeros. Callers read the results from the same context afterwards.
        std::memset(&context, 0, sizeof(context));
        std::strcpy(context.sign.referenceNumber, reference);
        std::strcpy(context.sign.authorisationCode, code);
        std::strcpy(context.sign.operationText, operationText);
        // The PIN goes in twice as one entry on one keypad: 369147 is typed as 369147369147.
        return DialogDriver::Run([&] { return tv_if_IssueCert_toCloud(&context); },
                                 [&](DialogDriver& d) { OnKeypad(d, (pin + pin).c_str()); });
    }

    static SD_API_CONTEXT_NEW Named() {
        SD_API_CONTEXT_NEW context;
        std::memset(&context, 0, sizeof(context));
        // The DN is the one field filled. The exports find the stored certificate by it, and the
        // zeroed rest brings along no key, no password and no seed record.
        std::strcpy(context.sign.operationText, kDn);
        return context;
    }

    static inline CloudStandin standin_;
    // The set issued to the PC before the first step; the renewal step compares the certificate
    // file on the disk with it.
    static inline SD_API_CONTEXT_NEW diskSet_{};
    // Filled by the B step and copied by the C step, which needs the seed record left in it.
    static inline SD_API_CONTEXT_NEW selected_{};
    static inline std::string logPath_;
    // This and the next two are filled by KeepKey, KeepKeyOf and TearDown, and read in the Z step.
    // The certificates are kept to tell the public parts of a key from the private ones.
    static inline std::set<std::vector<uint8_t>> plainKeys_;
    static inline std::set<std::string> keyPasswords_;
    static inline std::set<std::vector<uint8_t>> certificates_;
};

// No account exists yet, so the sign-up windows come before the list of PC sets. That list asks
// the PC set's own password; the keypad then takes the new PIN twice in one entry.
TEST_F(CloudScenario, A_SignsUpAndUploadsAPcSetUnderANewPin) {
    const INT_PTR result = DialogDriver::Run([] { return tv_if_UploadPCtoCloud(nullptr); },
                                             [](DialogDriver& d) {
                                                 SignUp(d);
                                                 HWND select = Next(d, IDC_SEL_PASSWORD);
                                                 d.Type(select, IDC_SEL_PASSWORD, kSetPassword);
                                                 d.Click(select, IDOK);
                                                 OnKeypad(d, "135792135792");
                                             });
    ASSERT_EQ(result, 0) << LastErrorCode;
    EXPECT_EQ(standin_.AccountCount(nullptr), 1);
    const std::wstring id = OnlySet();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(standin_.CheckPin(id.c_str(), kPin), 1);
}

TEST_F(CloudScenario, B_SelectsOnTheKeypadAndSigns) {
    // A static member and not a local one, because the next step goes on from the context that
    // this selection fills.
    selected_ = Named();
    const INT_PTR result = DialogDriver::Run([] { return tv_if_CloudCertSetSelectExt(&selected_, 0); },
                                             [](DialogDriver& d) { OnKeypad(d, kPin); });
    ASSERT_EQ(result, 0) << LastErrorCode;
    EXPECT_EQ(selected_.sign.medium, TV_MEDIUM_CLOUD);
    EXPECT_GT(selected_.sign.privateKeyLength, 0u);
    EXPECT_GT(selected_.sign.certificateLength, 0u);
    EXPECT_STREQ(selected_.sign.operationText, kDn);
    // Bytes 17 and 18 of the seed record are its separator and the count of wrong tries. Finding
    // '$' and '0' shows that the selection wrote the record and that no wrong PIN is counted.
    EXPECT_EQ(selected_.sign.cardPin[17], '$');
    EXPECT_EQ(selected_.sign.cardPin[18], '0');
    KeepKeyOf(selected_.sign);

    CertBlob signature{};
    ASSERT_EQ(Sign(selected_.sign, signature), 0) << LastErrorCode;
    // The signature is written out before its buffer goes back to the library.
    ASSERT_TRUE(WriteFileBytes(RunFolder() + "\\signed-cloud.der", signature.data, signature.length));
    tv_if_cert_MemFree(signature.data);
}

TEST_F(CloudScenario, C_ProvesThePinAgainWithoutTheCloud) {
    // Stops here if the B step did not fill the context, since there would then be nothing to
    // prove the PIN against.
    ASSERT_GT(selected_.sign.privateKeyLength, 0u);
    // The steps before have already called the client, so the counters have to start over for the
    // zeros below to mean something.
    standin_.ResetCounters();
    // The copy carries the seed record in cardPin, which is what allows the PIN to be proved on
    // the PC. selected_ itself stays as it was.
    SD_API_CONTEXT_NEW again = selected_;
    const INT_PTR result = DialogDriver::Run([&] { return tv_if_CloudCertSetSelectExt(&again, 0); },
                                             [](DialogDriver& d) { OnKeypad(d, kPin); });
    ASSERT_EQ(result, 0) << LastErrorCode;
    // Neither the list nor the certificates were asked for since the reset, so the result came
    // from the context alone.
    EXPECT_EQ(standin_.Counter("getCertificates"), 0);
    EXPECT_EQ(standin_.Counter("getCertificateListInfo"), 0);
    EXPECT_EQ(again.sign.cardPin[18], '0');
    KeepKeyOf(again.sign);
}

TEST_F(CloudScenario, D_ChangesThePinOnTheSameKeypad) {
    SD_API_CONTEXT_NEW named = Named();
    // The entry is 18 digits in one window. PressKeys looks up the position of each digit just
    // before pressing it, so the script does not rely on the layout staying the same between the
    // three parts.
    const INT_PTR result = DialogDriver::Run([&] { return tv_if_CertChangePin_inCloud(&named); },
                                             [](DialogDriver& d) {
                                                 // The current PIN, then the new one twice.
                                                 OnKeypad(d, (std::string(kPin) + kNewPin + kNewPin).c_str());
                                             });
    ASSERT_EQ(result, 0) << LastErrorCode;
    const std::wstring id = OnlySet();
    // Both checks are needed: the first shows that the new PIN was taken, the second that the old
    // one no longer opens the set.
    EXPECT_EQ(standin_.CheckPin(id.c_str(), kNewPin), 1);
    EXPECT_EQ(standin_.CheckPin(id.c_str(), kPin), 0);
}

TEST_F(CloudScenario, E_RenewsIntoTheStore) {
    // The id is kept because a count of one set cannot tell a replaced set from one that was left
    // alone.
    const std::wstring before = OnlySet();
    SD_API_CONTEXT_NEW named = Named();
    const INT_PTR result = DialogDriver::Run([&] { return tv_if_CertNew_toCloud(&named); },
                                             [](DialogDriver& d) { OnKeypad(d, kNewPin); });
    ASSERT_EQ(result, 0) << LastErrorCode;
    // The renewed set takes the older one's place, under the same PIN.
    const std::wstring renewed = OnlySet();
    ASSERT_FALSE(renewed.empty());
    EXPECT_NE(renewed, before);
    EXPECT_EQ(standin_.CheckPin(renewed.c_str(), kNewPin), 1);
    EXPECT_EQ(named.sign.medium, TV_MEDIUM_CLOUD);
    EXPECT_STREQ(named.sign.operationText, kDn);
    // The host gets the medium and the DN but no password: a first byte of zero makes the field an
    // empty text.
    EXPECT_EQ(named.sign.password.bytes[0], 0);
    // The PC's own set of the DN is as it was: its certificate, under its
    // password, and not the renewed one under the PIN.
    const std::vector<uint8_t> own(diskSet_.sign.certificate,
                                   diskSet_.sign.certificate + diskSet_.sign.certificateLength);
    EXPECT_EQ(ReadFileBytes(HardDiskSetFolder(kDn) + "\\signCert.der"), own);
    EXPECT_TRUE(HoldsSetOpeningWith(HardDiskSetFolder(kDn), own, kSetPassword));
}

TEST_F(CloudScenario, F_WrongPinsLockAndTheUserUnlocks) {
    SD_API_CONTEXT_NEW named = Named();
    const INT_PTR result = DialogDriver::Run([&] { return tv_if_CloudCertSetSelectExt(&named, 0); },
                                             [](DialogDriver& d) {
                                                 // The keypad window stays open through the notices
                                                 // and the unlocking, so its handle is kept for the
                                                 // later entries.
                                                 HWND keypad = OnKeypad(d, kWrongPin);
                                                 // One wrong PIN went in before the loop and four
                                                 // follow inside it. The notices count from 1 to 4 of
                                                 // 5; the fifth wrong PIN brings the question about
                                                 // unlocking and not another notice.
                                                 for (int i = 1; i < 5; ++i) {
                                                     Notice(d, ("[" + std::to_string(i) + "/5]").c_str());
                                                     PressKeys(d, keypad, kWrongPin);
                                                 }
                                                 Question(d, "인증서 잠금을 해제", true);
                                                 Notice(d, "잠금해제 성공");
                                                 // Unlocking leaves the PIN as it was, so kNewPin
                                                 // from the D step is still the right one.
                                                 PressKeys(d, keypad, kNewPin);
                                             });
    ASSERT_EQ(result, 0) << LastErrorCode;
    EXPECT_EQ(named.sign.medium, TV_MEDIUM_CLOUD);
    KeepKeyOf(named.sign);
    for (const std::wstring& id : standin_.Sets(kUser))
        EXPECT_EQ(standin_.GetCertFlag(id.c_str(), "locked"), 0);
}

TEST_F(CloudScenario, G_ARefusedDeletionFailsAndARefusedWithdrawalIsOnlyTold) {
    // The client refuses after the PIN was proved: the export must not
    // report success. A refusal without any code is no cancel either (the
    // list would stay open).
    const std::size_t stored = standin_.Sets(kUser).size();
    ASSERT_GT(stored, 0u);
    for (const int code : {20001, 0}) {
        // The refusal is armed anew for each round. The first round leaves the store unchanged, so
        // the same list entry and PIN serve for the second.
        standin_.FailNext("DeleteCertificate", code, 0, L"", 1);
        const INT_PTR refused = DialogDriver::Run([] { return tv_if_DeleteCert_inCloud(); },
                                                  [](DialogDriver& d) {
                                                      HWND list = Next(d, IDC_CLOUD_LIST_VIEW);
                                                      d.Click(list, IDC_CLOUD_LIST_OK);
                                                      Question(d, "삭제 하시겠습니까?", true);
                                                      OnKeypad(d, kNewPin);
                                                  });
        EXPECT_EQ(refused, -1) << code;
        // A refusal with a code passes that code on, 20001 here. A refusal with code 0 becomes
        // kErrCloudRefused, so the host does not get -1 with an error code of 0.
        EXPECT_EQ(LastErrorCode, code ? code : kErrCloudRefused);
        EXPECT_EQ(standin_.Sets(kUser).size(), stored);
    }
    standin_.FailNext("getCertificateListInfo", 0, 0, L"", 1);
    // The listing itself is refused, so no window opens and the call can be made without a script.
    EXPECT_EQ(tv_if_DeleteCert_inCloud(), -1);
    EXPECT_EQ(LastErrorCode, kErrCloudRefused);

    INT_PTR result = 0;
    // A refused withdrawal: the user is told, and the host gets 0 with its
    // last code untouched.
    standin_.FailNext("DeleteAccount", 20001, 0, L"", 1);
    const int before = tv_if_GetLastErrorCode();
    result = DialogDriver::Run([] { return tv_if_CloudUser_DeleteAccount(0); },
                               [](DialogDriver& d) {
                                   Question(d, "탈퇴하시겠습니까?", true);
                                   // With the refusal armed, the notice of failure follows
                                   // directly; the accepted withdrawal in the M step has the SMS
                                   // window in between.
                                   Notice(d, "MO인증");
                                   Notice(d, "회원 탈퇴에 실패하였습니다.");
                               });
    EXPECT_EQ(result, 0);
    // The two error values part here: LastErrorCode is back at 0, while the code the host reads
    // through tv_if_GetLastErrorCode stays what it was before the call.
    EXPECT_EQ(LastErrorCode, 0);
    EXPECT_EQ(tv_if_GetLastErrorCode(), before);
    result = DialogDriver::Run([] { return tv_if_CloudUser_DeleteAccount(0); },
                               [](DialogDriver& d) { Question(d, "탈퇴하시겠습니까?", false); });
    // Answering no gives 0, just like the refused withdrawal, so the return value does not tell
    // whether the user is gone. The account count below does, for both calls.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(standin_.AccountCount(nullptr), 1);
}

TEST_F(CloudScenario, I_DownloadsToTheHardDiskUnderANewPassword) {
    // The store still holds a single set here, the renewed one, so its id names the certificate to
    // look for on the disk.
    const std::wstring id = OnlySet();
    ASSERT_FALSE(id.empty());
    const INT_PTR result = DialogDriver::Run([] { return tv_if_DownloadCloudtoPC(); },
                                             [](DialogDriver& d) {
                                                 HWND list = Next(d, IDC_CLOUD_LIST_VIEW);
                                                 d.Click(list, IDC_CLOUD_LIST_OK);
                                                 OnKeypad(d, kNewPin);
                                                 // The PIN opens the stored set. The copy for the
                                                 // disk then gets its own password, typed twice, and
                                                 // the storage is chosen after that.
                                                 HWND password = Next(d, IDC_PWC_CONFIRM);
                                                 d.Type(password, IDC_PWC_NEW, kDownloadPassword);
                                                 d.Type(password, IDC_PWC_CONFIRM, kDownloadPassword);
                                                 d.Click(password, IDOK);
                                                 HWND storage = Next(d, IDC_STORAGE_LIST);
                                                 d.Click(storage, IDOK);
                                             });
    ASSERT_EQ(result, 0) << LastErrorCode;
    // The stored certificate now lies on the hard disk, its key opening with
    // the new password.
    const std::vector<uint8_t> stored = standin_.Value(id.c_str(), "signCert");
    ASSERT_FALSE(stored.empty());
    CAnsiString disk;
    HDCheck(disk, TV_CA_OWN, 0, 1);
    ASSERT_FALSE(disk.IsEmpty());
    // The search starts at the hard disk's folder and not at that of one DN, so it does not depend
    // on where the download puts the set. The set issued at the start has a different certificate
    // and is passed by.
    const bool found = HoldsSetOpeningWith(disk.GetBuffer(), stored, kDownloadPassword);
    EXPECT_TRUE(found);
}

TEST_F(CloudScenario, IA_AnEmptyTextLetsTheUserPickFromTheList) {
    SD_API_CONTEXT_NEW context;
    // With no DN in operationText, the list opens before the keypad; in the B step, which names
    // the DN, the keypad comes first.
    std::memset(&context, 0, sizeof(context));
    const INT_PTR result =
        DialogDriver::Run([&] { return tv_if_CloudCertSetSelectExt(&context, 0); },
                          [](DialogDriver& d) {
                              HWND list = Next(d, IDC_CLOUD_LIST_VIEW);
                              // A list opened to choose a certificate for use also offers the
                              // upload of a PC set.
                              EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(list, IDC_CLOUD_LIST_UPLOAD)));
                              d.Screenshot(list, "cloud_list_use");
                              d.Click(list, IDC_CLOUD_LIST_OK);
                              OnKeypad(d, kNewPin);
                          });
    ASSERT_EQ(result, 0) << LastErrorCode;
    EXPECT_EQ(context.sign.medium, TV_MEDIUM_CLOUD);
    // The field that went in empty comes back with the DN of the entry picked, so the host learns
    // which certificate it got.
    EXPECT_STREQ(context.sign.operationText, kDn);
    KeepKeyOf(context.sign);
}

TEST_F(CloudScenario, J_NothingMatchingOffersThePcSetOrEndsAsTheHostAsked) {
    SD_API_CONTEXT_NEW other;
    std::memset(&other, 0, sizeof(other));
    // A PC set that is not in the store.
    SD_API_CONTEXT_NEW second;
    // This puts a second DN on the PC but not into the store. The JA step relies on the same set.
    ASSERT_EQ(IssueSet(second, "REF-C002", kOtherDn), 1);
    std::strcpy(other.sign.operationText, kOtherDn);
    // No fallback: 2500 without a window.
    EXPECT_EQ(tv_if_CloudCertSetSelectExt(&other, cloud::kSelectListOnNoMatch | cloud::kSelectNoFallback),
              -1);
    EXPECT_EQ(LastErrorCode, 2500);
    // The offer of the PC set, used here without the store.
    const INT_PTR result = DialogDriver::Run(
        [&] { return tv_if_CloudCertSetSelectExt(&other, 0); },
        [](DialogDriver& d) {
            HWND view = Next(d, IDC_CLOUD_INFO_HOLDER);
            EXPECT_NE(DialogDriver::Text(view, IDC_CLOUD_INFO_HOLDER).find("C002"), std::string::npos);
            d.Screenshot(view, "cloud_cert_info");
            // Cancel declines the upload but not the use of the set: the PC set's own password is
            // asked next and the selection still succeeds.
            d.Click(view, IDC_CLOUD_INFO_CANCEL);
            Notice(d, "인증서를 사용하기 위해");
            HWND prompt = Next(d, IDC_SIGN_PASSWORD_EDIT);
            d.Type(prompt, IDC_SIGN_PASSWORD_EDIT, kSetPassword);
            d.Click(prompt, IDOK);
        });
    ASSERT_EQ(result, 0) << LastErrorCode;
    // The medium stays 0 and does not become TV_MEDIUM_CLOUD, because the set was used from the
    // PC.
    EXPECT_EQ(other.sign.medium, 0);
    EXPECT_STREQ(other.sign.operationText, kOtherDn);
    EXPECT_GT(other.sign.privateKeyLength, 0u);
    KeepKeyOf(other.sign);
}

TEST_F(CloudScenario, JA_TheOfferedPcSetGoesIntoTheStoreAndIsSelected) {
    // Works on the PC set issued in the J step, which used it without storing it; so exactly one
    // set more is expected at the end.
    const std::size_t stored = standin_.Sets(kUser).size();
    SD_API_CONTEXT_NEW other;
    std::memset(&other, 0, sizeof(other));
    std::strcpy(other.sign.operationText, kOtherDn);
    const INT_PTR result = DialogDriver::Run([&] { return tv_if_CloudCertSetSelectExt(&other, 0); },
                                             [](DialogDriver& d) {
                                                 HWND view = Next(d, IDC_CLOUD_INFO_HOLDER);
                                                 d.Click(view, IDC_CLOUD_INFO_OK);
                                                 Notice(d, "클라우드로 올리기 위해");
                                                 HWND prompt = Next(d, IDC_SIGN_PASSWORD_EDIT);
                                                 // This is the password the set has on the PC. The
                                                 // keypad entry after it is the new PIN for the
                                                 // store, given twice.
                                                 d.Type(prompt, IDC_SIGN_PASSWORD_EDIT, kSetPassword);
                                                 d.Click(prompt, IDOK);
                                                 OnKeypad(d, "147258147258");
                                                 Notice(d, "클라우드로 인증서 올리기에 성공하였습니다.");
                                                 // Listed again, the new entry matches and asks its PIN.
                                                 OnKeypad(d, "147258");
                                             });
    ASSERT_EQ(result, 0) << LastErrorCode;
    EXPECT_EQ(standin_.Sets(kUser).size(), stored + 1);
    EXPECT_EQ(other.sign.medium, TV_MEDIUM_CLOUD);
    EXPECT_STREQ(other.sign.operationText, kOtherDn);
    KeepKeyOf(other.sign);
}

TEST_F(CloudScenario, K_TheAuthoritysRenewalOfACloudClassSetStoresItInTheCloud) {
    // A set of a cloud-kept policy class on the hard disk.
    SD_API_CONTEXT_NEW set;
    auto registerApplicant = StandinCall<RegisterApplicantFn>("dev_CaRegisterApplicant");
    // The policy given as the last argument sets this applicant apart from those of the L and LA
    // steps, who are registered with a null one.
    ASSERT_EQ(registerApplicant("REF-C004", "AUTH-0001", kRenewDn, kHolderNumber, "1.2.410.200004.5.1.1.5"),
              0);
    std::memset(&set, 0, sizeof(set));
    std::strcpy(set.sign.referenceNumber, "REF-C004");
    std::strcpy(set.sign.authorisationCode, "AUTH-0001");
    set.sign.targetMedium = TV_MEDIUM_HARDDISK;
    std::strcpy(reinterpret_cast<char*>(set.sign.newPassword.bytes), kSetPassword);
    const uint32_t handle = CMP_CertManager_Issue(&set, nullptr);
    // A handle of 0 stands for a failed issue. The confirmation is then skipped and 0 is compared
    // with 1, so one assertion covers both calls.
    ASSERT_EQ(handle ? CMP_CertManagerConfirm(handle, 1, 1) : 0, 1);
    // Counted after the set was issued to the hard disk, so the one set more that is expected
    // below comes from the renewal.
    const std::size_t stored = standin_.Sets(kUser).size();

    CertKeySetBlock block;
    std::memset(&block, 0, sizeof(block));
    // This export takes a single block and not a whole context; as in the other steps, the DN
    // alone says which certificate is meant.
    std::strcpy(block.operationText, kRenewDn);
    const INT_PTR result = DialogDriver::Run([&] { return tv_if_CertManager_CertNew(&block); },
                                             [](DialogDriver& d) {
                                                 // A renewal asks the password in its own prompt.
                                                 HWND select = Next(d, IDC_SEL_PASSWORD);
                                                 if (DialogDriver::IsEnabled(select, IDC_SEL_PASSWORD))
                                                     d.Fail("the list asks a password for a renewal");
                                                 d.Click(select, IDOK);
                                                 HWND password = Next(d, IDC_PWC_CONFIRM);
                                                 d.Type(password, IDC_PWC_CURRENT, kSetPassword);
                                                 // The renewed set gets a password of its own.
                                                 d.Click(password, IDC_PWC_CHANGE);
                                                 d.Type(password, IDC_PWC_NEW, kDownloadPassword);
                                                 d.Type(password, IDC_PWC_CONFIRM, kDownloadPassword);
                                                 d.Click(password, IDOK);
                                                 Notice(d, "클라우드에도 인증서를 저장합니다.");
                                                 // The sign-up windows come again although the
                                                 // account from the A step still exists. SignUp's
                                                 // default data leads to the same account, since the
                                                 // new set is counted under kUser.
                                                 SignUp(d);
                                                 Notice(d, "간편비밀번호를 등록하여 주십시오.");
                                                 OnKeypad(d, "258147258147");
                                                 Notice(d, "클라우드 저장을 실행합니다.");
                                                 Notice(d, "클라우드에 인증서 저장을\n성공하였습니다.");
                                             });
    // This export reports success with 1, while the cloud exports in the other steps return 0.
    EXPECT_EQ(result, 1) << LastErrorCode;
    const auto sets = standin_.Sets(kUser);
    ASSERT_EQ(sets.size(), stored + 1);
    // The new set is taken to be the last one listed. Its PIN confirms the choice, because no
    // other set in the scenario uses 258147.
    EXPECT_EQ(standin_.CheckPin(sets.back().c_str(), "258147"), 1);
}

TEST_F(CloudScenario, L_IssuesANewCertificateStraightIntoTheStore) {
    auto registerApplicant = StandinCall<RegisterApplicantFn>("dev_CaRegisterApplicant");
    ASSERT_EQ(registerApplicant("REF-C005", "AUTH-0005", kIssueDn, kHolderNumber, nullptr), 0);
    const std::size_t stored = standin_.Sets(kUser).size();
    SD_API_CONTEXT_NEW context;
    // The applicant is registered as REF-C005 without blanks, so the two blanks at the end must
    // not keep the authority from finding it. The operation text is in small letters here and in
    // capitals in the LA step, so both spellings are tried.
    const INT_PTR result = IssueIntoStore(context, "REF-C005  ", "AUTH-0005", "no_cps", kIssuePin);
    ASSERT_EQ(result, 0) << LastErrorCode;
    const auto sets = standin_.Sets(kUser);
    ASSERT_EQ(sets.size(), stored + 1);
    EXPECT_EQ(standin_.CheckPin(sets.back().c_str(), kIssuePin), 1);
    EXPECT_EQ(context.sign.medium, TV_MEDIUM_CLOUD);
    // The context says where the certificate lives, but neither the password nor the key is handed
    // to the host.
    EXPECT_EQ(context.sign.password.bytes[0], 0);
    EXPECT_EQ(context.sign.privateKeyLength, 0u);
    // For a folder that does not exist the call gives this value, so here it is the result wanted.
    EXPECT_EQ(::GetFileAttributesA(HardDiskSetFolder(kIssueDn).c_str()), INVALID_FILE_ATTRIBUTES)
        << "the issue into the store left the set on the PC";
}

TEST_F(CloudScenario, LA_AConfirmationTheAuthorityNeverGaveIsAFailureWithTheSetStored) {
    auto failConfirmation = StandinCall<CoreFaultFn>("dev_CoreFailConfirmAfter");
    ASSERT_NE(failConfirmation, nullptr);
    auto registerApplicant = StandinCall<RegisterApplicantFn>("dev_CaRegisterApplicant");
    ASSERT_EQ(registerApplicant("REF-C006", "AUTH-0006", kUnconfirmedDn, kHolderNumber, nullptr), 0);

    // The issue: the new set is stored, yet the host learns that the
    // authority did not confirm it.
    const std::size_t stored = standin_.Sets(kUser).size();
    SD_API_CONTEXT_NEW context;
    // 0 arms the fault for this call and -1 takes it back. It is taken back before the first
    // assertion, because a failed ASSERT leaves the test at once and the fault would then stay
    // armed for the later steps.
    failConfirmation(0);
    INT_PTR result = IssueIntoStore(context, "REF-C006", "AUTH-0006", "NO_CPS", kUnconfirmedPin);
    failConfirmation(-1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, TV_CORE_ERR_CA_UNREACHABLE);
    const auto afterIssue = standin_.Sets(kUser);
    // The set has to be there in spite of the -1: the return value speaks of the confirmation, not
    // of the storing. A host that tried again on -1 would already have a stored set.
    ASSERT_EQ(afterIssue.size(), stored + 1);
    EXPECT_EQ(standin_.CheckPin(afterIssue.back().c_str(), kUnconfirmedPin), 1);
    // Both password fields have to come back empty on the failing path too, not just after a
    // successful issue.
    EXPECT_EQ(context.sign.password.bytes[0], 0);
    EXPECT_EQ(context.sign.newPassword.bytes[0], 0);

    // The renewal of the set issued before: the renewed set takes the older
    // one's place, and the host's context stays as it was.
    SD_API_CONTEXT_NEW named;
    std::memset(&named, 0, sizeof(named));
    std::strcpy(named.sign.operationText, kIssueDn);
    failConfirmation(0);
    result = DialogDriver::Run([&] { return tv_if_CertNew_toCloud(&named); },
                               [](DialogDriver& d) { OnKeypad(d, kIssuePin); });
    failConfirmation(-1);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, TV_CORE_ERR_CA_UNREACHABLE);
    const auto afterRenewal = standin_.Sets(kUser);
    // One set replaced by another leaves the count as it was, so the renewed one is found by
    // comparing the ids with the list taken before.
    ASSERT_EQ(afterRenewal.size(), afterIssue.size());
    std::vector<std::wstring> renewed;
    for (const std::wstring& id : afterRenewal)
        if (std::find(afterIssue.begin(), afterIssue.end(), id) == afterIssue.end()) renewed.push_back(id);
    // Exactly one id may be new: none would mean that nothing was renewed, and two that another
    // set was touched as well.
    ASSERT_EQ(renewed.size(), 1u);
    EXPECT_EQ(standin_.CheckPin(renewed[0].c_str(), kIssuePin), 1);
    EXPECT_STREQ(named.sign.operationText, kIssueDn);
    // The renewal in the E step set the medium to TV_MEDIUM_CLOUD; here it stays 0, so the host
    // cannot take the context for a finished renewal.
    EXPECT_EQ(named.sign.medium, 0);
}

TEST_F(CloudScenario, H_DeletesAStoredSet) {
    // The list shows the recent certificate first: the first one stored.
    SetConfig("RECENT_USED_CERTDN", kDn);
    const std::size_t stored = standin_.Sets(kUser).size();
    const INT_PTR result = DialogDriver::Run([] { return tv_if_DeleteCert_inCloud(); },
                                             [](DialogDriver& d) {
                                                 HWND list = Next(d, IDC_CLOUD_LIST_VIEW);
                                                 d.Screenshot(list, "cloud_list_delete");
                                                 d.Click(list, IDC_CLOUD_LIST_OK);
                                                 Question(d, "삭제 하시겠습니까?", true);
                                                 // kNewPin belongs to the set of kDn. The store by
                                                 // now also holds sets under other PINs, so this
                                                 // entry works only because the setting above puts
                                                 // that set first in the list.
                                                 OnKeypad(d, kNewPin);
                                             });
    EXPECT_EQ(result, 0) << LastErrorCode;
    EXPECT_EQ(standin_.Sets(kUser).size(), stored - 1);
}

TEST_F(CloudScenario, M_WithdrawsAfterTheSmsProof) {
    const INT_PTR result = DialogDriver::Run([] { return tv_if_CloudUser_DeleteAccount(0); },
                                             [](DialogDriver& d) {
                                                 Question(d, "탈퇴하시겠습니까?", true);
                                                 Notice(d, "MO인증");
                                                 HWND sms = Next(d, IDC_CA_MO_DIGIT1);
                                                 // The script types nothing here: the window closes
                                                 // by itself once the proof is reported, and 15000
                                                 // milliseconds is the longest wait.
                                                 d.WaitGone(sms, 15000);
                                                 Notice(d, "회원 탈퇴에 성공하였습니다.");
                                             });
    EXPECT_EQ(result, 0) << LastErrorCode;
    // The sets that the H step left in the store have to go along with the account.
    EXPECT_EQ(standin_.AccountCount(nullptr), 0);
    EXPECT_TRUE(standin_.Sets(kUser).empty());
}

TEST_F(CloudScenario, Z_NoPinKeyPasswordOrKeyReachesTheLogOrTheRegistry) {
    std::string registry;
    // The empty path starts at the root of the current user's registry, so the search is not
    // limited to the library's own settings.
    CollectRegistry(HKEY_CURRENT_USER, "", registry);
    const std::vector<uint8_t> logged = ReadFileBytes(logPath_);
    const std::string log(logged.begin(), logged.end());
    ASSERT_FALSE(log.empty()) << "the refusals on the way were logged";
    // The gathered passwords are those that opened a key. The PINs are typed and not gathered, so
    // they are added below by hand, and a PIN used in a new step has to be added there as well.
    std::set<std::string> secrets = keyPasswords_;
    for (const char* pin : {kPin, kNewPin, kWrongPin, kUnconfirmedPin, kSetPassword, kDownloadPassword,
                            "258147", kIssuePin, "147258"})
        secrets.insert(pin);
    for (const std::string& secret : secrets) {
        EXPECT_EQ(registry.find(secret), std::string::npos) << secret;
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    // The keys of the PC set, of every set the store held and of every
    // context the library filled, the renewed and issued ones among them.
    ASSERT_GE(plainKeys_.size(), 4u);
    for (const std::vector<uint8_t>& key : plainKeys_) {
        const std::vector<std::string> forms = PrivateForms(key, certificates_);
        // A key without any private stretch would give nothing to search for and pass unnoticed,
        // so that counts as a failure.
        ASSERT_FALSE(forms.empty());
        // One form found is enough for a leak, whether as raw bytes or as hexadecimal text.
        const auto shows = [&](const std::string& text) {
            return std::any_of(forms.begin(), forms.end(),
                               [&](const std::string& form) { return text.find(form) != std::string::npos; });
        };
        EXPECT_FALSE(shows(registry)) << "a private key in the registry";
        EXPECT_FALSE(shows(log)) << "a private key in the log";
    }
}

// The same road typed on the keyboard into edits a keyboard-security kit
// protects, for a second user.
class CloudScenarioTyped : public DialogTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(standin_.Load());
        ASSERT_EQ(standin_.SeedUser(kTypedUser, L"이영희", L"01098765432", L"19810202", 1), 0);
        SD_API_CONTEXT_NEW set;
        ASSERT_EQ(IssueSet(set, "REF-C003", kTypedDn), 1);
    }
    void SetUp() override {
        // The base class comes first, so that the kit and the two settings below are laid over the
        // state it leaves.
        DialogTest::SetUp();
        InstallKit(1);
        Settings.keySaferKit = 1;
        // With the keypad off, PINs are asked in edits, and the scripts wait for IDC_NEWPIN_EDIT
        // and IDC_SIGNPIN_EDIT.
        cloud::Switches().keypad = 0;
    }
    static inline CloudStandin standin_;
};

// What to type so that the text comes out of the kit (the stand-in kit
// hands back the edit's text reversed).
std::string ThroughKit(const std::string& text) {
    // Reversing twice gives the text back: typing 297531 makes the library receive 135792.
    return std::string(text.rbegin(), text.rend());
}

// Types into a hidden PIN edit; the last character is posted, because it
// submits the entry and opens the next window.
void TypeSubmitting(DialogDriver& d, HWND dialog, int edit, const std::string& wanted) {
    // The whole text is reversed before it is split, so the character posted last is the first one
    // wanted: for 135792, the digits 29753 are typed and 1 is posted. The text must not be empty,
    // as one character is taken off its end.
    const std::string text = ThroughKit(wanted);
    d.Type(dialog, edit, text.substr(0, text.size() - 1));
    ::PostMessageA(::GetDlgItem(dialog, edit), WM_CHAR, static_cast<unsigned char>(text.back()), 1);
}

TEST_F(CloudScenarioTyped, UploadsSelectsChangesThePinAndDeletes) {
    SD_API_CONTEXT_NEW filter;
    std::memset(&filter, 0, sizeof(filter));
    // The upload is given this user's DN, because the steps of the other scenario may have left
    // further sets on the same disk.
    std::strcpy(filter.sign.operationText, kTypedDn);
    INT_PTR result = DialogDriver::Run([&] { return tv_if_UploadPCtoCloud(&filter); },
                                       [](DialogDriver& d) {
                                           HWND select = Next(d, IDC_SEL_PASSWORD);
                                           d.Type(select, IDC_SEL_PASSWORD, ThroughKit(kSetPassword));
                                           d.Click(select, IDOK);
                                           HWND pin = Next(d, IDC_NEWPIN_EDIT);
                                           // The new PIN and its repetition are one text of 12
                                           // characters. The entry is submitted by its last
                                           // character, so the script presses no button.
                                           TypeSubmitting(d, pin, IDC_NEWPIN_EDIT, std::string(kPin) + kPin);
                                       });
    ASSERT_EQ(result, 0) << LastErrorCode;
    const auto sets = standin_.Sets(kTypedUser);
    // The id read here is used to the end: the PIN change is checked on the same id, so it has to
    // alter the set in place and not store a new one.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(standin_.CheckPin(sets[0].c_str(), kPin), 1);

    SD_API_CONTEXT_NEW named;
    std::memset(&named, 0, sizeof(named));
    std::strcpy(named.sign.operationText, kTypedDn);
    result = DialogDriver::Run([&] { return tv_if_CloudCertSetSelectExt(&named, 0); },
                               [](DialogDriver& d) {
                                   HWND pin = Next(d, IDC_SIGNPIN_EDIT);
                                   d.Screenshot(pin, "cloud_typed_pin_use");
                                   TypeSubmitting(d, pin, IDC_SIGNPIN_EDIT, kPin);
                               });
    ASSERT_EQ(result, 0) << LastErrorCode;
    EXPECT_EQ(named.sign.medium, TV_MEDIUM_CLOUD);
    EXPECT_GT(named.sign.privateKeyLength, 0u);

    SD_API_CONTEXT_NEW change;
    std::memset(&change, 0, sizeof(change));
    std::strcpy(change.sign.operationText, kTypedDn);
    result = DialogDriver::Run([&] { return tv_if_CertChangePin_inCloud(&change); },
                               [](DialogDriver& d) {
                                   HWND pin = Next(d, IDC_SIGNPIN_EDIT);
                                   // Typed, the current PIN has a window of its own and the new
                                   // PIN, twice, goes into the next; the keypad takes the three in
                                   // a single entry.
                                   TypeSubmitting(d, pin, IDC_SIGNPIN_EDIT, kPin);
                                   HWND next = Next(d, IDC_NEWPIN_EDIT);
                                   TypeSubmitting(d, next, IDC_NEWPIN_EDIT, std::string(kNewPin) + kNewPin);
                               });
    ASSERT_EQ(result, 0) << LastErrorCode;
    EXPECT_EQ(standin_.CheckPin(sets[0].c_str(), kNewPin), 1);

    // A new PIN not given leaves the stored one and fails with 2501.
    result = DialogDriver::Run([&] { return tv_if_CertChangePin_inCloud(&change); },
                               [](DialogDriver& d) {
                                   HWND pin = Next(d, IDC_SIGNPIN_EDIT);
                                   // After the change above, kNewPin is the current PIN, so this
                                   // entry is accepted and the cancelling happens in the window
                                   // for the new one.
                                   TypeSubmitting(d, pin, IDC_SIGNPIN_EDIT, kNewPin);
                                   HWND next = Next(d, IDC_NEWPIN_EDIT);
                                   d.Click(next, IDC_NEWPIN_CANCEL);
                               });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, 2501);
    EXPECT_EQ(standin_.CheckPin(sets[0].c_str(), kNewPin), 1);

    // The download asks the PIN, then the password the set will have on the PC.
    result = DialogDriver::Run([] { return tv_if_DownloadCloudtoPC(); },
                               [](DialogDriver& d) {
                                   HWND list = Next(d, IDC_CLOUD_LIST_VIEW);
                                   d.Click(list, IDC_CLOUD_LIST_OK);
                                   HWND pin = Next(d, IDC_SIGNPIN_EDIT);
                                   TypeSubmitting(d, pin, IDC_SIGNPIN_EDIT, kNewPin);
                                   HWND password = Next(d, IDC_PWC_CONFIRM);
                                   // The password fields are read through the kit as well, so both
                                   // get the reversed text, while the check on the disk below uses
                                   // the password in its plain order.
                                   d.Type(password, IDC_PWC_NEW, ThroughKit(kDownloadPassword));
                                   d.Type(password, IDC_PWC_CONFIRM, ThroughKit(kDownloadPassword));
                                   d.Click(password, IDOK);
                                   HWND storage = Next(d, IDC_STORAGE_LIST);
                                   d.Click(storage, IDOK);
                               });
    ASSERT_EQ(result, 0) << LastErrorCode;
    CAnsiString disk;
    HDCheck(disk, TV_CA_OWN, 0, 1);
    EXPECT_TRUE(HoldsSetOpeningWith(disk.GetBuffer(), standin_.Value(sets[0].c_str(), "signCert"),
                                    kDownloadPassword));

    result = DialogDriver::Run([] { return tv_if_DeleteCert_inCloud(); },
                               [](DialogDriver& d) {
                                   HWND list = Next(d, IDC_CLOUD_LIST_VIEW);
                                   d.Click(list, IDC_CLOUD_LIST_OK);
                                   Question(d, "삭제 하시겠습니까?", true);
                                   HWND pin = Next(d, IDC_SIGNPIN_EDIT);
                                   TypeSubmitting(d, pin, IDC_SIGNPIN_EDIT, kNewPin);
                               });
    EXPECT_EQ(result, 0) << LastErrorCode;
    // The set was the single one of this user, so its deletion has to leave the list empty.
    EXPECT_TRUE(standin_.Sets(kTypedUser).empty());
}

} // namespace
} // namespace tarvo::test
