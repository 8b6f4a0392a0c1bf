// The cloud PIN windows as a user meets them: the shuffled keypad, the typed
// PIN, the new PIN typed twice, and the check without the cloud against a
// key that the host's context still holds.
#include "cloud/pin/keypad_pin.h"
#include "cloud/pin/new_pin_dialog.h"
#include "cloud/pin/offline_check.h"
#include "cloud/pin/pin_password.h"
#include "cloud/pin/sign_pin.h"
#include "foundation/error_report.h"
#include "foundation/settings.h"
#include "resources/cloud_dialogs_ids.h"
#include "resources/cloud_pin_ids.h"
#include "tests/support/host_set.h"
#include "tests/standins/core_fixture.h"
#include "tests/cloud/pin_fixture.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace tarvo::test {
namespace {

using namespace tarvo::cloud;

// Given to the issued set as its holder, and shown again by the typed PIN dialog in the last test.
constexpr char kHolderDn[] = "cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR";

// Common base for the PIN windows that run without a cloud store. It clears the seed shared
// through a global before each test.
class CloudPinWindows : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // OfflineCheck puts its own seed in this global. Without the reset, a test that runs later
        // in the process would start with that leftover value.
        LastPinSeed = 0;
    }
};

// One keypad run takes the user's path through new-PIN mode: a short entry, a PIN against the
// rule, a mismatch and at last two equal entries. The window stays open through the first three,
// so each step starts from the state the step before has left.
TEST_F(CloudPinWindows, KeypadShufflesItsDigitsAndAsksANewPinTwiceUnderTheRule) {
    CApiKeyPadPin keypad(nullptr);
    keypad.PinMode = kPinModeNewPin;
    const INT_PTR result = DialogDriver::Run(
        [&] { return keypad.DoModal(); },
        [&](DialogDriver& d) {
            HWND w = WaitForPinWindow(d, IDC_KEYPAD_SHUFFLE);
            if (!w) return;
            // An empty string presses nothing but still waits until the keypad has placed its
            // digits. The loop below would otherwise read keys that carry none yet.
            PressDigits(d, w, "");
            std::string digits;
            for (int k = 0; k < 10; ++k) digits += CApiKeyPadPin::ButtonDigit(k);
            // Sorting makes the check independent of the shuffle: a missing or doubled digit would
            // change the sorted string.
            std::string sorted = digits;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, "0123456789") << "every key carries one digit: " << digits;
            EXPECT_FALSE(Visible(w, IDC_KEYPAD_HOLDER)) << "no certificate in the new-PIN mode";
            EXPECT_FALSE(Visible(w, IDC_KEYPAD_USER_LINE));
            d.Screenshot(w, "cloud_keypad_new_pin");

            PressDigits(d, w, "135");
            EXPECT_EQ(VisibleBullets(w, IDC_KEYPAD_BULLET1), 3);
            d.Screenshot(w, "cloud_keypad_three_digits");
            d.Click(w, IDC_KEYPAD_BACKSPACE);
            d.Pause(50);
            EXPECT_EQ(VisibleBullets(w, IDC_KEYPAD_BULLET1), 2) << "removing hides the bullet on the right";
            d.Click(w, IDC_KEYPAD_SHUFFLE);
            d.Pause(100);
            EXPECT_EQ(VisibleBullets(w, IDC_KEYPAD_BULLET1), 0) << "a new shuffle empties the entry";
            d.Click(w, IDC_KEYPAD_BACKSPACE);
            d.Pause(50);
            EXPECT_EQ(VisibleBullets(w, IDC_KEYPAD_BULLET1), 0)
                << "removing after a shuffle brings no digit back";

            PressDigits(d, w, "246");
            d.Press("Return"); // before the sixth digit
            AnswerBox(d, "간편비밀번호 6자리를 입력하여");
            ::Sleep(100);
            // The short entry is dropped, not kept for completion. The sleep before this line lets
            // the dialog run on after its box has closed.
            EXPECT_EQ(VisibleBullets(w, IDC_KEYPAD_BULLET1), 0);
            // The sixth digit submits by itself, so no Return follows here or below. 111357 breaks
            // the rule and leaves the keypad at its first stage, where 246357 is then taken as a
            // fresh first entry.
            PressDigits(d, w, "111357");
            AnswerBox(d, "간편비밀번호 규칙에 맞게");
            PressDigits(d, w, "246357");
            d.Pause(100);
            EXPECT_TRUE(Visible(w, IDC_KEYPAD_STAGE_CAPTION)) << "the confirmation caption";
            d.Screenshot(w, "cloud_keypad_confirm");
            // Differs from 246357 in the last digit alone. The mismatch sends the keypad back to
            // the first entry, not to the confirmation, which is why 975318 has to be pressed
            // twice afterwards.
            PressDigits(d, w, "246358");
            AnswerBox(d, "입력된 간편비밀번호가 다릅니다.");
            PressDigits(d, w, "975318");
            PressDigits(d, w, "975318");
            d.WaitGone(w);
        });
    EXPECT_EQ(result, kDialogAccepted);
    EXPECT_STREQ(keypad.NewPin.GetBuffer(), "975318") << "the second new PIN after a mismatch";
}

// With NoCancel set, the close button acts as a clear button, and the window can still be
// completed normally afterwards.
TEST_F(CloudPinWindows, KeypadCloseWithNoCancelOnlyEmptiesTheEntry) {
    CApiKeyPadPin keypad(nullptr);
    keypad.PinMode = kPinModeNewPin;
    keypad.NoCancel = 1;
    const INT_PTR result = DialogDriver::Run([&] { return keypad.DoModal(); },
                                             [&](DialogDriver& d) {
                                                 HWND w = WaitForPinWindow(d, IDC_KEYPAD_SHUFFLE);
                                                 if (!w) return;
                                                 PressDigits(d, w, "24");
                                                 d.Click(w, IDC_KEYPAD_CLOSE);
                                                 d.Pause(100);
                                                 EXPECT_TRUE(::IsWindowVisible(w));
                                                 EXPECT_EQ(VisibleBullets(w, IDC_KEYPAD_BULLET1), 0);
                                                 // Had the two digits survived the close click, the
                                                 // first entry would become 248024 and the final PIN
                                                 // check would fail.
                                                 PressDigits(d, w, "802468");
                                                 PressDigits(d, w, "802468");
                                                 d.WaitGone(w);
                                             });
    EXPECT_EQ(result, kDialogAccepted);
    EXPECT_STREQ(keypad.NewPin.GetBuffer(), "802468");
}

// One edit holds both entries: characters one to six are the PIN, seven to twelve its repetition.
// The twelfth character submits, and a refusal opens a box and leaves the dialog open for another
// entry.
TEST_F(CloudPinWindows, NewPinDialogWantsTwelveDigitsAlikeThatKeepTheRule) {
    CCertSignPindDlg dialog(nullptr);
    dialog.NoCancel = 1;
    const INT_PTR result = DialogDriver::Run(
        [&] { return dialog.DoModal(); },
        [&](DialogDriver& d) {
            HWND w = WaitForPinWindow(d, IDC_NEWPIN_EDIT);
            if (!w) return;
            d.Screenshot(w, "cloud_new_pin");
            // Eleven characters stay below the submitting length, so plain typing opens no box.
            // They show as 6 bullets in the first row and 5 in the second, and the OK button then
            // reports the entry as incomplete.
            d.Type(w, IDC_NEWPIN_EDIT, "13579213579");
            EXPECT_EQ(VisibleBullets(w, IDC_NEWPIN_BULLET1) + VisibleBullets(w, IDC_NEWPIN_REPEAT_BULLET1),
                      11);
            d.Click(w, IDC_NEWPIN_OK);
            AnswerBox(d, "간편비밀번호를 입력하여 주십시오.");
            ::Sleep(100); // the dialog resets once its box has gone
            EXPECT_EQ(VisibleBullets(w, IDC_NEWPIN_BULLET1), 0) << "a refused entry starts again";
            // Split into halves this is 135792 and 135793, unlike in the last digit, so the box
            // asks for the same PIN.
            TypeSubmitting(d, w, IDC_NEWPIN_EDIT, "135792135793");
            AnswerBox(d, "같은 간편비밀번호를 입력해주세요.");
            // The halves are alike here, so the comparison cannot be what refuses 123579; the box
            // is the one for the PIN rule.
            TypeSubmitting(d, w, IDC_NEWPIN_EDIT, "123579123579");
            AnswerBox(d, "간편비밀번호 규칙에 맞게");
            // Twice 1357a2: full length and alike, which leaves the letter as the reason for the
            // box.
            TypeSubmitting(d, w, IDC_NEWPIN_EDIT, "1357a21357a2");
            AnswerBox(d, "숫자만 입력해 주십시오.");
            // The close button and Escape are both tried before the one visibility check, so it
            // covers the two ways out.
            d.Click(w, IDC_NEWPIN_CLOSE);
            d.Key(w, VK_ESCAPE);
            d.Pause(100);
            EXPECT_TRUE(::IsWindowVisible(w)) << "no way out while cancelling is refused";
            TypeSubmitting(d, w, IDC_NEWPIN_EDIT, "135792135792");
            d.WaitGone(w);
        });
    EXPECT_EQ(result, kDialogAccepted);
    // The dialog hands out one six-digit half, not the twelve characters typed.
    EXPECT_STREQ(dialog.Pin.GetBuffer(), "135792");
}

// A set issued once for the suite, its signing key ready to be cached under
// the password that a PIN and a seed derive.
class OfflineCheck : public CloudPinWindows {
protected:
    // PIN and seed belong together: SetUp derives password_ from the pair and encrypts the cached
    // key under it. Changing either one changes what the checks below must reproduce.
    static constexpr char kPin[] = "246813";
    static constexpr std::uint32_t kSeed = 987654321;

    // Issued once and kept in a static member; SetUp takes the signing key from it again for each
    // test and re-encrypts it from kSetPassword.
    static void SetUpTestSuite() { ASSERT_EQ(IssueSet(set_, "REF-CP1", kHolderDn), 1); }

    // The context a cloud selection leaves: the key under the derived
    // password and the seed record.
    void SetUp() override {
        // The base has to run first, because it zeroes LastPinSeed, which is filled again further
        // down.
        CloudPinWindows::SetUp();
        // Wrong PINs here are wrong key passwords to the core as well.
        cert_SetPasswdCheckCount(0);
        context_ = NewHostSet(set_);
        char password[kPinPasswordBuffer];
        ASSERT_TRUE(DerivePinPasswordWithSeed(kPin, kSeed, password));
        password_ = password;
        // The length works both ways: it goes in as the room in the buffer and comes back as the
        // size of the encrypted key.
        context_->sign.privateKeyLength = sizeof context_->sign.privateKey;
        ASSERT_EQ(Reencrypt(set_.sign, kSetPassword, password, context_->sign.privateKey,
                            &context_->sign.privateKeyLength),
                  0);
        // Wiped so that a password found here after a check must have been put there by the check
        // itself.
        std::memset(&context_->sign.password, 0, sizeof context_->sign.password);
        // The record writer is given the context but no seed, so the global has to hold the seed
        // before the call.
        LastPinSeed = kSeed;
        WriteOfflinePinSeedRecord(context_.get());
    }

    // Runs the check, typing each PIN and answering the box that follows.
    int Check(const std::vector<std::pair<std::string, std::string>>& entries, bool cancelAtEnd,
              std::uint32_t options = 0, const char* screenshot = nullptr) {
        int result = 0;
        DialogDriver::Run(
            [&] {
                // The outcome travels through the captured variable, since the value this lambda
                // returns to the driver is a plain 0.
                result = NotCloudConnectPinCheck(context_.get(), options);
                return 0;
            },
            [&](DialogDriver& d) {
                HWND w = WaitForPinWindow(d, IDC_KEYPAD_SHUFFLE);
                if (!w) return;
                if (screenshot) {
                    PressDigits(d, w, "");
                    d.Screenshot(w, screenshot);
                }
                // An empty box text means that the PIN should be accepted without a message, as in
                // {kPin, ""}.
                for (const auto& [pin, box] : entries) {
                    PressDigits(d, w, pin);
                    if (!box.empty()) AnswerBox(d, box);
                }
                // After wrong PINs below the limit the keypad stays open, and closing it is what
                // ends the check. Without cancelAtEnd the check must close the window by itself.
                if (cancelAtEnd) d.Click(w, IDC_KEYPAD_CLOSE);
                d.WaitGone(w);
            });
        return result;
    }

    static SD_API_CONTEXT_NEW set_;
    HostSet context_;
    // The password the check is expected to leave in the context.
    std::string password_;
};
SD_API_CONTEXT_NEW OfflineCheck::set_{};

TEST_F(OfflineCheck, TheRightPinLeavesTheDerivedPasswordAndResetsTheTries) {
    // Byte 18 of the record counts the wrong tries as a character: '2' stands for two earlier
    // misses, and a proved PIN sets it back to '0'.
    context_->sign.cardPin[18] = '2';
    EXPECT_EQ(Check({{kPin, ""}}, false, 0, "cloud_keypad_offline"), kOfflineProved);
    EXPECT_STREQ(reinterpret_cast<const char*>(context_->sign.password.bytes), password_.c_str());
    EXPECT_EQ(context_->sign.cardPin[18], '0');
    std::uint8_t plain[2048];
    std::uint32_t plainLength = sizeof plain;
    // Goes beyond comparing strings: the password left in the context really decrypts the key
    // stored beside it.
    EXPECT_EQ(cert_DecryptPriKey(context_->sign.privateKey, context_->sign.privateKeyLength,
                                 reinterpret_cast<const char*>(context_->sign.password.bytes), plain,
                                 &plainLength, nullptr),
              0)
        << "the context's password opens its key";
}

TEST_F(OfflineCheck, WrongPinsAreCountedAcrossChecksUntilTheFifthForgetsTheKey) {
    const std::string wrong = "wrong";
    EXPECT_EQ(Check({{"111111", "[1/5]"}, {"222222", "[2/5]"}, {"333333", "[3/5]"}}, true), kOfflineStop);
    // The count lives in the context's record, not in the dialog, so the next window goes on with
    // [4/5] instead of [1/5].
    EXPECT_EQ(context_->sign.cardPin[18], '3') << "three counted for the next check";
    EXPECT_EQ(LastErrorCode, kErrCancelled);
    EXPECT_NE(context_->sign.privateKeyLength, 0u);

    // The fifth miss shows a request to connect to the cloud again in place of a counter, then the
    // window closes without a click.
    EXPECT_EQ(Check({{"444444", "[4/5]"}, {"555555", "클라우드에\n다시 접속하여"}}, false),
              kOfflineNotProved);
    EXPECT_EQ(LastErrorCode, kPinCodeOfflineLimit);
    // Both lengths at zero mean that the cached set is forgotten, so the host cannot go on with
    // the old key.
    EXPECT_EQ(context_->sign.privateKeyLength, 0u);
    EXPECT_EQ(context_->sign.certificateLength, 0u);
    const char zeros[33] = {};
    EXPECT_EQ(std::memcmp(context_->sign.cardPin, zeros, sizeof zeros), 0) << "the record is gone";
    EXPECT_EQ(std::memcmp(context_->sign.password.bytes, zeros, sizeof zeros), 0);
}

TEST_F(OfflineCheck, TheFifthWrongPinStopsTheSelectionWhenTheCallerAsks) {
    // One miss below the limit, so a single wrong PIN is the fifth. With this option the same
    // limit gives kOfflineStop and kOfflineCheckFailed, where the test above gets
    // kOfflineNotProved and kPinCodeOfflineLimit.
    context_->sign.cardPin[18] = '4';
    EXPECT_EQ(Check({{"999999", "허용 횟수 이상"}}, false, kSelectOptionLockToCaller), kOfflineStop);
    EXPECT_EQ(LastErrorCode, kOfflineCheckFailed);
    EXPECT_EQ(context_->sign.privateKeyLength, 0u);
}

TEST_F(OfflineCheck, AnUnreadableRecordForgetsTheCachedKeyWithoutAsking) {
    std::memset(context_->sign.cardPin, 0, sizeof context_->sign.cardPin);
    LastErrorCode = 0;
    // Called without a driver script: a window opened here would find nobody to answer it and
    // would hold up the test.
    EXPECT_EQ(NotCloudConnectPinCheck(context_.get(), 0), kOfflineNotProved);
    EXPECT_EQ(context_->sign.privateKeyLength, 0u);
    EXPECT_EQ(context_->sign.certificateLength, 0u);
    // A record that cannot be read leads to the cloud path, not to an error, so the code cleared
    // above stays 0.
    EXPECT_EQ(LastErrorCode, 0);
}

// With a kit in use the check opens the window with an edit field instead of the shuffled keypad,
// hence the different control to wait for.
TEST_F(OfflineCheck, UnderAKitThePinIsTypedAndReadThroughTheKit) {
    Settings.keySaferKit = 1;
    Settings.keySaferFolder.Assign((KitScratch() + "\\empty").c_str());
    InstallKit(1);
    // 246813 is typed as 318642; the kit turns it round again, so the check succeeds only if the
    // PIN comes from the kit and not from the edit.
    std::string reversed(kPin);
    std::reverse(reversed.begin(), reversed.end());
    int result = 0;
    DialogDriver::Run(
        [&] {
            result = NotCloudConnectPinCheck(context_.get(), 0);
            return 0;
        },
        [&](DialogDriver& d) {
            HWND w = WaitForPinWindow(d, IDC_SIGNPIN_EDIT);
            if (!w) return;
            // The stand-in kit hands the typed text back reversed.
            TypeSubmitting(d, w, IDC_SIGNPIN_EDIT, reversed);
            d.WaitGone(w);
        });
    EXPECT_EQ(result, kOfflineProved);
    EXPECT_STREQ(reinterpret_cast<const char*>(context_->sign.password.bytes), password_.c_str());
    EXPECT_NE(TakeKitLog().find("kdfGetPassword"), std::string::npos);
    UninstallKits();
}

// Runs the typed dialog directly, without a host context. Key, seed and count of misses are set by
// hand, which is all the dialog needs to prove a PIN offline.
TEST_F(OfflineCheck, TypedPinCutsLongEntriesAndRefusesLetters) {
    CApiSignPin dialog(nullptr);
    dialog.PinMode = kPinModeOffline;
    dialog.SetCachedSignKey(context_->sign.privateKey, context_->sign.privateKeyLength);
    dialog.SetCertDisplayInfo("홍길동", kHolderDn, "2030-01-31", "Kestrelia");
    dialog.SetDerivationSeed(kSeed);
    // Starts with one miss, so the next one shows [2/5].
    dialog.WrongTries = 1;
    const INT_PTR result = DialogDriver::Run([&] { return dialog.DoModal(); },
                                             [&](DialogDriver& d) {
                                                 HWND w = WaitForPinWindow(d, IDC_SIGNPIN_EDIT);
                                                 if (!w) return;
                                                 d.Screenshot(w, "cloud_typed_pin");
                                                 // The letter is refused before the PIN is tried and
                                                 // does not count: the box after 135791 still says 2.
                                                 TypeSubmitting(d, w, IDC_SIGNPIN_EDIT, "12a456");
                                                 AnswerBox(d, "숫자만 입력해 주십시오.");
                                                 ::Sleep(100);
                                                 EXPECT_EQ(VisibleBullets(w, IDC_SIGNPIN_BULLET1), 0);
                                                 TypeSubmitting(d, w, IDC_SIGNPIN_EDIT, "135791");
                                                 AnswerBox(d, "[2/5]");
                                                 d.Type(w, IDC_SIGNPIN_EDIT, kPin);
                                                 d.WaitGone(w);
                                             });
    EXPECT_EQ(result, kDialogAccepted);
    EXPECT_EQ(dialog.WrongTries, 0);
    char password[2048] = {};
    // The blob starts with length 0 and gets the real length from the call. The other four outputs
    // may be null here.
    CertBlob blob{0, reinterpret_cast<std::uint8_t*>(password)};
    EXPECT_EQ(dialog.GetCredentials(&blob, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(std::string(password, blob.length), password_);
}

} // namespace
} // namespace tarvo::test
