// What the PIN proves in the cloud store, mode by mode, against the stand-in
// client: the keys re-encrypted under the PIN-derived password, the wrong
// PIN and lock handling, the PIN change, the download under a new password,
// and refusals that must not pass for success.
#include "cloud/client/cloud_client.h"
#include "cloud/pin/keypad_pin.h"
#include "cloud/pin/pin_password.h"
#include "cloud/pin/sign_pin.h"
#include "foundation/error_report.h"
#include "foundation/registry.h"
#include "resources/cloud_pin_ids.h"
#include "resources/lifecycle_ids.h"
#include "tests/support/host.h"
#include "tests/cloud/pin_fixture.h"
#include "tests/standins/core_fixture.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tarvo::test {
namespace {

using namespace tarvo::cloud;

// The PIN the seeded set is registered with; other PINs in these tests are either wrong tries or
// new ones.
constexpr char kPin[] = "246813";
constexpr char kHolderDn[] = "cn=김클라()0001,ou=personal,o=Kestrelia,c=KR";
// Protects the key while it lies in the store. The tests check that it neither reaches the host as
// the key's password nor shows up in the log.
constexpr char kStorePassword[] = "store-pass-77";
constexpr char kDownloadPassword[] = "Tarvo#2026ok!";

// The stand-in's call that makes its next call of a name fail.
using FailNext = int(__cdecl*)(const char*, int, int, const wchar_t*, int);

// Looks a function up in the client module already in the process. GetModuleHandleA loads nothing,
// so MakeCloudClientReady has to succeed before the first call.
template <typename F> F CloudCall(const char* name) {
    return ProcAt<F>(::GetModuleHandleA("ZizodIDOZ.dll"), name);
}

// Room for the five outputs of GetCredentials. The tests read the password from 0, the certificate
// from 1 and the key from 2. The blobs point into the object's own arrays, so a copy would still
// point at the original's bytes.
struct CredentialBuffers {
    std::uint8_t bytes[5][2048] = {};
    CertBlob blobs[5];
    CredentialBuffers() {
        for (int i = 0; i < 5; ++i) blobs[i] = {0, bytes[i]};
    }
    std::string Text(int i) const {
        return std::string(reinterpret_cast<const char*>(bytes[i]), blobs[i].length);
    }
};

// Each test starts with one user and one stored set, and with entity_ naming that set for the
// dialogs. The dialog under test does its work against this store, and the helpers then ask the
// store directly what has changed.
class CloudPinModes : public DialogTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(IssueSet(set_, "REF-CM1", kHolderDn), 1); }

    void SetUp() override {
        DialogTest::SetUp();
        cert_SetPasswdCheckCount(0);
        ASSERT_EQ(MakeCloudClientReady(), 0);
        // The store lives in the loaded module and outlasts a test, so lock flags, a changed PIN
        // or a deletion would otherwise carry over. Reset comes first, then the user, then the set
        // that belongs to the user.
        CloudCall<int(__cdecl*)()>("dev_CloudReset")();
        ASSERT_EQ(
            CloudCall<int(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*, const wchar_t*, int)>(
                "dev_CloudSeedUser")(L"user0001", L"김클라", L"01012345678", L"19800101", 1),
            0);
        // A failed ASSERT inside a helper leaves just that helper; this wrapper makes SetUp stop
        // as well. SeedSet has to come first because NameTheSet uses the id it obtains.
        ASSERT_NO_FATAL_FAILURE(SeedSet(kStorePassword));
        ASSERT_NO_FATAL_FAILURE(NameTheSet());
    }

    void TearDown() override {
        // Null when SetUp stopped early. The entity goes back to the client that created it before
        // the base class tears down.
        if (entity_) Client()->vtbl->ReleaseEntity(Client(), entity_);
        DialogTest::TearDown();
    }

    // A stored set whose key rests under the store's own password.
    void SeedSet(const char* storePassword) {
        storeKeyLength_ = sizeof storeKey_;
        // Besides the key under the new password, this call reports the key's random value, kept
        // in random_ to recognise the same key later.
        ASSERT_EQ(Reencrypt(set_.sign, kSetPassword, storePassword, storeKey_, &storeKeyLength_, &random_),
                  0);
        CloudBlob cert{set_.sign.certificate, set_.sign.certificateLength};
        CloudBlob key{storeKey_, storeKeyLength_};
        wchar_t id[64] = {};
        using SeedSetFn = int(__cdecl*)(const wchar_t*, const CloudBlob*, const CloudBlob*, const CloudBlob*,
                                        const CloudBlob*, const char*, const char*, wchar_t*, int);
        // Registers the set under kPin. The two null blobs leave it without a KM pair, and the
        // store writes the id it assigns into the last buffer.
        ASSERT_EQ(CloudCall<SeedSetFn>("dev_CloudSeedSet")(L"user0001", &cert, &key, nullptr, nullptr,
                                                           storePassword, kPin, id, 64),
                  0);
        certId_ = id;
    }

    // The certificate entity the dialogs act on, naming the stored set.
    void NameTheSet() {
        ICCWClient* client = Client();
        ICCWEntity* reference = nullptr;
        ASSERT_TRUE(client->vtbl->CreateEntity(client, &reference, TV_CCW_ENTITY_REFERENCE));
        // CreateEntity hands out the same base pointer for both kinds, so the cast must agree with
        // the kind constant that was passed.
        reinterpret_cast<ICCWReference*>(reference)->vtbl->SetCertId(
            reinterpret_cast<ICCWReference*>(reference), certId_.c_str());
        ASSERT_TRUE(client->vtbl->CreateEntity(client, &entity_, TV_CCW_ENTITY_CERTIFICATE));
        reinterpret_cast<ICCWCertEntity*>(entity_)->vtbl->SetReference(
            reinterpret_cast<ICCWCertEntity*>(entity_), reference);
        // The reference is released once it has been attached; from here on the fixture holds
        // entity_ alone.
        client->vtbl->ReleaseEntity(client, reference);
    }

    // The keypad run with one PIN typed; the dialog is to end with it.
    // Runs the keypad with the steps a user takes once it shows.
    template <typename Steps> static INT_PTR RunKeypad(CApiKeyPadPin& keypad, Steps steps) {
        return DialogDriver::Run([&] { return keypad.DoModal(); },
                                 [&](DialogDriver& d) {
                                     HWND w = WaitForPinWindow(d, IDC_KEYPAD_SHUFFLE);
                                     if (!w) return;
                                     // The steps must bring the keypad to its end, since the
                                     // script then waits for the window to go. Answering a box is
                                     // part of the steps.
                                     steps(d, w);
                                     d.WaitGone(w);
                                 });
    }
    // For runs where a single PIN decides the outcome and no box opens in between.
    static INT_PTR RunWithPin(CApiKeyPadPin& keypad, const char* pin) {
        return RunKeypad(keypad, [&](DialogDriver& d, HWND w) { PressDigits(d, w, pin); });
    }

    // Searches the whole log file as text, so it belongs at the end of a test, after the dialogs
    // have written to it.
    static void ExpectNoneLogged(const std::string& log, std::initializer_list<std::string> secrets) {
        const std::vector<uint8_t> logged = ReadFileBytes(log);
        const std::string text(logged.begin(), logged.end());
        for (const std::string& secret : secrets) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }

    // A template because the keypad and the typed dialog offer the same setters without the tests
    // needing a common base. The mode decides what happens once the PIN is proved.
    template <typename Dialog> void Prepare(Dialog& dialog, std::uint32_t mode) {
        dialog.PinMode = mode;
        dialog.SetCertEntities(entity_, certId_.c_str());
        dialog.SetCloudUserName("김클*");
        dialog.SetCertDisplayInfo("김클라", kHolderDn, "2030-01-31", "Kestrelia");
    }

    // Asks the store itself: 1 for the right PIN, 0 for a wrong one, -1 when it does not know the
    // set.
    int CheckPin(const char* pin) {
        return CloudCall<int(__cdecl*)(const wchar_t*, const char*)>("dev_CloudCheckPin")(certId_.c_str(),
                                                                                          pin);
    }
    void SetFlag(const char* flag, int value) {
        CloudCall<int(__cdecl*)(const wchar_t*, const char*, int)>("dev_CloudSetCertFlag")(certId_.c_str(),
                                                                                           flag, value);
    }

    static SD_API_CONTEXT_NEW set_;
    std::uint8_t storeKey_[2048] = {};
    std::uint32_t storeKeyLength_ = 0;
    // Random value of the key as it was before storing, compared with that of the key a dialog
    // hands out.
    KeyRandomInfo random_{};
    std::wstring certId_;
    // Owned by the fixture; a test that replaces it must release the old one first.
    ICCWEntity* entity_ = nullptr;
};
SD_API_CONTEXT_NEW CloudPinModes::set_{};

// Follows the key from the store to the host: a wrong PIN, the right one, then the credentials,
// which must fit together and no longer depend on the store's password.
TEST_F(CloudPinModes, UseReencryptsTheKeyUnderThePinPasswordAfterAWrongPin) {
    const std::string log = LogToFile("pin-use.log");
    CApiKeyPadPin keypad(nullptr);
    Prepare(keypad, kPinModeUse);
    const INT_PTR result = RunKeypad(keypad, [&](DialogDriver& d, HWND w) {
        PressDigits(d, w, "");
        EXPECT_EQ(DialogDriver::Text(w, IDC_KEYPAD_USER_LINE), "김클*님의 클라우드 서비스입니다.");
        d.Screenshot(w, "cloud_keypad_use");
        PressDigits(d, w, "135792");
        AnswerBox(d, "[1/5]");
        PressDigits(d, w, kPin);
    });
    ASSERT_EQ(result, kDialogAccepted);
    CredentialBuffers out;
    // The constructor sets lengths to 0, so finding 77 again shows that the call did not touch
    // this blob.
    out.blobs[3].length = 77; // no KM pair: left as it was
    ASSERT_EQ(
        keypad.GetCredentials(&out.blobs[0], &out.blobs[1], &out.blobs[2], &out.blobs[3], &out.blobs[4]), 0);
    EXPECT_EQ(out.blobs[3].length, 77u);
    EXPECT_EQ(out.blobs[4].length, 0u);
    const std::string password = out.Text(0);
    ASSERT_EQ(password.size(), kPinPasswordLength);
    EXPECT_NE(password, kStorePassword);
    EXPECT_EQ(out.blobs[1].length, set_.sign.certificateLength);
    // The certificate comes through byte for byte; the key is what gets a new password.
    EXPECT_EQ(std::memcmp(out.bytes[1], set_.sign.certificate, set_.sign.certificateLength), 0);

    std::uint8_t plain[2048];
    std::uint32_t plainLength = sizeof plain;
    KeyRandomInfo r{};
    ASSERT_EQ(
        cert_DecryptPriKey(out.bytes[2], out.blobs[2].length, password.c_str(), plain, &plainLength, &r), 0)
        << "the handed key opens with the handed password";
    EXPECT_EQ(r.length, random_.length);
    EXPECT_EQ(std::memcmp(r.r, random_.r, r.length), 0) << "the key keeps its identity value";
    // The other half of the proof: the key was really encrypted anew, not handed on as stored.
    EXPECT_NE(
        cert_DecryptPriKey(out.bytes[2], out.blobs[2].length, kStorePassword, plain, &plainLength, nullptr),
        0);
    // Covers the wrong PIN too, because a mistyped PIN may be close to the real one.
    ExpectNoneLogged(log, {kPin, "135792", password, kStorePassword});
    // The host's openssl opens the same key with the same password.
    WriteFileBytes(RunFolder() + "\\reencrypted-key.der", out.bytes[2], out.blobs[2].length);
    WriteFileBytes(RunFolder() + "\\reencrypted-key.pass", password.data(), password.size());
}

// A hash failure during the derivation must not yield a password built from a partial result. The
// dialog reports it, stays open and takes the same PIN again.
TEST_F(CloudPinModes, AFailedDerivationIsRetriedNotUsed) {
    const std::string log = LogToFile("pin-derive.log");
    auto failHashAfter = StandinCall<void(__cdecl*)(int)>("dev_CoreFailHashAfter");
    ASSERT_NE(failHashAfter, nullptr);
    CApiKeyPadPin keypad(nullptr);
    Prepare(keypad, kPinModeUse);
    // Shared state that an earlier test may have set; the check below expects it to be still 0
    // after the failed try.
    LastErrorCode = 0;
    const INT_PTR result = RunKeypad(keypad, [&](DialogDriver& d, HWND w) {
        // Armed once the keypad is showing, so that hashing done while it opens cannot use up the
        // count. The failure strikes once: the second try succeeds although the hook is not
        // switched off until after the run.
        failHashAfter(3); // a round in the middle of the derivation
        PressDigits(d, w, kPin);
        AnswerBox(d, "간편비밀번호를\n다시 입력하여 주십시오.");
        EXPECT_TRUE(::IsWindowVisible(w)) << "the user may try again";
        PressDigits(d, w, kPin);
    });
    failHashAfter(-1);
    ASSERT_EQ(result, kDialogAccepted);
    EXPECT_EQ(LastErrorCode, 0) << "the failed try is only logged";
    const std::vector<uint8_t> logged = ReadFileBytes(log);
    // The log is the one place that records the failure, since the error code stays 0.
    EXPECT_NE(std::string(logged.begin(), logged.end()).find("PriKey Encrypt Fail"), std::string::npos);
    CredentialBuffers out;
    ASSERT_EQ(
        keypad.GetCredentials(&out.blobs[0], &out.blobs[1], &out.blobs[2], &out.blobs[3], &out.blobs[4]), 0);
    std::uint8_t plain[2048];
    std::uint32_t plainLength = sizeof plain;
    // Password and key come from the second try and must match; a leftover of the failed
    // derivation in either would make this fail.
    EXPECT_EQ(cert_DecryptPriKey(out.bytes[2], out.blobs[2].length, out.Text(0).c_str(), plain, &plainLength,
                                 nullptr),
              0);
    EXPECT_EQ(out.Text(0).size(), kPinPasswordLength);
}

// The PIN is right and the store answers, but with a password of 200 characters. Cutting it would
// give a password that does not open the key, so the dialog has to give up with a code of its own.
TEST_F(CloudPinModes, AStoreValueLongerThanItsBufferIsRefusedNotCut) {
    const std::string longPassword(200, 'p');
    // Released before SeedSet and NameTheSet run again, because NameTheSet overwrites entity_ with
    // the entity of the new set.
    Client()->vtbl->ReleaseEntity(Client(), entity_);
    entity_ = nullptr;
    ASSERT_NO_FATAL_FAILURE(SeedSet(longPassword.c_str()));
    ASSERT_NO_FATAL_FAILURE(NameTheSet());

    CApiKeyPadPin keypad(nullptr);
    Prepare(keypad, kPinModeUse);
    const INT_PTR result = RunWithPin(keypad, kPin);
    EXPECT_EQ(result, kDialogCancelled);
    // The dialog result is the same as for a user's cancel; ResultCode is what tells the caller
    // that the store value was the cause.
    EXPECT_EQ(keypad.ResultCode, kPinCodeStoreKeyFailed);
    EXPECT_EQ(LastErrorCode, kPinCodeStoreKeyFailed);
}

// Three keypads run into different refusals on the same stored set. Each closes as cancelled, so
// the codes are what distinguishes them.
TEST_F(CloudPinModes, RefusedPinsEndWithTheirOwnCodes) {
    const std::string log = LogToFile("pin-refused.log");
    // A wrong-PIN text without a slash gives its digits and no limit.
    CloudCall<FailNext>("dev_CloudFailNext")("getCertificates", 20109, 0, L"tries 3", 1);
    SetFlag("acceptanceLocked", 1);
    CApiKeyPadPin accepted(nullptr);
    Prepare(accepted, kPinModeUse);
    // The first try meets the single failure armed above and is told [3/0]: 3 from the text, 0 for
    // the absent limit. The second gets through to the acceptance lock, which ends the dialog
    // without a box.
    const INT_PTR result = RunKeypad(accepted, [&](DialogDriver& d, HWND w) {
        PressDigits(d, w, kPin);
        AnswerBox(d, "[3/0]");
        PressDigits(d, w, kPin);
    });
    EXPECT_EQ(result, kDialogCancelled);
    EXPECT_EQ(accepted.ResultCode, kPinCodeAcceptanceLocked);
    EXPECT_EQ(LastErrorCode, kPinCodeAcceptanceLocked);
    // The next keypad uses the same set, so a flag left on would bring up this refusal again
    // instead of the one meant.
    SetFlag("acceptanceLocked", 0);

    // Locked, told through the second code: declining the unlock cancels.
    SetFlag("locked", 1);
    SetFlag("lockAsCode2", 1);
    CApiKeyPadPin locked(nullptr);
    Prepare(locked, kPinModeUse);
    const INT_PTR declined = RunKeypad(locked, [&](DialogDriver& d, HWND w) {
        PressDigits(d, w, kPin);
        // Answers no. Since the user turned the unlock down, the code is the one for a cancel and
        // not one for a lock.
        AnswerBox(d, "인증서가 잠겨 있습니다.", false);
    });
    EXPECT_EQ(declined, kDialogCancelled);
    EXPECT_EQ(locked.ResultCode, kErrCancelled);
    SetFlag("locked", 0);
    SetFlag("lockAsCode2", 0);

    // A refusal that gives no code at all is a failure, never a cancel.
    CloudCall<FailNext>("dev_CloudFailNext")("getCertificates", 0, 0, L"", 1);
    CApiKeyPadPin silent(nullptr);
    Prepare(silent, kPinModeUse);
    EXPECT_EQ(RunWithPin(silent, kPin), kDialogCancelled);
    // The cloud gave code 0 and no text. Passed on unchanged, that 0 would look like no error, so
    // a general refusal code takes its place.
    EXPECT_EQ(silent.ResultCode, kErrCloudRefused);
    EXPECT_EQ(LastErrorCode, kErrCloudRefused);
    const std::vector<uint8_t> logged = ReadFileBytes(log);
    EXPECT_NE(std::string(logged.begin(), logged.end()).find("ACCEPTANCE_CERT_IS_LOCKED"), std::string::npos);
    ExpectNoneLogged(log, {kPin, kStorePassword});
}

TEST_F(CloudPinModes, LockedCertificateIsLeftToTheCallerOrUnlockedOnRequest) {
    SetFlag("locked", 1);
    {
        CApiKeyPadPin keypad(nullptr);
        Prepare(keypad, kPinModeUse);
        // With this set the dialog closes at once and leaves the lock to its caller through the
        // code, so the script has no box to answer.
        keypad.LockHandledByCaller = 1;
        const INT_PTR result = RunWithPin(keypad, kPin);
        EXPECT_EQ(result, kDialogCancelled);
        EXPECT_EQ(keypad.ResultCode, kPinCodeCertLocked);
        EXPECT_EQ(LastErrorCode, kPinCodeCertLocked);
    }
    // Same lock without the option: the dialog offers the unlock, reports its success and then
    // wants the PIN again, because the first entry was refused.
    CApiKeyPadPin keypad(nullptr);
    Prepare(keypad, kPinModeUse);
    const INT_PTR result = RunKeypad(keypad, [&](DialogDriver& d, HWND w) {
        PressDigits(d, w, kPin);
        AnswerBox(d, "인증서 잠금을 해제 하시겠습니까?");
        AnswerBox(d, "잠금해제 성공");
        PressDigits(d, w, kPin);
    });
    EXPECT_EQ(result, kDialogAccepted);
    // Read back from the store, so a success box without a real unlock would be noticed.
    EXPECT_EQ(CloudCall<int(__cdecl*)(const wchar_t*, const char*)>("dev_CloudGetCertFlag")(certId_.c_str(),
                                                                                            "locked"),
              0);
}

// Three entries in one window: the current PIN, the new one and its repetition. Accepting the
// first empties the bullets and moves to the next stage.
TEST_F(CloudPinModes, ChangeProvesThePinThenAsksTheNewOneTwice) {
    CApiKeyPadPin keypad(nullptr);
    Prepare(keypad, kPinModeChangePin);
    const INT_PTR result = RunKeypad(keypad, [&](DialogDriver& d, HWND w) {
        PressDigits(d, w, kPin);
        ::Sleep(200);
        EXPECT_TRUE(Visible(w, IDC_KEYPAD_STAGE_CAPTION)) << "the new-PIN caption";
        EXPECT_EQ(VisibleBullets(w, IDC_KEYPAD_BULLET1), 0);
        d.Screenshot(w, "cloud_keypad_change");
        PressDigits(d, w, "975318");
        PressDigits(d, w, "975318");
    });
    EXPECT_EQ(result, kDialogAccepted);
    // Both directions are asked of the store: the new PIN opens the set and the old one no longer
    // does.
    EXPECT_EQ(CheckPin("975318"), 1);
    EXPECT_EQ(CheckPin(kPin), 0);
    const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey);
    ASSERT_TRUE(key);
    char dn[512] = {};
    // A finished change also records the certificate's DN in the configuration key as the one used
    // last. The size passed leaves the last byte of the zeroed buffer alone, so the string stays
    // terminated.
    RegGetString(key.get(), "RECENT_USED_CERTDN", dn, "", sizeof dn - 1);
    EXPECT_STREQ(dn, kHolderDn);
}

TEST_F(CloudPinModes, RefusedDeletionAndChangeAreFailuresWithTheirReason) {
    // Armed for the deletion call, so the PIN itself is accepted and the refusal comes one step
    // later.
    CloudCall<FailNext>("dev_CloudFailNext")("DeleteCertificate", 20002, 0, L"no such certificate", 1);
    CApiKeyPadPin keypad(nullptr);
    Prepare(keypad, kPinModeDelete);
    const INT_PTR result = RunWithPin(keypad, kPin);
    EXPECT_EQ(result, kDialogCancelled);
    // The caller gets the cloud's code in mapped form, and the same value in the dialog and in
    // LastErrorCode.
    EXPECT_EQ(keypad.ResultCode, MapCloudError(20002));
    EXPECT_EQ(LastErrorCode, MapCloudError(20002));

    CloudCall<FailNext>("dev_CloudFailNext")("ChangePin", 20005, 0, L"refused", 1);
    CApiKeyPadPin change(nullptr);
    Prepare(change, kPinModeChangePin);
    // No box is answered here: after the refused change the keypad closes by itself.
    const INT_PTR changed = RunKeypad(change, [&](DialogDriver& d, HWND w) {
        PressDigits(d, w, kPin);
        PressDigits(d, w, "975318");
        PressDigits(d, w, "975318");
    });
    EXPECT_EQ(changed, kDialogCancelled);
    EXPECT_EQ(change.ResultCode, MapCloudError(20005));
    // A result of 1 also shows that the set survived the refused deletion above, as a deleted set
    // would give -1.
    EXPECT_EQ(CheckPin(kPin), 1) << "the PIN is still the old one";
}

// Unlike the keypad, the typed dialog does not ask for the new PIN in the same window. It closes
// once the current PIN is proved and leaves the rest of the change to its caller.
TEST_F(CloudPinModes, TypedPinEndsTheChangeOnceTheStoreAcceptedIt) {
    CApiSignPin dialog(nullptr);
    Prepare(dialog, kPinModeChangePin);
    const INT_PTR result = DialogDriver::Run([&] { return dialog.DoModal(); },
                                             [&](DialogDriver& d) {
                                                 HWND w = WaitForPinWindow(d, IDC_SIGNPIN_EDIT);
                                                 if (!w) return;
                                                 // A wrong PIN first: it is counted, and the dialog
                                                 // remains open for the right one.
                                                 TypeSubmitting(d, w, IDC_SIGNPIN_EDIT, "111111");
                                                 AnswerBox(d, "[1/5]");
                                                 TypeSubmitting(d, w, IDC_SIGNPIN_EDIT, kPin);
                                                 d.WaitGone(w);
                                             });
    EXPECT_EQ(result, kDialogAccepted);
    EXPECT_STREQ(dialog.Pin.GetBuffer(), kPin) << "the proved PIN is left for the caller";
}

TEST_F(CloudPinModes, RenewalHandsOutTheKeyUnderThePinAndDeletionRemovesTheSet) {
    CApiKeyPadPin renewal(nullptr);
    Prepare(renewal, kPinModeRenewal);
    ASSERT_EQ(RunWithPin(renewal, kPin), kDialogAccepted);
    CredentialBuffers out;
    ASSERT_EQ(
        renewal.GetCredentials(&out.blobs[0], &out.blobs[1], &out.blobs[2], &out.blobs[3], &out.blobs[4]), 0);
    // In renewal mode the key's password is the typed PIN itself, whereas use mode hands out a
    // derived one of kPinPasswordLength characters.
    EXPECT_EQ(out.Text(0), kPin);
    std::uint8_t plain[2048];
    std::uint32_t plainLength = sizeof plain;
    EXPECT_EQ(cert_DecryptPriKey(out.bytes[2], out.blobs[2].length, kPin, plain, &plainLength, nullptr), 0);

    CApiKeyPadPin deletion(nullptr);
    Prepare(deletion, kPinModeDelete);
    // Accepts the same PIN again, so the renewal has not changed what the store holds. The mode
    // then deletes the set as soon as the PIN is proved.
    EXPECT_EQ(RunWithPin(deletion, kPin), kDialogAccepted);
    EXPECT_EQ(CheckPin(kPin), -1) << "the store no longer knows the set";
}

TEST_F(CloudPinModes, DownloadHandsOutTheKeyUnderTheNewPassword) {
    CApiKeyPadPin keypad(nullptr);
    Prepare(keypad, kPinModeDownload);
    const INT_PTR result = RunKeypad(keypad, [&](DialogDriver& d, HWND w) {
        PressDigits(d, w, kPin);
        // The proved PIN opens a second dialog, found by its title, while the keypad is still
        // there. It must be completed first; RunKeypad then waits for the keypad to close.
        HWND passwords = d.WaitForDialog("인증서(전자서명) 비밀번호 입력");
        d.Type(passwords, IDC_PWC_NEW, kDownloadPassword);
        d.Type(passwords, IDC_PWC_CONFIRM, kDownloadPassword);
        d.Click(passwords, IDOK);
        d.WaitGone(passwords);
    });
    ASSERT_EQ(result, kDialogAccepted);
    CredentialBuffers out;
    ASSERT_EQ(
        keypad.GetCredentials(&out.blobs[0], &out.blobs[1], &out.blobs[2], &out.blobs[3], &out.blobs[4]), 0);
    EXPECT_EQ(out.Text(0), kDownloadPassword);
    std::uint8_t plain[2048];
    std::uint32_t plainLength = sizeof plain;
    // The key opens with the password the user has just chosen, so neither the PIN nor the store's
    // password is needed for it any more.
    EXPECT_EQ(cert_DecryptPriKey(out.bytes[2], out.blobs[2].length, kDownloadPassword, plain, &plainLength,
                                 nullptr),
              0);
}

} // namespace
} // namespace tarvo::test
