// The certificate password prompt and the media PIN prompt, driven as a user
// would in both languages.
#include "foundation/language.h"
#include "resources/ids.h"
#include "tests/ui/ui_fixture.h"
#include "ui/framework/caps_lock_warning.h"
#include "ui/framework/ui_environment.h"
#include "ui/prompts/api_sign_passwd.h"
#include "ui/prompts/get_card_pin.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo::test {
namespace {

constexpr char kPasswordTitle[] = "인증서(전자서명) 비밀번호 입력";

using PromptTest = DialogTest;

// OK comes alive at the shortest accepted length, and the text comes back.
struct LengthCase {
    const char* name;
    int pinMode;
    const char* title;
    const char* label;
    const char* accepted; // one character more than the longest refused text
};
class PromptLengthTest : public DialogTest, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(PromptLengthTest, AcceptsFromTheShortestLengthAndReturnsTheText) {
    const LengthCase& c = GetParam();
    CApiSignPasswd prompt(nullptr);
    prompt.SetPinMode(c.pinMode);
    const std::string accepted = c.accepted;
    const INT_PTR result =
        DialogDriver::Run([&] { return prompt.DoModal(); },
                          [&](DialogDriver& d) {
                              HWND w = d.WaitForDialog(c.title);
                              EXPECT_EQ(DialogDriver::Text(w, IDC_SIGN_PASSWORD_LABEL), c.label);
                              EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
                              d.Type(w, IDC_SIGN_PASSWORD_EDIT, accepted.substr(0, accepted.size() - 1));
                              EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
                              d.Type(w, IDC_SIGN_PASSWORD_EDIT, accepted.substr(accepted.size() - 1));
                              EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK));
                              d.Screenshot(w, std::string(c.name) + "_ko");
                              d.Click(w, IDOK);
                          });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ui::TextOf(prompt.password), accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PromptLengthTest,
    ::testing::Values(LengthCase{"sign_password", 0, kPasswordTitle, "인증서\n비밀번호", "abcdefgh"},
                      LengthCase{"token_pin", 1, "보안토큰(HSM) 비밀번호 입력", "보안토큰\n비밀번호",
                                 "123456"}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST_F(PromptTest, TooShortTextIsRefusedSilentlyAndLongTextIsCutByTheEdit) {
    CApiSignPasswd prompt(nullptr);
    const INT_PTR result =
        DialogDriver::Run([&] { return prompt.DoModal(); },
                          [](DialogDriver& d) {
                              HWND w = d.WaitForDialog(kPasswordTitle);
                              d.Type(w, IDC_SIGN_PASSWORD_EDIT, "short");
                              d.Command(w, IDOK); // arrives although OK is disabled
                              d.Pause(300);
                              EXPECT_TRUE(::IsWindowVisible(w));
                              d.Type(w, IDC_SIGN_PASSWORD_EDIT, std::string(40, 'x'));
                              EXPECT_EQ(DialogDriver::Text(w, IDC_SIGN_PASSWORD_EDIT).size(), 30u);
                              d.Click(w, IDCANCEL);
                          });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(prompt.password.IsEmpty());
}

// Which caption the prompt shows, by language, kit and the caller's wish.
struct CaptionCase {
    const char* name;
    int language;
    int kit;
    const char* callerCaption;
    const char* expected;
};
class PromptCaptionTest : public DialogTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(PromptCaptionTest, ShowsTheRightCaption) {
    const CaptionCase& c = GetParam();
    SetCurrentLanguage(c.language);
    Settings.keySaferKit = c.kit;
    if (c.kit) InstallKit(c.kit);
    CApiSignPasswd prompt(nullptr);
    if (c.callerCaption) prompt.caption.Assign(c.callerCaption);
    std::string shown;
    DialogDriver::Run([&] { return prompt.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = d.WaitForDialog("");
                          shown = DialogDriver::Title(w);
                          if (c.language) {
                              EXPECT_EQ(DialogDriver::Text(w, IDOK), "&OK");
                              EXPECT_EQ(DialogDriver::Text(w, IDC_SIGN_PASSWORD_LABEL),
                                        "Signature\nPassword");
                              d.Screenshot(w, std::string("sign_password_") + c.name);
                          }
                          d.Click(w, IDCANCEL);
                      });
    EXPECT_EQ(shown, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Captions, PromptCaptionTest,
    ::testing::Values(CaptionCase{"template", 0, 0, nullptr, kPasswordTitle},
                      CaptionCase{"caller", 0, 0, "서명용 비밀번호", "서명용 비밀번호"},
                      CaptionCase{"kit7", 0, 7, "서명용 비밀번호", "인증서(전자서명) 비밀번호 입력 [Sf]"},
                      CaptionCase{"kit9", 0, 9, nullptr, "인증서(전자서명) 비밀번호 입력  [AnN2]"},
                      CaptionCase{"en", 1, 0, "서명용 비밀번호", "Enter Password"},
                      CaptionCase{"en_kit1", 1, 1, nullptr, "Enter Password"}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return std::string(info.param.name); });

TEST_F(PromptTest, EnglishPinModeWording) {
    SetCurrentLanguage(1);
    CApiSignPasswd prompt(nullptr);
    prompt.SetPinMode(1);
    DialogDriver::Run([&] { return prompt.DoModal(); },
                      [](DialogDriver& d) {
                          HWND w = d.WaitForDialog("HSM(PKCS#11) Media Authentication");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_SIGN_PASSWORD_LABEL), "Token Access\nPassword");
                          EXPECT_EQ(DialogDriver::Text(w, IDCANCEL), "&Cancel");
                          d.Screenshot(w, "token_pin_en");
                          d.Click(w, IDCANCEL);
                      });
}

TEST_F(PromptTest, CapsLockOnAtOpeningShowsTheNoticeAtItsOffsetForThreeSeconds) {
    CapsLockOn capsLock;
    CApiSignPasswd prompt(nullptr);
    DialogDriver::Run([&] { return prompt.DoModal(); },
                      [](DialogDriver& d) {
                          HWND notice = d.WaitForDialog("<Caps Lock>이 켜져있습니다", 3000);
                          HWND w = d.WaitForDialog(kPasswordTitle);
                          RECT a{}, b{};
                          ::GetWindowRect(w, &a);
                          ::GetWindowRect(notice, &b);
                          EXPECT_EQ(b.left - a.left, 25);
                          EXPECT_EQ(b.top - a.top, -60);
                          d.Screenshot(notice, "caps_lock_ko");
                          d.WaitGone(notice, 4500);
                          d.Click(w, IDCANCEL);
                      });
    EXPECT_EQ(CapsLockNotice, nullptr);
}

TEST_F(PromptTest, CapsLockNoticeInEnglish) {
    SetCurrentLanguage(1);
    CapsLockOn capsLock;
    CApiSignPasswd prompt(nullptr);
    DialogDriver::Run([&] { return prompt.DoModal(); },
                      [](DialogDriver& d) {
                          HWND notice = d.WaitForDialog("Caps Lock is on", 3000);
                          HWND w = d.WaitForDialog("Enter Password");
                          EXPECT_NE(
                              DialogDriver::Text(notice, IDC_CAPS_TEXT).find("You should press Caps Lock"),
                              std::string::npos);
                          d.Screenshot(notice, "caps_lock_en");
                          d.Click(w, IDCANCEL);
                      });
    EXPECT_EQ(CapsLockNotice, nullptr);
}

// --- media PIN

TEST_F(PromptTest, MediaPinTakesAnyNonEmptyTextOfAtMostEightCharacters) {
    CGetCardPin prompt(nullptr);
    const INT_PTR result =
        DialogDriver::Run([&] { return prompt.DoModal(); },
                          [](DialogDriver& d) {
                              HWND w = d.WaitForDialog("스마트카드/스마트키 비밀번호(PIN) 입력");
                              d.Type(w, IDC_PIN_EDIT, "123456789");
                              EXPECT_EQ(DialogDriver::Text(w, IDC_PIN_EDIT), "12345678");
                              ::SetDlgItemTextA(w, IDC_PIN_EDIT, "");
                              d.Type(w, IDC_PIN_EDIT, "abc");
                              d.Screenshot(w, "media_pin_ko");
                              d.Click(w, IDOK);
                          });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(ui::TextOf(prompt.pin), "abc");
}

TEST_F(PromptTest, EmptyMediaPinIsRefusedWithAMessage) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        CGetCardPin prompt(nullptr);
        prompt.SetTokenMode(1);
        const INT_PTR result = DialogDriver::Run(
            [&] { return prompt.DoModal(); },
            [&](DialogDriver& d) {
                HWND w = d.WaitForDialog(language ? " HSM-Token Media Authentication"
                                                  : " 표준보안매체 비밀번호(PIN) 입력");
                d.Click(w, IDOK);
                HWND box = d.WaitForMessageBox(language ? "Password sequence is consist of 1~8 digits"
                                                        : "1~8자리의 비밀번호를 입력하십시오.");
                EXPECT_EQ(DialogDriver::Title(box), language ? "Media Authentication" : "매체비밀번호 입력");
                EXPECT_EQ(DialogDriver::Owner(box), w);
                d.Answer(box);
                EXPECT_TRUE(::IsWindowVisible(w));
                d.Screenshot(w, language ? "token_media_pin_en" : "token_media_pin_ko");
                d.Click(w, IDCANCEL);
            });
        EXPECT_EQ(result, 2);
        EXPECT_TRUE(prompt.pin.IsEmpty());
    }
}

TEST_F(PromptTest, MediaPinInEnglish) {
    SetCurrentLanguage(1);
    CGetCardPin prompt(nullptr);
    DialogDriver::Run([&] { return prompt.DoModal(); },
                      [](DialogDriver& d) {
                          HWND w = d.WaitForDialog(" SMARTCARD/SMARTKEY PIN Password");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_PIN_HINT),
                                    "Maximum is 8 digits (is not signature password)");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_PIN_LABEL), "Media auth. code : ");
                          EXPECT_EQ(DialogDriver::Text(w, IDCANCEL), "&Cancle");
                          d.Screenshot(w, "media_pin_en");
                          d.Click(w, IDCANCEL);
                      });
}

} // namespace
} // namespace tarvo::test
