// The password change, issuing, notice and number dialogs, driven as a user
// would in both languages.
#include "foundation/language.h"
#include "foundation/settings.h"
#include "resources/ids.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/framework/ui_environment.h"
#include "ui/lifecycle/issue_dialogs.h"
#include "ui/lifecycle/number_dialogs.h"
#include "ui/lifecycle/password_change.h"

#include <gtest/gtest.h>

#include <imm.h>

#include <string>

namespace tarvo::test {
namespace {

constexpr char kPasswordTitle[] = "인증서(전자서명) 비밀번호 입력";
// Twelve characters with both cases, digits and a special character, so it passes the length and
// rule checks that the refusal table tries one at a time.
constexpr char kGoodNew[] = "Tarvo#2026ok";

using LifecycleDialogTest = DialogTest;

// A check box or radio button clicked with the pointer; returns once the
// dialog has had time to hear of it.
void Press(DialogDriver& d, HWND dialog, int id) {
    // The click only starts things off: the dialog enables controls and moves the focus on its own
    // thread, and checks made straight afterwards could still see the old state.
    d.Click(dialog, id);
    d.Pause(100);
}

// The focus of the dialog's thread, seen from the driver's once it has
// reached the control or a user would have given up waiting for it: a loaded
// machine may take a while over the click or key that moves it.
HWND SettledFocus(HWND dialog, int id) {
    HWND want = ::GetDlgItem(dialog, id);
    // The tick difference is unsigned and stays right when the counter wraps: from 0xFFFFFFF0 to
    // 0x10 it gives 32 ms.
    const DWORD start = ::GetTickCount();
    while (input::FocusOf(dialog) != want && ::GetTickCount() - start < DialogDriver::kDefaultWaitMs)
        ::Sleep(20);
    // Returns the focus as it is, not whether it was reached, so a failed comparison shows which
    // window holds it instead.
    return input::FocusOf(dialog);
}

// Gives the two passes of a language loop different screenshot names: "get_ssn" becomes
// "get_ssn_ko" for 0 and "get_ssn_en" for 1.
std::string Lang(const char* name, int language) {
    return std::string(name) + (language ? "_en" : "_ko");
}

// The caption a dialog shows under a language and a kit; cancelled at once.
template <typename Dialog> std::string CaptionUnder(int language, int kit, int* activeKit = nullptr) {
    // Language, kit choice and library are all in place before the dialog is constructed, so its
    // caption is settled under the case being asked about.
    SetCurrentLanguage(language);
    Settings.keySaferKit = kit;
    InstallKit(kit);
    Dialog dialog(nullptr);
    std::string shown;
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          // The empty text fits any title. The caption is what the caller wants to
                          // learn, so it cannot be used to find the dialog.
                          HWND w = d.WaitForDialog("");
                          shown = DialogDriver::Title(w);
                          d.Click(w, IDCANCEL);
                      });
    // Asked after the dialog has closed, while the object still exists; the number of the kit it
    // worked with must therefore outlive the window.
    if (activeKit) *activeKit = dialog.activeKit();
    // Takes the library away again, so that the next case finds only the kit it installs itself.
    UninstallKits();
    return shown;
}

// --- password change

TEST_F(LifecycleDialogTest, ChangeReturnsBothPasswordsAfterEveryCheckPassed) {
    // Both languages run through the same steps, each with a new dialog, so nothing typed in the
    // first pass can help the second.
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        CCertSignPasswdDlg dialog(nullptr);
        dialog.SetAskCurrentPassword(true).SetChangePassword(true).SetChangeAllowed(true);
        const INT_PTR result = DialogDriver::Run(
            [&] { return dialog.DoModal(); },
            [&](DialogDriver& d) {
                HWND w = d.WaitForDialog(language ? "Password to encrypt Private Key" : kPasswordTitle);
                EXPECT_TRUE(DialogDriver::IsEnabled(w, IDC_PWC_CHANGE));
                EXPECT_TRUE(DialogDriver::IsEnabled(w, IDC_PWC_NEW));
                // Only systems before Vista take this branch; elsewhere the input contexts are not
                // compared.
                if (!ui::IsVistaOrLater()) {
                    // Before Vista the three edits share one alphanumeric input context.
                    HIMC shared = ::ImmGetContext(::GetDlgItem(w, IDC_PWC_CURRENT));
                    // An ASSERT inside the script leaves only the lambda. The dialog is then still
                    // open, and the checks after Run are still carried out.
                    ASSERT_NE(shared, nullptr);
                    for (int id : {IDC_PWC_NEW, IDC_PWC_CONFIRM})
                        EXPECT_EQ(::ImmGetContext(::GetDlgItem(w, id)), shared) << id;
                    // Starts at 1 so that the 0 expected below can only have been written by the
                    // call.
                    DWORD conversion = 1, sentence = 0;
                    ::ImmGetConversionStatus(shared, &conversion, &sentence);
                    EXPECT_EQ(conversion, 0u);
                }
                // The entry starts at the current password, the box only after it.
                EXPECT_EQ(SettledFocus(w, IDC_PWC_CURRENT), ::GetDlgItem(w, IDC_PWC_CURRENT));
                // Asks the dialog manager for the next tab stop, which checks the order without
                // pressing a key or moving the focus.
                EXPECT_EQ(::GetNextDlgTabItem(w, ::GetDlgItem(w, IDC_PWC_CURRENT), FALSE),
                          ::GetDlgItem(w, IDC_PWC_CHANGE));
                d.Type(w, IDC_PWC_CURRENT, "old'pass\"word|1"); // the current edit filters nothing
                // The new password goes in only after the current one, and both must come back
                // unchanged: the first with its quotes and bar, the second as it stands.
                d.Type(w, IDC_PWC_NEW, kGoodNew);
                d.Type(w, IDC_PWC_CONFIRM, kGoodNew);
                d.Screenshot(w, Lang("password_change", language));
                d.Click(w, IDOK);
            });
        EXPECT_EQ(result, 1);
        EXPECT_STREQ(ui::TextOf(dialog.currentPassword), "old'pass\"word|1");
        EXPECT_STREQ(ui::TextOf(dialog.newPassword), kGoodNew);
        // The confirmation serves only the comparison inside the dialog and is emptied before the
        // caller sees the object.
        EXPECT_TRUE(dialog.confirmation.IsEmpty());
    }
}

// Each refused entry shows one message, empties the edits and stays open.
struct RefusalCase {
    // Names the row in failure output and picks the one whose message box is photographed.
    const char* name;
    const char* current;
    const char* fresh;
    const char* confirm;
    // Part of the message expected. Since the texts differ from check to check, it also tells
    // which check refused the entry.
    const char* message;
};

TEST_F(LifecycleDialogTest, ChecksRefuseInOrderWithOneMessageAndEmptyEdits) {
    // A row gets past the checks of the rows above it and fails at its own, so the table also
    // fixes their order. "1234567" is one short of the 8 asked for, "Tarvo#2026oK" differs from
    // the new password in one capital, and "q7!xyxyxyz" has exactly the 10 characters needed but
    // repeats a pattern.
    const RefusalCase cases[] = {
        {"no_current", "", kGoodNew, kGoodNew, "이전 인증서 비밀번호를 입력하십시오."},
        {"short_current", "1234567", kGoodNew, kGoodNew, "8자 이상의 이전 인증서 비밀번호를 입력 하십시오."},
        {"no_new", "oldpassword", "", "", "신규 인증서 비밀번호를 입력하십시오."},
        {"same", kGoodNew, kGoodNew, kGoodNew, "신규 인증서 비밀번호와 이전 인증서 비밀번호가 동일합니다."},
        {"short_new", "oldpassword", "a1!b2", "a1!b2", "10자 이상의 신규 인증서 비밀번호를 입력 하십시오."},
        {"mismatch", "oldpassword", kGoodNew, "Tarvo#2026oK", "입력한 비밀번호(확인)이 동일하지 않습니다."},
        {"rule", "oldpassword", "abcdefghijk", "abcdefghijk", "숫자를 반드시 포함 하십시오."},
        {"pattern", "oldpassword", "q7!xyxyxyz", "q7!xyxyxyz", "인증서 비밀번호 생성규칙에 맞지 않습니다."},
    };
    // One dialog serves all the rows, so each refusal must leave it ready for the next entry. A
    // text left behind would be added to by the following row.
    CCertSignPasswdDlg dialog(nullptr);
    dialog.SetChangePassword(true);
    const INT_PTR result = DialogDriver::Run(
        [&] { return dialog.DoModal(); },
        [&](DialogDriver& d) {
            HWND w = d.WaitForDialog(kPasswordTitle);
            EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_PWC_CHANGE)); // change not allowed by default
            for (const RefusalCase& c : cases) {
                d.Type(w, IDC_PWC_CURRENT, c.current);
                d.Type(w, IDC_PWC_NEW, c.fresh);
                d.Type(w, IDC_PWC_CONFIRM, c.confirm);
                d.Click(w, IDOK);
                // Waiting for the row's own text is the main check: a refusal by an earlier or
                // later rule would bring up another message.
                HWND box = d.WaitForMessageBox(c.message);
                EXPECT_EQ(DialogDriver::Title(box), "인증서 비밀번호 입력") << c.name;
                // Compared as std::string, since == on two character pointers would compare
                // addresses.
                if (std::string(c.name) == "pattern") d.Screenshot(box, "password_rule_message_ko");
                d.Answer(box);
                // The edits and the focus are looked at only after the box has gone, when the
                // dialog can go on with its own work.
                d.WaitGone(box);
                // All three edits are emptied whichever one was at fault, so the user starts the
                // entry afresh.
                for (int id : {IDC_PWC_CURRENT, IDC_PWC_NEW, IDC_PWC_CONFIRM})
                    EXPECT_EQ(DialogDriver::Text(w, id), "") << c.name;
                EXPECT_EQ(SettledFocus(w, IDC_PWC_CURRENT), ::GetDlgItem(w, IDC_PWC_CURRENT)) << c.name;
                EXPECT_TRUE(::IsWindowVisible(w)) << c.name;
            }
            // None of the entries was accepted, so cancelling must leave both passwords empty, the
            // last refused pair included.
            d.Click(w, IDCANCEL);
        });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(dialog.currentPassword.IsEmpty());
    EXPECT_TRUE(dialog.newPassword.IsEmpty());
}

TEST_F(LifecycleDialogTest, CloudUseAsksOnlyTheNewPasswordWithTheBoxLockedOn) {
    CCertSignPasswdDlg dialog(nullptr);
    // With no current password to ask for and the choice taken away, the box must be ticked and
    // disabled at once: the user can see that a new password is due but cannot opt out.
    dialog.SetAskCurrentPassword(false).SetChangePassword(true).SetChangeAllowed(false);
    const INT_PTR result =
        DialogDriver::Run([&] { return dialog.DoModal(); },
                          [&](DialogDriver& d) {
                              HWND w = d.WaitForDialog(kPasswordTitle);
                              EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_PWC_CURRENT));
                              EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_PWC_CHANGE));
                              EXPECT_EQ(::IsDlgButtonChecked(w, IDC_PWC_CHANGE), BST_CHECKED);
                              d.Type(w, IDC_PWC_NEW, kGoodNew); // an empty confirmation is a mismatch
                              d.Click(w, IDOK);
                              HWND box = d.WaitForMessageBox("입력한 비밀번호(확인)이 동일하지 않습니다.");
                              d.Answer(box);
                              d.WaitGone(box);
                              // After a refusal the focus goes to the first edit that can be used.
                              // That is the new password here, as the current one is disabled.
                              EXPECT_EQ(SettledFocus(w, IDC_PWC_NEW), ::GetDlgItem(w, IDC_PWC_NEW));
                              // The new password has to be typed again, because the refusal
                              // emptied it along with the confirmation.
                              d.Type(w, IDC_PWC_NEW, kGoodNew);
                              d.Type(w, IDC_PWC_CONFIRM, kGoodNew);
                              d.Click(w, IDOK);
                          });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(dialog.currentPassword.IsEmpty());
    EXPECT_STREQ(ui::TextOf(dialog.newPassword), kGoodNew);
}

TEST_F(LifecycleDialogTest, WithoutAChangeTheCurrentPasswordIsReturnedUnjudged) {
    CCertSignPasswdDlg dialog(nullptr);
    // The change is allowed but not asked for, so the box can be used yet starts switched off.
    dialog.SetChangeAllowed(true);
    const INT_PTR result =
        DialogDriver::Run([&] { return dialog.DoModal(); },
                          [&](DialogDriver& d) {
                              HWND w = d.WaitForDialog(kPasswordTitle);
                              EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_PWC_NEW));
                              // switching the box on and off again moves the focus and the edits with it
                              Press(d, w, IDC_PWC_CHANGE);
                              EXPECT_TRUE(DialogDriver::IsEnabled(w, IDC_PWC_NEW));
                              EXPECT_EQ(SettledFocus(w, IDC_PWC_NEW), ::GetDlgItem(w, IDC_PWC_NEW));
                              // Goes by the keyboard this time. The focus is in the new password
                              // edit, one tab stop behind the box, so a single step back reaches
                              // it.
                              d.Press("shift+Tab"); // back to the box, which Space switches off
                              d.Key(::GetDlgItem(w, IDC_PWC_CHANGE), VK_SPACE);
                              d.Pause(100);
                              EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_PWC_CONFIRM));
                              d.Type(w, IDC_PWC_CURRENT, "abcdefgh"); // would break the rule
                              d.Click(w, IDOK);
                          });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(ui::TextOf(dialog.currentPassword), "abcdefgh");
    // Without a change the new password is a copy of the current one, so both strings are filled
    // after OK. Eight letters without a digit pass, as the rules for a new password are not
    // applied.
    EXPECT_STREQ(ui::TextOf(dialog.newPassword), "abcdefgh");
}

// The four characters a quote, an apostrophe, a backslash and a bar never stay in the edit. In
// Korean a notice says so; in English they vanish without a word.
TEST_F(LifecycleDialogTest, NewPasswordEditDropsForbiddenCharactersWithANoticeInKoreanOnly) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        CCertSignPasswdDlg dialog(nullptr);
        dialog.SetChangePassword(true);
        DialogDriver::Run([&] { return dialog.DoModal(); },
                          [&](DialogDriver& d) {
                              HWND w = d.WaitForDialog(language ? "Password to encrypt" : kPasswordTitle);
                              if (language) {
                                  // All four can be typed in one go, as no box interrupts: of the
                                  // nine characters a, b, c, d and e remain.
                                  d.Type(w, IDC_PWC_NEW, "a\"b'c\\d|e");
                              } else {
                                  // Stops at the first forbidden character, because the notice has
                                  // to be answered before typing can go on.
                                  d.Type(w, IDC_PWC_NEW, "a\"");
                                  HWND box =
                                      d.WaitForMessageBox("인증서 비밀번호로 허용되지 않는 특수문자 입니다");
                                  EXPECT_EQ(DialogDriver::Title(box), "알림");
                                  d.Answer(box);
                                  d.WaitGone(box);
                                  // Typing adds to what the edit holds. The a from before the
                                  // notice is still there, so the text must now be ab.
                                  d.Type(w, IDC_PWC_NEW, "b");
                              }
                              EXPECT_EQ(DialogDriver::Text(w, IDC_PWC_NEW), language ? "abcde" : "ab");
                              d.Click(w, IDCANCEL);
                          });
    }
}

TEST_F(LifecycleDialogTest, RuleErrorWithoutADialog) {
    SetCurrentLanguage(1);
    // Without a current password the answer is 0 even for "x", and the same goes for an empty new
    // one: nothing is judged and no box appears, which is why these calls need no driver.
    EXPECT_EQ(CCertSignPasswdDlg::ShowPasswordRuleError(nullptr, "x"), 0);
    EXPECT_EQ(CCertSignPasswdDlg::ShowPasswordRuleError("old", ""), 0);
    EXPECT_EQ(CCertSignPasswdDlg::ShowPasswordRuleError("old", kGoodNew), 0);
    // This call does put up a box and blocks until it is answered, so it runs under the driver.
    // "abc12xyz34" has ten characters, letters and digits, and lacks only a special character.
    const INT_PTR shown = DialogDriver::Run(
        [&] { return static_cast<INT_PTR>(CCertSignPasswdDlg::ShowPasswordRuleError("old", "abc12xyz34")); },
        [](DialogDriver& d) {
            HWND box = d.WaitForMessageBox("Include special characters( ' \" \\ | exclusion) !");
            EXPECT_EQ(DialogDriver::Title(box), "check input");
            d.Answer(box);
        });
    // 1 tells the caller that a message was shown, 0 that there was nothing to object to.
    EXPECT_EQ(shown, 1);
}

TEST_F(LifecycleDialogTest, KitCaptionsInKoreanOnly) {
    struct {
        int language, kit;
        const char* caption;
    } cases[] = {{0, 1, "인증서(전자서명) 비밀번호 입력   [K] "},
                 {0, 2, "인증서(전자서명) 비밀번호 입력 [N] "},
                 {0, 9, "인증서(전자서명) 비밀번호 입력  [AnN2] "},
                 {1, 1, "Password to encrypt Private Key(Signature Password)"}};
    // The comparison is exact: the blanks before and after the mark count, and they differ from
    // kit to kit. The English row has a kit installed as well and must still show the bare title.
    for (const auto& c : cases) EXPECT_EQ(CaptionUnder<CCertSignPasswdDlg>(c.language, c.kit), c.caption);
}

// --- subscriber agreement

// While the user agrees only OK leaves: Escape and Alt+F4 do not cancel the
// issue. While disagreeing only Cancel does, and Escape is that Cancel.
TEST_F(LifecycleDialogTest, AgreementShowsTheSampleAndLeavesOnlyByTheChosenButton) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        CCertCpsConfirm dialog(nullptr);
        const INT_PTR result = DialogDriver::Run(
            [&] { return dialog.DoModal(); },
            [&](DialogDriver& d) {
                HWND w = d.WaitForDialog(language ? "Kestrelia Subscriber Agreement" : "가입자 이용약관");
                const std::string text = DialogDriver::Text(w, IDC_CPS_TEXT);
                // Looks only for the heading, with its line end, so the agreement itself can be
                // reworded without touching this test.
                EXPECT_NE(
                    text.find(language ? "[SAMPLE] Subscriber Agreement\r\n" : "[견본] 가입자 이용약관\r\n"),
                    std::string::npos);
                // Agreement is preset, and the two buttons take turns: whichever choice is made,
                // exactly one of OK and Cancel can be used.
                EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK));
                EXPECT_FALSE(DialogDriver::IsEnabled(w, IDCANCEL));
                d.Screenshot(w, Lang("cps_confirm", language));
                for (const char* keys : {"Escape", "alt+F4"}) {
                    d.Press(keys);
                    // A window that is about to close may still be visible for a moment, so the
                    // check waits before it calls the key harmless.
                    d.Pause(150);
                    EXPECT_TRUE(::IsWindowVisible(w)) << keys << " while agreeing";
                }
                Press(d, w, IDC_CPS_DISAGREE);
                EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
                EXPECT_TRUE(DialogDriver::IsEnabled(w, IDCANCEL));
                // Enter would normally press the default button. OK is disabled now, and the
                // dialog must not take the key as agreement.
                d.Press("Return");
                d.Pause(150);
                EXPECT_TRUE(::IsWindowVisible(w)) << "Enter while disagreeing";
                // The two languages share the way so far and then leave by different doors:
                // English by Escape with result 2, Korean by agreeing again and pressing OK with
                // result 1.
                if (language) {
                    d.Press("Escape");
                    return;
                }
                Press(d, w, IDC_CPS_AGREE);
                d.Click(w, IDOK);
            });
        EXPECT_EQ(result, language ? 2 : 1);
    }
}

TEST_F(LifecycleDialogTest, AgreementResourceHasNoTerminatorAndCrLfLines) {
    CpsResource resource;
    // Must hold before anything else is looked at, since the lines below read through the pointer
    // this call fills in.
    ASSERT_EQ(LoadCpsResource(resource), 0);
    // Built from pointer and size, so a zero byte inside the text would be kept and found. A
    // string built from the pointer alone would end there and hide it.
    const std::string text(resource.text, resource.size);
    // The byte behind the text is zero but not counted in size, so the buffer holds at least size
    // + 1 bytes.
    EXPECT_EQ(resource.text[resource.size], '\0');
    EXPECT_EQ(text.find('\0'), std::string::npos);
    // Checks the first line break: if "\r\n" is found at 30, the first "\n" must be at 31. A bare
    // "\n" before it breaks the equality, and so does a text without line breaks.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
    // The buffer belongs to the caller once the load has succeeded and is released as an array.
    delete[] resource.text;
}

// --- reference number and authorisation code

TEST_F(LifecycleDialogTest, ReferenceDialogKeepsFocusOnTheEmptyEditAndCancelEmptiesBoth) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        CCertRefAuthDlg dialog(nullptr);
        const INT_PTR result =
            DialogDriver::Run([&] { return dialog.DoModal(); },
                              [&](DialogDriver& d) {
                                  HWND w = d.WaitForDialog(language ? "Issuing Certificate" : "인증서발급");
                                  // OK with both edits empty must neither close the dialog nor
                                  // move on to the code: the focus stays at the first gap.
                                  d.Click(w, IDOK);
                                  d.Pause(150);
                                  EXPECT_EQ(SettledFocus(w, IDC_REF_NUMBER), ::GetDlgItem(w, IDC_REF_NUMBER));
                                  d.Type(w, IDC_REF_NUMBER, "REF-0001");
                                  // With the number filled in, the same click now stops at the
                                  // code, which shows that the edits are checked from the top.
                                  d.Click(w, IDOK);
                                  d.Pause(150);
                                  EXPECT_EQ(SettledFocus(w, IDC_REF_CODE), ::GetDlgItem(w, IDC_REF_CODE));
                                  d.Screenshot(w, Lang("ref_auth", language));
                                  d.Click(w, IDCANCEL);
                              });
        EXPECT_EQ(result, 2);
        // The number had been typed when the dialog was cancelled, so the empty string shows that
        // it was thrown away and not merely never read.
        EXPECT_TRUE(dialog.referenceNumber.IsEmpty());
        EXPECT_TRUE(dialog.authorisationCode.IsEmpty());
    }
    // Outside the loop the language is still the one of the last pass, 1, which is why the English
    // title is waited for.
    CCertRefAuthDlg dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [](DialogDriver& d) {
                          HWND w = d.WaitForDialog("Issuing Certificate");
                          d.Type(w, IDC_REF_NUMBER, "REF-0002");
                          d.Type(w, IDC_REF_CODE, "AUTH-9");
                          d.Click(w, IDOK);
                      });
    EXPECT_STREQ(ui::TextOf(dialog.referenceNumber), "REF-0002");
    EXPECT_STREQ(ui::TextOf(dialog.authorisationCode), "AUTH-9");
}

// --- expiry notice

TEST_F(LifecycleDialogTest, ExpiryNoticeRecordsTheBoxOnlyAtOk) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        CCertWarnExpireDlg dialog(nullptr);
        dialog.message.Assign("인증서 유효기간이 얼마남지 않았습니다.\n인증서 만료일 : 2027년 01월 15일");
        const INT_PTR result = DialogDriver::Run(
            [&] { return dialog.DoModal(); },
            [&](DialogDriver& d) {
                HWND w = d.WaitForDialog(language ? "Expiration Check" : "인증서 만료공지");
                // The notice must show the caller's text unaltered, line break included.
                EXPECT_EQ(DialogDriver::Text(w, IDC_EXPIRE_MESSAGE), ui::TextOf(dialog.message));
                Press(d, w, IDC_EXPIRE_NO_MORE);
                d.Screenshot(w, Lang("warn_expire", language));
                d.Click(w, IDOK);
            });
        EXPECT_EQ(result, 1);
        // Two different results: DoModal returns 1 for OK, while the member tells whether the box
        // was ticked.
        EXPECT_EQ(dialog.result, 1);
    }
}

TEST_F(LifecycleDialogTest, UpdatePageClosesWithTwoAndNeverHandsOnANonWebAddress) {
    Settings.renewalUrl.Assign("file:///C:/windows/notepad.exe");
    // The setting comes back as it was written, whatever its scheme, so this function does not
    // judge the address; its callers cannot take the answer for a web page.
    EXPECT_STREQ(ui::TextOf(RenewalPageAddress()), "file:///C:/windows/notepad.exe");
    CCertWarnExpireDlg dialog(nullptr);
    const INT_PTR result = DialogDriver::Run([&] { return dialog.DoModal(); },
                                             [](DialogDriver& d) {
                                                 HWND w = d.WaitForDialog("인증서 만료공지");
                                                 // The box is ticked first, so that the 0 expected in
                                                 // dialog.result shows that the update button does
                                                 // not record the tick.
                                                 Press(d, w, IDC_EXPIRE_NO_MORE);
                                                 d.Click(w, IDC_EXPIRE_UPDATE);
                                                 d.WaitGone(w);
                                             });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(dialog.result, 0);
    Settings.renewalUrl.Assign("");
    // The language is changed before the address is asked for, because the page expected next is
    // the English one.
    SetCurrentLanguage(1);
    EXPECT_STREQ(ui::TextOf(RenewalPageAddress()), "https://www.certificates.example/eng/manage/manage.htm");
}

// --- approval number

TEST_F(LifecycleDialogTest, ApprovalEntryMovesThroughThePartsAndTakesTheSecondAttempt) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        CGetAuthCodeDlg dialog(nullptr);
        // Mode 1 lets the user type the number. Without this call the dialog shows the number it
        // was given, as the display test further down does.
        dialog.SetEntryMode(1);
        const INT_PTR result =
            DialogDriver::Run([&] { return dialog.DoModal(); },
                              [&](DialogDriver& d) {
                                  HWND w = d.WaitForDialog(language ? "Export Certificate to Mobile"
                                                                    : "인증서 스마트폰으로 내보내기");
                                  EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
                                  // Starts in the middle on purpose. Four characters fill a part,
                                  // so the focus moves on to the third by itself.
                                  d.Type(w, IDC_AUTH_PART2, "5678");
                                  EXPECT_EQ(SettledFocus(w, IDC_AUTH_PART3), ::GetDlgItem(w, IDC_AUTH_PART3));
                                  d.Type(w, IDC_AUTH_PART3, "901");
                                  EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
                                  // Completes the third part to 9012. OK stays disabled all the
                                  // same, as the first part is still empty.
                                  d.Type(w, IDC_AUTH_PART3, "2");
                                  EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
                                  // OK is disabled; the command still comes: an empty first
                                  // part keeps the dialog open and the attempt counts for nothing.
                                  d.Command(w, IDOK);
                                  d.Pause(200);
                                  EXPECT_TRUE(::IsWindowVisible(w));
                                  d.Type(w, IDC_AUTH_PART1, "1234");
                                  EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK));
                                  // The parts behind the first are already full, so the focus
                                  // passes over them and lands on OK.
                                  EXPECT_EQ(SettledFocus(w, IDOK), ::GetDlgItem(w, IDOK))
                                      << "through the full parts";
                                  // Each part holds four characters.
                                  d.Type(w, IDC_AUTH_PART2, "9");
                                  EXPECT_EQ(DialogDriver::Text(w, IDC_AUTH_PART2), "5678");
                                  d.Screenshot(w, Lang("auth_code_entry", language));
                                  d.Click(w, IDOK);
                              });
        EXPECT_EQ(result, 1);
        // The parts are joined in their order on the screen, 1234, 5678 and 9012, although they
        // were typed in another one.
        EXPECT_STREQ(ui::TextOf(dialog.code), "123456789012");
    }
}

// The approval number keys the set it carries: none of it is in a block the
// program gives back once the dialog has gone, not even the first parts.
TEST_F(LifecycleDialogTest, ApprovalNumberLeavesNoFreedBlockHoldingIt) {
    SetCurrentLanguage(0);
    // Without a working watch the count at the end would be 0 whatever the dialog left behind, so
    // the test stops here if it cannot be set up.
    ASSERT_GT(WatchAllocations(::GetModuleHandleA(nullptr)), 0);
    // Looks for the first eight digits, which are the first two parts joined. A block holding only
    // the beginning of the number is found too, not just one with all twelve digits.
    ASSERT_TRUE(LookInFreedBlocksFor("73519264"));
    {
        // The dialog lives in a block of its own, so its destructor has run before the count and
        // the memory it gives back is searched as well.
        CGetAuthCodeDlg dialog(nullptr);
        dialog.SetEntryMode(1);
        const INT_PTR result = DialogDriver::Run([&] { return dialog.DoModal(); },
                                                 [&](DialogDriver& d) {
                                                     HWND w = d.WaitForDialog("인증서 스마트폰으로 내보내기");
                                                     // typed in one go: each full part hands on
                                                     d.Type(w, IDC_AUTH_PART1, "735192640815");
                                                     // The twelve digits spread over the parts as 7351,
                                                     // 9264 and 0815. Seeing the second group here shows
                                                     // that the typing ran on from edit to edit.
                                                     EXPECT_EQ(DialogDriver::Text(w, IDC_AUTH_PART2), "9264");
                                                     d.Click(w, IDOK);
                                                 });
        EXPECT_EQ(result, 1);
        EXPECT_STREQ(ui::TextOf(dialog.code), "735192640815");
    }
    EXPECT_EQ(FreedBlocksWithSecret(), 0);
    LookInFreedBlocksFor(nullptr);
}

TEST_F(LifecycleDialogTest, ApprovalDisplayShowsTheNumberReadOnly) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        CGetAuthCodeDlg dialog(nullptr);
        // Filled before DoModal, because the parts are set from it when the dialog opens: twelve
        // digits cut into 4829, 1573 and 6014.
        dialog.code.Assign("482915736014");
        const INT_PTR result = DialogDriver::Run(
            [&] { return dialog.DoModal(); },
            [&](DialogDriver& d) {
                HWND w = d.WaitForDialog(language ? "Import Certificate from Mobile"
                                                  : "인증서 스마트폰에서 가져오기");
                EXPECT_EQ(DialogDriver::Text(w, IDC_AUTH_PART1), "4829");
                EXPECT_EQ(DialogDriver::Text(w, IDC_AUTH_PART2), "1573");
                EXPECT_EQ(DialogDriver::Text(w, IDC_AUTH_PART3), "6014");
                // Reads the style bit of the edit itself. A read-only edit can still be selected
                // and copied from, unlike a disabled one.
                EXPECT_TRUE(::GetWindowLongA(::GetDlgItem(w, IDC_AUTH_PART1), GWL_STYLE) & ES_READONLY);
                d.Screenshot(w, Lang("auth_code_display", language));
                d.Click(w, IDOK);
            });
        EXPECT_EQ(result, 1);
    }
}

// --- registration number

TEST_F(LifecycleDialogTest, RegistrationNumberRefusesAnEmptyEntry) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        CGetSSNDlg dialog(nullptr);
        const INT_PTR result = DialogDriver::Run(
            [&] { return dialog.DoModal(); },
            [&](DialogDriver& d) {
                HWND w = d.WaitForDialog(language ? "SSN Confirm" : "주민등록번호(사업자등록번호) 입력");
                // OK on the empty edit must bring up the message and keep the dialog open, so the
                // number can still be typed afterwards in the same run.
                d.Click(w, IDOK);
                HWND box = d.WaitForMessageBox(language ? "Enter accurate information."
                                                        : "정확한 정보를 입력하십시오.");
                EXPECT_EQ(DialogDriver::Title(box), language ? "check input" : "신원확인정보 입력");
                d.Answer(box);
                d.WaitGone(box);
                d.Type(w, IDC_SSN_EDIT, "8001011234567");
                d.Screenshot(w, Lang("get_ssn", language));
                d.Click(w, IDOK);
            });
        EXPECT_EQ(result, 1);
        EXPECT_STREQ(dialog.GetSSN(), "8001011234567");
    }
}

// The number, read plainly or through a keyboard-security kit, is in no
// block the program gives back once the dialog has gone. The kit's stand-in
// keeps the edit's text reversed, as a kit keeps it scrambled.
TEST_F(LifecycleDialogTest, RegistrationNumberLeavesNoFreedBlockHoldingIt) {
    constexpr char kNumber[] = "7712153456789";
    struct {
        // 0 runs the dialog without a kit, so the plain read and the read through a kit go through
        // the same steps.
        int kit;
        const char* typed;
    } cases[] = {{0, kNumber}, {1, "9876543512177"}};
    SetCurrentLanguage(0);
    ASSERT_GT(WatchAllocations(::GetModuleHandleA(nullptr)), 0);
    for (const auto& c : cases) {
        Settings.keySaferKit = c.kit;
        InstallKit(c.kit);
        // Set again for each case and before the dialog exists, so that no block given back during
        // its lifetime escapes the search.
        ASSERT_TRUE(LookInFreedBlocksFor(kNumber));
        {
            CGetSSNDlg dialog(nullptr);
            const INT_PTR result = DialogDriver::Run([&] { return dialog.DoModal(); },
                                                     [&](DialogDriver& d) {
                                                         // Both captions contain this word, the plain one and
                                                         // the one with the kit mark, so one wait serves both
                                                         // cases.
                                                         HWND w = d.WaitForDialog("입력");
                                                         d.Type(w, IDC_SSN_EDIT, c.typed);
                                                         d.Click(w, IDOK);
                                                     });
            EXPECT_EQ(result, 1);
            // Makes sure the case really took the way it stands for; a kit that had silently
            // failed to load would turn the second case into a plain read.
            EXPECT_EQ(dialog.activeKit(), c.kit);
            EXPECT_STREQ(dialog.GetSSN(), kNumber);
        }
        // Counted after the dialog object is gone, so copies left in its own strings or in the
        // edit's buffers on the way out are caught as well.
        EXPECT_EQ(FreedBlocksWithSecret(), 0) << "kit " << c.kit;
        LookInFreedBlocksFor(nullptr);
        UninstallKits();
    }
}

TEST_F(LifecycleDialogTest, RegistrationNumberCaptionCarriesTheKitMarkInKoreanOnly) {
    struct {
        int language, kit;
        const char* caption;
    } cases[] = {{0, 1, "주민등록(사업자)번호 입력 [K] "},
                 {0, 4, "주민등록번호(사업자등록번호) 입력"}, // kit 4 loads nothing here
                 {1, 1, "SSN Confirm"}};
    for (const auto& c : cases) {
        // -1 is no kit number, so the comparison below fails if the caption helper did not report
        // one.
        int active = -1;
        EXPECT_EQ(CaptionUnder<CGetSSNDlg>(c.language, c.kit, &active), c.caption);
        // Kit 4 must come out as 0, and the others as themselves. The English row also expects kit
        // 1 to be active: the language takes away the mark in the caption, not the protection.
        EXPECT_EQ(active, c.kit == 4 ? 0 : c.kit);
    }
}

} // namespace
} // namespace tarvo::test
