// Passwords, keys and identity values: proving, re-encrypting and handing
// keys to a host.
#include "foundation/error_report.h"
#include "foundation/settings.h"
#include "media/request/media_request.h"
#include "media/sets/set_io.h"
#include "operations/keys/keys.h"
#include "outside/TarvoCM.h"
#include "resources/ids.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/dialog_driver.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvo::test {
namespace {

// Puts the password, key and identity calls through their paces on a host set that SetUp builds
// from the issued set for each test, with the password that opens its key. Results come back in
// three places: the return value, the block's own fields changed in place, and the globals
// LastErrorCode and SecuritySessionFlags. Calls that may open a window run inside
// DialogDriver::Run, whose second function plays the user. Success is not one value:
// tv_if_GetEncryptedPasswordB64 gives 0, the calls that prove, identify or hand out text give 1.
class Keys : public ::testing::Test {
protected:
    void SetUp() override {
        set_ = NewHostSet(IssuedSet());
        SetPassword(set_->sign.password, IssuedPassword());
        // The flags outlive a test, so a bit left set by an earlier one would satisfy the
        // kSessionKeyDecrypted check without any proof.
        SecuritySessionFlags = 0;
    }
    HostSet set_;
};

TEST_F(Keys, EncryptedPasswordInBase64) {
    uint32_t size = 0;
    EXPECT_EQ(tv_if_GetEncryptedPasswordB64(nullptr, nullptr, &size), 0);
    // Without a buffer the call only reports the room it needs: 44 characters of Base64 and the
    // terminator. A successful call reports 44, the length without it.
    EXPECT_EQ(size, 45u);
    // 33 characters. The 64 bytes offered for the output are enough, so the refusal comes from the
    // password's own length.
    char tooLong[40] = "123456789012345678901234567890123";
    char out[64] = {};
    size = sizeof(out);
    EXPECT_EQ(tv_if_GetEncryptedPasswordB64(tooLong, out, &size), -1);
    // Less than the 45 bytes needed. This refusal must leave the password text alone, since the
    // next call encrypts the same array.
    size = 39;
    char password[] = "pass1234word";
    EXPECT_EQ(tv_if_GetEncryptedPasswordB64(password, out, &size), -1);
    size = sizeof(out);
    ASSERT_EQ(tv_if_GetEncryptedPasswordB64(password, out, &size), 0);
    EXPECT_EQ(size, 44u);
    EXPECT_EQ(std::strlen(out), 44u);
    EXPECT_EQ(password[0], '\0'); // the caller's text is wiped
    CertBlob value = {};
    // The decoded bytes are a whole PasswordValue, which the core opens again to the typed text.
    // The core allocates them, so they go back through cert_MemFree.
    ASSERT_EQ(cert_Pem2Bin(out, &value), 0);
    char text[64] = {};
    EXPECT_EQ(cert_GetDecryptedPassword(reinterpret_cast<PasswordValue*>(value.data), text, sizeof(text)), 0);
    EXPECT_STREQ(text, "pass1234word");
    cert_MemFree(value.data);
}

TEST_F(Keys, AValidPasswordIsProvedWithoutADialogAndMarksTheSession) {
    const INT_PTR proved = DialogDriver::Run([&] { return tv_if_VerifyPassword(&set_->sign); },
                                             [](DialogDriver& d) { d.Pause(200); });
    EXPECT_EQ(proved, 1);
    EXPECT_TRUE(SecuritySessionFlags & kSessionKeyDecrypted);
    SetPassword(set_->sign.password, "wrong-password");
    // A wrong password and a cancelled prompt both give 0; only the error code tells a host which
    // it was.
    EXPECT_EQ(tv_if_VerifyPassword(&set_->sign), 0);
}

TEST_F(Keys, AMissingPasswordIsAskedAndCancellingGives1000) {
    // With its bytes zeroed the password counts as missing, which leads to the prompt; a wrong one
    // is refused without asking.
    std::memset(&set_->sign.password, 0, sizeof(set_->sign.password));
    std::strcpy(set_->sign.operationText, "km_cert");
    const INT_PTR proved = DialogDriver::Run([&] { return tv_if_VerifyPassword(&set_->sign); },
                                             [](DialogDriver& d) {
                                                 HWND w = d.WaitForDialog("비밀번호");
                                                 d.Click(w, IDCANCEL);
                                             });
    EXPECT_EQ(proved, 0);
    EXPECT_EQ(LastErrorCode, kErrPasswordCancelled);
}

TEST_F(Keys, ReencryptionMovesTheKeyToTheNewPasswordAndKeepsR) {
    SetPassword(set_->sign.newPassword, "new-pass-5678");
    ASSERT_NE(ReencryptPrivateKey(&set_->sign), 0);
    // On success the new password takes the place of the current one and its own field is emptied,
    // so the block still opens its own key.
    EXPECT_STREQ(reinterpret_cast<char*>(set_->sign.password.bytes), "new-pass-5678");
    EXPECT_EQ(set_->sign.newPassword.bytes[0], 0);
    uint8_t plain[1536];
    uint32_t length = sizeof(plain);
    KeyRandomInfo r{};
    ASSERT_EQ(cert_DecryptPriKey(set_->sign.privateKey, set_->sign.privateKeyLength, "new-pass-5678", plain,
                                 &length, &r),
              0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.r), r.length), IssuedRandom());

    // The key is now sealed under new-pass-5678, so this password fails to open it. Failure
    // empties both fields, and a caller that wants to try again must set them again.
    SetPassword(set_->sign.password, "not-the-password");
    SetPassword(set_->sign.newPassword, "another-pass-1");
    EXPECT_EQ(ReencryptPrivateKey(&set_->sign), 0);
    EXPECT_EQ(set_->sign.password.bytes[0], 0);
    EXPECT_EQ(set_->sign.newPassword.bytes[0], 0);
}

// A card set as tv_if_CurrentCertSetRead gives it has kind 3: its password
// change writes nothing and says why.
TEST_F(Keys, APasswordChangeOfASetOfUnknownKindFailsWithItsCode) {
    set_->keySetKind = TV_KEYSET_UNKNOWN;
    SetPassword(set_->sign.newPassword, "new-pass-5678");
    LastErrorCode = 0;
    MediaIoTarget target = {nullptr, set_.get()};
    EXPECT_EQ(ChangePasswordCallback(&target, 0), 0);
    EXPECT_EQ(LastErrorCode, kErrBadSetting);
}

TEST_F(Keys, APasswordChangeWhoseSecondKeyDoesNotOpenWritesNothing) {
    set_->keySetKind = TV_KEYSET_BOTH;
    set_->sign.medium = TV_MEDIUM_HARDDISK;
    std::strcpy(set_->sign.location, "cn=change()0001,ou=personal4IB,o=Kestrelia,c=KR");
    // Copied once medium and location are set, so both blocks name the same place and hold the
    // same key. The passwords are set afterwards, or the copy would overwrite them: the signing
    // key opens and only the second one does not.
    set_->km = set_->sign;
    SetPassword(set_->km.password, "some-other-pass");
    SetPassword(set_->sign.newPassword, "new-pass-5678");
    SetPassword(set_->km.newPassword, "new-pass-5678");
    MediaIoTarget target = {nullptr, set_.get()};
    EXPECT_EQ(ChangePasswordCallback(&target, 0), 0);
    // Reads the name back from the hard disk. Had the signing block been written before the second
    // key was tried, its certificate would be found here and the dispatch would give 0.
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_HARDDISK);
    request.operation = kMediaReadNamed;
    std::strcpy(request.items.name, set_->sign.location);
    AddMediaItem(request.items, "signcert", nullptr, 0);
    EXPECT_NE(MEDIA_dispatch(&request), 0);
}

TEST_F(Keys, CertificateAndKeyAsText) {
    char* certificate = nullptr;
    ASSERT_EQ(tv_if_GetSignCert(&set_->sign, &certificate), 1);
    // 28 characters take in the whole BEGIN line with its line feed, and nothing of the Base64
    // after it.
    EXPECT_EQ(std::strncmp(certificate, "-----BEGIN CERTIFICATE-----\n", 28), 0);
    EXPECT_NE(std::strstr(certificate, "\n-----END CERTIFICATE-----"), nullptr);
    // The text belongs to the caller, who gives it back with free.
    std::free(certificate);
    char* key = nullptr;
    ASSERT_EQ(tv_if_GetSignKey(&set_->sign, &key), 1);
    // Standard Base64 has no hyphen, so finding none shows there is no BEGIN or END line.
    EXPECT_EQ(std::strchr(key, '-'), nullptr); // bare Base64
    std::free(key);
    EXPECT_EQ(tv_if_GetSignCert(nullptr, &certificate), 0);
    EXPECT_EQ(LastErrorCode, kErrMissingArgument);
}

TEST_F(Keys, IdentifyThroughTheKeysIdentityValue) {
    EXPECT_EQ(tv_if_Identify(set_.get(), kHolderNumber), 1);
    EXPECT_EQ(tv_if_Identify(set_.get(), "8001011234568"), 0);
    EXPECT_EQ(tv_if_Identify(nullptr, kHolderNumber), 0);
    EXPECT_EQ(LastErrorCode, kErrMissingArgument);
}

// Without a number the user types it into its prompt; once the check is done
// no block the program or the core gives back holds it.
TEST_F(Keys, IdentifyAsksTheNumberAndLeavesItInNoFreedBlock) {
    // Both modules are watched before the number is handed over, so that blocks freed during the
    // call are looked at.
    ASSERT_GT(WatchAllocations(::GetModuleHandleA(nullptr)), 0);
    ASSERT_GT(WatchAllocations(::GetModuleHandleA("TarvoCM.dll")), 0);
    ASSERT_TRUE(LookInFreedBlocksFor(kHolderNumber));
    const INT_PTR identified = DialogDriver::Run([&] { return tv_if_Identify(set_.get(), nullptr); },
                                                 [](DialogDriver& d) {
                                                     HWND w =
                                                         d.WaitForDialog("주민등록번호(사업자등록번호) 입력");
                                                     d.Type(w, IDC_SSN_EDIT, kHolderNumber);
                                                     d.Click(w, IDOK);
                                                     d.WaitGone(w);
                                                 });
    // The count is taken before the search is ended, and the expectations come after both, so that
    // their own strings play no part in it.
    const long blocks = FreedBlocksWithSecret();
    LookInFreedBlocksFor(nullptr);
    EXPECT_EQ(identified, 1) << LastErrorCode;
    EXPECT_EQ(blocks, 0) << "freed blocks that held the number";
}

} // namespace
} // namespace tarvo::test
