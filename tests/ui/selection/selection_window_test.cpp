// The selection window driven as a user would: the first medium's rows, the
// password proved against the set's key, the wrong-password limit, and the
// other ways out; both templates in both languages.
#include "foundation/error_report.h"
#include "foundation/language.h"
#include "foundation/records.h"
#include "foundation/registry.h"
#include "foundation/scoped_value.h"
#include "foundation/settings.h"
#include "resources/ids.h"
#include "resources/selection_ids.h"
#include "tests/support/real_input.h"
#include "tests/ui/selection/fake_engine.h"
#include "tests/ui/ui_fixture.h"
#include "ui/selection/cert_set_select.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <functional>

namespace tarvo::test {
namespace {

// The title Run waits for unless a test passes another. The loops over both languages leave this
// default in place, so they wait for the Korean text even while the language is 1.
constexpr char kKoreanTitle[] = "가입자 인증서 목록";

// The fixture holds one engine per test and two issued sets shared by the suite. A dialog works on
// nodes the engine's list owns, so it has to go first: a dialog local to a test body does, since
// the fixture outlives it, and the loops declare their own engine before the dialog for the same
// reason. A second engine beside the fixture's does no harm, because the static entries work on
// whichever engine they are handed.
class SelectionWindow : public DialogTest {
protected:
    // Issuing happens once per suite rather than per test. BrowsedSet inherits this function, and
    // gtest runs it again for that suite, so set_ and other_ are issued anew there. The two names
    // differ in cn, which lets a test tell by the status line alone whose row is shown.
    static void SetUpTestSuite() {
        ASSERT_EQ(IssueSet(set_, "REF-W1", "cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR"), 1);
        ASSERT_EQ(IssueSet(other_, "REF-W2", "cn=김철수()0002,ou=personal,o=Kestrelia,c=KR"), 1);
    }
    void SetUp() override {
        DialogTest::SetUp();
        // Loops that make their own engine copy this word from the fixture's, or set another; an
        // engine left without one would not ask for the password inside the dialog.
        engine.operationWord = kOpSelectOrMatch | kOpPasswordInDialog;
        // Three wrong passwords are allowed in all. WrongPasswordsUpToTheLimitEndForThatReason
        // counts on this number: two message boxes, then the end.
        cert_SetPasswdCheckCount(3);
    }
    void TearDown() override {
        // The language is process-wide, so a test that ended in English would change the texts the
        // next one waits for. The tests rely on this line and do not set it back themselves.
        SetCurrentLanguage(0);
        DialogTest::TearDown();
    }
    // DoModal blocks its caller until the window closes, so the script has to run beside it and
    // reaches the window by its title. The returned value is DoModal's. A test in which a prompt,
    // notice or warning appears before the window calls DialogDriver::Run itself, because this
    // helper would wait for the main title first and leave that box unanswered.
    INT_PTR Run(CCommonCertSetSelect& dialog, const std::function<void(DialogDriver&, HWND)>& script,
                const char* title = kKoreanTitle) {
        return DialogDriver::Run([&] { return dialog.DoModal(); },
                                 [&](DialogDriver& d) { script(d, d.WaitForDialog(title)); });
    }
    // An engine for one window of a loop: a set on the hard disk, another on
    // a removable drive.
    void FillTwoMedia(FakeEngine& local) {
        local.operationWord = engine.operationWord;
        local.Store(TV_MEDIUM_HARDDISK, set_);
        // A removable drive's medium number is the base value plus the drive letter, here E. The
        // window groups such drives under one button, so the number a test stores and the one
        // currentMedium() gives back differ.
        local.Store(TV_MEDIUM_REMOVABLE + 'E', other_);
    }
    // Shared by the tests of the suite, so they must stay as issued. A test that needs a changed
    // set works on a copy, as the older-key test does.
    static inline SD_API_CONTEXT_NEW set_, other_;
    FakeEngine engine;
};

// What a real input brings about comes once the window's thread has taken
// it: up to five seconds.
bool Until(const std::function<bool()>& done) {
    // 250 rounds of 20 ms make the five seconds. The condition is asked once more after the loop,
    // so one that comes true during the last sleep still counts; it also means a condition that
    // assigns, such as a window search, runs again after it has succeeded and must stand being
    // repeated.
    for (int i = 0; i < 250 && !done(); ++i) ::Sleep(20);
    return done();
}

// The wait's result is dropped and the text read afresh, so a timeout fails with both texts in the
// message instead of a bare false. If the line already holds the text this passes at once, so it
// proves a change only where the text before was another.
void ExpectStatus(HWND dialog, const std::string& text) {
    Until([&] { return DialogDriver::Text(dialog, IDC_SEL_STATUS) == text; });
    EXPECT_EQ(DialogDriver::Text(dialog, IDC_SEL_STATUS), text);
}

// The position counts places in the view order, not kinds of media. With the default order 0 is
// removable and 3 the hard disk; with an order that begins with the hard disk, 0 is the hard disk.
HWND Position(HWND dialog, int position) {
    return ::GetDlgItem(dialog, IDC_SEL_MEDIA_FIRST + position);
}

// The screen point of a list row's first cell.
POINT RowPoint(HWND list, int item) {
    // The macro first writes LVIR_LABEL into rc.left, which is how the message learns the part
    // wanted, and the control then overwrites the whole rectangle.
    RECT rc{};
    ListView_GetItemRect(list, item, &rc, LVIR_LABEL);
    // Eight pixels into the label and half way down it: a label from top 20 to bottom 38 gives y
    // 29. The list answers in its own client coordinates while the pointer needs screen ones,
    // hence the conversion that follows.
    POINT p{rc.left + 8, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(list, &p);
    return p;
}

// The fifth picture clicked with the pointer: its popup menu.
HWND OpenMoreMenu(DialogDriver& d, HWND dialog) {
    input::Click(::GetDlgItem(dialog, IDC_SEL_MEDIA_LAST));
    HWND menu = nullptr;
    Until([&] {
        // #32768 is the class Windows gives its popup menu windows. The search is not bound to
        // this dialog, and the window may exist before it is drawn, so visibility is asked too.
        menu = ::FindWindowA("#32768", nullptr);
        return menu && ::IsWindowVisible(menu);
    });
    // The failure is recorded here, but the script goes on, so a caller has to check for null
    // before it clicks an entry.
    if (!menu || !::IsWindowVisible(menu)) {
        d.Fail("the media menu did not open: " + DialogDriver::Describe(dialog));
        return nullptr;
    }
    d.Expect(menu);
    return menu;
}

// An entry of an open popup menu, clicked with the pointer.
void ClickMenuEntry(HWND menu, int position) {
    // The menu window is all that was found; MN_GETHMENU gives the menu handle behind it. The
    // rectangle is then asked for without an owner window, which for a popup menu yields screen
    // coordinates, ready for the pointer. Positions count from 0.
    HMENU handle = reinterpret_cast<HMENU>(::SendMessageA(menu, MN_GETHMENU, 0, 0));
    RECT rc{};
    ::GetMenuItemRect(nullptr, handle, position, &rc);
    input::ClickAt((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

TEST_F(SelectionWindow, RightPasswordChoosesTheRowAndKeepsThePassword) {
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    engine.Store(TV_MEDIUM_REMOVABLE + 'E', other_);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
        // The default scan order shows the hard disk first, its button pressed.
        EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_STATUS), set_.sign.subjectDn);
        EXPECT_TRUE(DialogDriver::IsEnabled(w, IDC_SEL_PASSWORD));
        d.Screenshot(w, "selection_2009_ko");
        // OK with an empty password has to bring the request for one and leave the window open,
        // otherwise the typing that follows would have no field to go to.
        d.Click(w, IDOK);
        d.Answer(d.WaitForMessageBox("비밀번호를 입력하여 주십시오"));
        d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
        d.Key(w, VK_RETURN);
    });
    EXPECT_EQ(result, kDialogAccepted);
    EXPECT_EQ(dialog.currentMedium(), TV_MEDIUM_HARDDISK);
    EXPECT_EQ(dialog.pressedKind(), kKindHardDisk);
    ASSERT_NE(dialog.GetSelectedCertSet(), nullptr);
    // Store lists the node without a DN and puts the DN in the location, so a subject here must
    // have come from the certificate that ReadSet handed over.
    EXPECT_STREQ(dialog.GetSelectedCertSet()->subjectDn, set_.sign.subjectDn);
    SD_API_CONTEXT_NEW* chosen = dialog.GetSelectedCacheContext();
    ASSERT_NE(chosen, nullptr);
    // The password is handed on in the chosen context, so the caller can use the key without
    // asking again.
    EXPECT_STREQ(reinterpret_cast<char*>(chosen->sign.password.bytes), kSetPassword);
    ASSERT_NE(dialog.GetCertInfo(-1), nullptr);
}

// A smart-card row asks the card's PIN as it is read: a cancelled prompt
// drops the row with 2501, a typed PIN stays with the row.
TEST_F(SelectionWindow, SmartCardRowsAskTheCardPinAsTheyAreRead) {
    // The first pass cancels the prompt and the second types a PIN, each with an engine and dialog
    // of its own, so the dropped row of the first cannot affect the second.
    for (bool typed : {false, true}) {
        FakeEngine local;
        local.operationWord = engine.operationWord;
        local.Store(TV_MEDIUM_SMARTCARD, set_);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        LastErrorCode = 0;
        DialogDriver::Run(
            [&] {
                // The rows are read while the list is loaded, so the modal PIN prompt opens inside
                // this call. It has to run as the driven half, since called straight from the test
                // body it would block with no script there to answer. The window itself is never
                // opened, hence the plain 0.
                dialog.LoadCertSets(&local);
                return INT_PTR{0};
            },
            [&](DialogDriver& d) {
                HWND prompt = d.WaitForDialog("스마트카드/스마트키 비밀번호(PIN) 입력");
                if (!typed) return d.Click(prompt, IDCANCEL);
                d.Type(prompt, IDC_PIN_EDIT, "4321");
                d.Click(prompt, IDOK);
            });
        if (!typed) {
            EXPECT_EQ(dialog.GetRowNode(0), nullptr);
            EXPECT_EQ(LastErrorCode, kErrCancelled);
            continue;
        }
        ASSERT_NE(dialog.GetRowNode(0), nullptr);
        ASSERT_NE(dialog.GetCertInfo(0), nullptr);
        EXPECT_STREQ(local.list->subjectDn, set_.sign.subjectDn);
        // One entry proves two things: the set was read a single time, and the typed PIN was
        // already in the context when the engine got it.
        EXPECT_EQ(local.cardPins, std::vector<std::string>{"4321"});
    }
}

TEST_F(SelectionWindow, WrongPasswordsUpToTheLimitEndForThatReason) {
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
        // Attempts one and two each bring a box and leave the field empty for the next try. The
        // third, after the loop, reaches the limit of three: no box is answered and the window
        // closes by itself with the end reason set.
        for (int i = 0; i < 2; ++i) {
            d.Type(w, IDC_SEL_PASSWORD, "wrong-password");
            d.Click(w, IDOK);
            d.Answer(d.WaitForMessageBox("비밀번호가 올바르지 않습니다"));
            EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_PASSWORD), "");
        }
        d.Type(w, IDC_SEL_PASSWORD, "wrong-password");
        d.Click(w, IDOK);
    });
    EXPECT_EQ(result, kSelectEndedForReason);
    EXPECT_EQ(dialog.endReason(), kEndPasswordLimit);
    // Running out of attempts does not clear the selection, so the caller can still tell which set
    // the passwords were tried on.
    EXPECT_NE(dialog.GetSelectedCertSet(), nullptr);
}

TEST_F(SelectionWindow, CancelRescanAndSearchAll) {
    // Closing the window ends in one of two ways. The cancel button, Escape and Alt+F4 give the
    // cancelled result with no reason, while rescan and search-all give kSelectEndedForReason, and
    // the caller must read endReason() to tell those two apart.
    struct Case {
        int control; // 0: the keys instead
        const char* keys;
        INT_PTR result;
        std::uint32_t reason;
    } cases[] = {{IDCANCEL, "", kDialogCancelled, kEndNone},
                 {0, "Escape", kDialogCancelled, kEndNone},
                 {0, "alt+F4", kDialogCancelled, kEndNone},
                 {IDC_SEL_RESCAN, "", kSelectEndedForReason, kEndRescan},
                 {IDC_SEL_SEARCH_ALL, "", kSelectEndedForReason, kEndSearchAll}};
    for (const Case& c : cases) {
        FakeEngine local;
        local.operationWord = engine.operationWord;
        local.Store(TV_MEDIUM_HARDDISK, set_);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&local);
        const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
            if (c.control)
                d.Click(w, c.control);
            else if (input::HasFocus(w))
                d.Press(c.keys);
            else
                d.Fail("the window has not the focus for " + std::string(c.keys));
        });
        EXPECT_EQ(result, c.result) << c.control << c.keys;
        EXPECT_EQ(dialog.endReason(), c.reason) << c.control << c.keys;
        // No chosen context may be left after a cancel. For the other two ends the test makes no
        // claim about it.
        if (c.result == kDialogCancelled) {
            EXPECT_EQ(dialog.GetSelectedCacheContext(), nullptr);
        }
    }
}

// Template 2009's media pictures under the real pointer: hovering a disabled
// one says why; an enabled one after it puts the chosen set back in the
// status line and shows its hover picture; a click shows its medium pressed;
// the pointer leaving the pictures clears the hover.
TEST_F(SelectionWindow, MediaPicturesAnswerThePointer) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        FakeEngine local;
        FillTwoMedia(local);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&local);
        const std::string suffix = language ? "_en" : "_ko";
        std::vector<int> hovers, pressed;
        const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
            // Default view order: removable, security token, storage token, hard disk, browse.
            input::Hover(Position(w, 1));
            ExpectStatus(w, language ? "Any Certificate is Not found." : "검색된 인증서가 없습니다.");
            input::Hover(Position(w, 0));
            // The removable picture is only hovered, so the line returns to the set chosen on the
            // hard disk and does not yet show the set on the hovered medium. The click below is
            // what brings other_.
            ExpectStatus(w, set_.sign.subjectDn);
            // The status text and the hover kind are waited for separately, because seeing the one
            // does not prove that the other has been updated.
            Until([&] { return dialog.hoverKind() == kKindRemovable; });
            hovers.push_back(dialog.hoverKind());
            d.Screenshot(w, "selection_2009_hover" + suffix);
            input::Click(Position(w, 0));
            ExpectStatus(w, other_.sign.subjectDn);
            pressed.push_back(dialog.pressedKind());
            // The pressed picture beside a hovered one.
            input::Hover(Position(w, 3));
            Until([&] { return dialog.hoverKind() == kKindHardDisk; });
            hovers.push_back(dialog.hoverKind());
            d.Screenshot(w, "selection_2009_pressed" + suffix);
            // The group box lies under the pointer but is no media picture, so the hover kind must
            // fall back to -1, its value for none.
            input::Hover(::GetDlgItem(w, IDC_SEL_MEDIA_GROUP));
            Until([&] { return dialog.hoverKind() == -1; });
            hovers.push_back(dialog.hoverKind());
            input::Click(Position(w, 3));
            ExpectStatus(w, set_.sign.subjectDn);
            pressed.push_back(dialog.pressedKind());
            d.Key(w, VK_ESCAPE);
        });
        EXPECT_EQ(result, kDialogCancelled) << language;
        EXPECT_EQ(hovers, (std::vector<int>{kKindRemovable, kKindHardDisk, -1})) << language;
        EXPECT_EQ(pressed, (std::vector<int>{kKindRemovable, kKindHardDisk})) << language;
    }
}

// Each media button, clicked with the pointer in either template, shows its
// medium's rows and is drawn pressed.
TEST_F(SelectionWindow, EveryMediaButtonShowsItsMedium) {
    for (WORD templateId : {IDD_CERT_SELECT, IDD_CERT_SELECT_ACCESSIBLE}) {
        FakeEngine local;
        // Both sets are stored on two media each. An operation that kept one copy of a set would
        // leave some buttons without rows, and their clicks would show nothing.
        local.operationWord = kOpListOrSearch | kOpPasswordInDialog; // a listing keeps every copy
        local.Store(TV_MEDIUM_HARDDISK, set_);
        local.Store(TV_MEDIUM_REMOVABLE + 'E', other_);
        local.Store(TV_MEDIUM_PKCS11, other_);
        local.Store(TV_MEDIUM_SMARTCARD, set_);
        CCommonCertSetSelect dialog(nullptr, templateId, nullptr);
        // The accessible template goes with button mode 1 and the other with 0. The mode is set
        // before the rows are loaded and the window opened.
        dialog.SetButtonMode(templateId == IDD_CERT_SELECT_ACCESSIBLE ? 1 : 0);
        std::vector<int> media, pressed;
        const INT_PTR result = DialogDriver::Run(
            [&] {
                dialog.LoadCertSets(&local);
                return dialog.DoModal();
            },
            [&](DialogDriver& d) {
                // The smart card's row is read during loading, so the PIN prompt comes before the
                // window does. That is why LoadCertSets stands inside the driven half and the
                // title is waited for afterwards.
                HWND pin = d.WaitForDialog("스마트카드/스마트키 비밀번호(PIN) 입력");
                d.Type(pin, IDC_PIN_EDIT, "4321");
                d.Click(pin, IDOK);
                HWND w = d.WaitForDialog(kKoreanTitle);
                // Default view order: removable, security token, storage token, hard disk.
                const std::uint8_t shown[] = {TV_MEDIUM_DISKETTE, TV_MEDIUM_PKCS11, TV_MEDIUM_SMARTCARD,
                                              TV_MEDIUM_HARDDISK};
                for (int p = 0; p < 4; ++p) {
                    input::Click(Position(w, p));
                    Until([&] { return dialog.currentMedium() == shown[p]; });
                    media.push_back(dialog.currentMedium());
                    pressed.push_back(dialog.pressedKind());
                }
                d.Key(w, VK_ESCAPE);
            });
        EXPECT_EQ(result, kDialogCancelled) << templateId;
        EXPECT_EQ(media, (std::vector<int>{TV_MEDIUM_DISKETTE, TV_MEDIUM_PKCS11, TV_MEDIUM_SMARTCARD,
                                           TV_MEDIUM_HARDDISK}))
            << templateId;
        EXPECT_EQ(pressed,
                  (std::vector<int>{kKindRemovable, kKindSecurityToken, kKindStorageToken, kKindHardDisk}))
            << templateId;
    }
}

// A row clicked shows its set; a row double-clicked is chosen.
TEST_F(SelectionWindow, RowsAnswerClicksAndDoubleClicks) {
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    engine.Store(TV_MEDIUM_HARDDISK, other_);
    // With the host's password already in the result context nothing needs typing, so the double
    // click alone can finish the choice.
    std::strcpy(reinterpret_cast<char*>(engine.result->sign.password.bytes), kSetPassword);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    std::string first;
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
        HWND list = ::GetDlgItem(w, IDC_SEL_LIST);
        // The text of the row chosen at the start is taken from the window, so the test does not
        // depend on which of the two sets is sorted first. It serves again at the end, since a
        // stored set's location is its DN, the very text the line shows.
        first = DialogDriver::Text(w, IDC_SEL_STATUS);
        const POINT second = RowPoint(list, 1);
        input::ClickAt(second.x, second.y);
        Until([&] { return DialogDriver::Text(w, IDC_SEL_STATUS) != first; });
        EXPECT_NE(DialogDriver::Text(w, IDC_SEL_STATUS), first);
        const POINT top = RowPoint(list, 0);
        input::DoubleClickAt(top.x, top.y);
        // The double click closes the window in its own time; the script stays until it has gone,
        // so that it does not end while the input is still on its way.
        d.WaitGone(w);
    });
    EXPECT_EQ(result, kDialogAccepted);
    ASSERT_NE(dialog.GetSelectedCertSet(), nullptr);
    EXPECT_EQ(dialog.GetSelectedCertSet()->location, first);
}

TEST_F(SelectionWindow, EnglishTextsAndTheCallersTitle) {
    SetCurrentLanguage(1);
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine).SetTitle("Choose a certificate");
    Run(
        dialog,
        [&](DialogDriver& d, HWND w) {
            EXPECT_EQ(DialogDriver::Text(w, IDOK), "&Ok(Select)");
            EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_RESCAN), "Re-Scan");
            // No cell is cut: "Private(OTHR)" is wider than the policy column's set width.
            HWND list = ::GetDlgItem(w, IDC_SEL_LIST);
            char cell[64];
            for (int c = 0; c < 4; ++c) {
                ListView_GetItemText(list, 0, c, cell, sizeof(cell));
                // The string width is that of the bare text without the cell's margins, so the
                // column must be strictly wider. All four columns of the first row are measured,
                // each against the text it really holds.
                EXPECT_GT(ListView_GetColumnWidth(list, c), ListView_GetStringWidth(list, cell)) << cell;
            }
            d.Screenshot(w, "selection_2009_en");
            d.Click(w, IDCANCEL);
        },
        "Certificates Listing...");
}

// The accessible template with the pointer and the keyboard: a click
// presses a medium and the pointer hovers another; Tab walks the window and,
// landing on a media button, shows its medium (the fifth opens its menu,
// which Escape closes); every position reads one language.
TEST_F(SelectionWindow, AccessibleTemplateInBothLanguages) {
    // Indexed by language, then by position in the default view order. The last entry is the menu
    // button, which stands behind the four media.
    const char* const labels[2][5] = {{"이동식디스크", "보안토큰", "저장토큰", "하드디스크", "찾아보기"},
                                      {"Removable Disk", "HSM", "Smart Card", "Hard Disk", "Browser"}};
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        FakeEngine local;
        FillTwoMedia(local);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT_ACCESSIBLE, nullptr);
        dialog.SetButtonMode(1);
        dialog.LoadCertSets(&local);
        const std::string suffix = language ? "_en" : "_ko";
        std::vector<int> focus;
        const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
            // This template has no rescan or search-all button, so a lookup by id gives null. That
            // is also why neither appears in the focus order checked at the end.
            EXPECT_EQ(::GetDlgItem(w, IDC_SEL_RESCAN), nullptr);
            EXPECT_EQ(::GetDlgItem(w, IDC_SEL_SEARCH_ALL), nullptr);
            if (language) {
                EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_PASSWORD_LABEL), "  Signature \n  Password");
            }
            for (int p = 0; p < 5; ++p)
                EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_MEDIA_FIRST + p), labels[language][p]);
            d.Pause(300);
            d.Screenshot(w, "selection_2244" + suffix);
            input::Click(Position(w, 0)); // removable
            ExpectStatus(w, other_.sign.subjectDn);
            EXPECT_EQ(dialog.pressedKind(), kKindRemovable);
            input::Hover(Position(w, 3));
            Until([&] { return dialog.hoverKind() == kKindHardDisk; });
            EXPECT_EQ(dialog.hoverKind(), kKindHardDisk);
            d.Screenshot(w, "selection_2244_pressed" + suffix);
            // The click left the focus on the removable button.
            auto tab = [&] {
                // Waits until the focus differs from the last id recorded, so focus must not be
                // empty when this is first called; the push before the first tab() sees to that.
                // If the focus never moves, the wait runs out and the same id is recorded twice,
                // which the final comparison shows.
                d.Press("Tab");
                Until([&] { return ::GetDlgCtrlID(input::FocusOf(w)) != focus.back(); });
                focus.push_back(::GetDlgCtrlID(input::FocusOf(w)));
            };
            focus.push_back(::GetDlgCtrlID(input::FocusOf(w)));
            // From position 0 one Tab goes straight to position 3, because the two token buttons
            // between them have no sets and are disabled.
            tab(); // hard disk: its rows
            ExpectStatus(w, set_.sign.subjectDn);
            tab(); // the fifth button: its menu
            HWND menu = nullptr;
            Until([&] { return (menu = ::FindWindowA("#32768", nullptr)) && ::IsWindowVisible(menu); });
            if (menu && ::IsWindowVisible(menu)) {
                d.Expect(menu);
                d.Press("Escape");
                // An open menu takes the keyboard for itself, so the next Tab would not reach the
                // window. The walk goes on only after the menu has gone.
                Until([&] { return !::IsWindowVisible(menu); });
            } else {
                ADD_FAILURE() << "no menu on the fifth button";
            }
            // Six more stops: list, status line, password, OK, view and cancel. With the starting
            // button and the two tabs above that makes the nine ids expected below.
            for (int i = 0; i < 6; ++i) tab();
            d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
            d.Key(w, VK_RETURN);
        });
        EXPECT_EQ(result, kDialogAccepted) << language;
        EXPECT_EQ(focus, (std::vector<int>{IDC_SEL_MEDIA_FIRST, IDC_SEL_MEDIA_FIRST + 3, IDC_SEL_MEDIA_LAST,
                                           IDC_SEL_LIST, IDC_SEL_STATUS, IDC_SEL_PASSWORD, IDOK, IDC_SEL_VIEW,
                                           IDCANCEL}))
            << language;
        ASSERT_NE(dialog.GetSelectedCertSet(), nullptr) << language;
        // The last medium shown before OK was the hard disk, reached by Tab. Opening the fifth
        // button's menu and closing it again must not have changed the chosen set.
        EXPECT_STREQ(dialog.GetSelectedCertSet()->location, set_.sign.subjectDn) << language;
    }
}

// The keyboard walks template 2009 from the password edit through the boxes
// and buttons to the list and back.
TEST_F(SelectionWindow, TabWalksTheWindowInItsOrder) {
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    std::vector<int> forward, backward;
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
        // Records the starting control and then eight moves, nine ids in all. Each move is waited
        // for against the id before it, which works because no two neighbours in the ring are the
        // same control.
        auto walk = [&](const char* key, std::vector<int>& seen) {
            seen.push_back(::GetDlgCtrlID(input::FocusOf(w)));
            for (int i = 0; i < 8; ++i) {
                d.Press(key);
                Until([&] { return ::GetDlgCtrlID(input::FocusOf(w)) != seen.back(); });
                seen.push_back(::GetDlgCtrlID(input::FocusOf(w)));
            }
        };
        walk("Tab", forward);
        walk("shift+Tab", backward);
        d.Key(w, VK_ESCAPE);
    });
    EXPECT_EQ(result, kDialogCancelled);
    // Eight stops form the ring, so the password edit appears at both ends. The backward walk
    // starts where the forward one stopped and must give the same list reversed. The media
    // pictures are not stops in this template.
    const std::vector<int> order = {IDC_SEL_PASSWORD, IDC_SEL_SEARCH_ALL, IDC_SEL_RESCAN, IDOK,
                                    IDC_SEL_VIEW,     IDCANCEL,           IDC_SEL_LIST,   IDC_SEL_STATUS,
                                    IDC_SEL_PASSWORD};
    EXPECT_EQ(forward, order);
    EXPECT_EQ(backward, std::vector<int>(order.rbegin(), order.rend()));
}

TEST_F(SelectionWindow, OlderKeyFormIsStoredAgainInTheCurrentOne) {
    // The set's key again, with R kept in the older form.
    SD_API_CONTEXT_NEW older = set_;
    std::uint8_t plain[2048];
    std::uint32_t plainLength = sizeof(plain);
    KeyRandomInfo r{};
    // Opening the key also yields its R value with a kind. Only that kind is changed before the
    // key is closed again under the same password, so the form of R is the one thing that sets the
    // stored copy apart from set_.
    ASSERT_EQ(cert_DecryptPriKey(set_.sign.privateKey, set_.sign.privateKeyLength, kSetPassword, plain,
                                 &plainLength, &r),
              0);
    ASSERT_EQ(r.kind, static_cast<std::uint32_t>(TV_R_PRESENT));
    r.kind = TV_R_OLD_FORM;
    // The length goes in as the room in the buffer and comes out as the length written. Left at
    // the old key's length, it would tell the call that the buffer is smaller than it is.
    older.sign.privateKeyLength = sizeof(older.sign.privateKey);
    ASSERT_EQ(cert_EncryptPriKey(plain, plainLength, &r, kSetPassword, older.sign.privateKey,
                                 &older.sign.privateKeyLength),
              0);
    engine.Store(TV_MEDIUM_HARDDISK, older);

    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
        d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
        d.Click(w, IDOK);
    });
    ASSERT_EQ(result, kDialogAccepted);
    // The password was right, so the choice succeeds either way; the single write shows that the
    // key was also stored again, and just once.
    EXPECT_EQ(engine.writes, 1);
    SD_API_CONTEXT_NEW* chosen = dialog.GetSelectedCacheContext();
    ASSERT_NE(chosen, nullptr);
    KeyRandomInfo after{};
    // The first decryption left the real key length here, so the full room has to be given again
    // before the buffer is reused.
    plainLength = sizeof(plain);
    ASSERT_EQ(cert_DecryptPriKey(chosen->sign.privateKey, chosen->sign.privateKeyLength, kSetPassword, plain,
                                 &plainLength, &after),
              0);
    // The chosen context must hold the renewed key, not the one read from the medium: R is back in
    // the present form without the caller loading the set again.
    EXPECT_EQ(after.kind, static_cast<std::uint32_t>(TV_R_PRESENT));
    SecureZeroMemory(plain, sizeof(plain));
}

TEST_F(SelectionWindow, SwitchedOffMediumAndAShortViewOrder) {
    ASSERT_EQ(WriteConfigText("USE_DISKETTE", "f"), ERROR_SUCCESS);
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    engine.Store(TV_MEDIUM_REMOVABLE + 'E', other_);
    {
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&engine);
        Run(dialog, [&](DialogDriver& d, HWND w) {
            // A set is stored on the removable drive, so it is the setting that disables the
            // button and not a lack of certificates. The hover text must name that cause, unlike
            // the text for an empty medium.
            EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_SEL_MEDIA_FIRST)); // removable
            input::Hover(Position(w, 0));
            ExpectStatus(w, "저장매체를 사용하지 않도록 설정되어 있습니다.");
            d.Click(w, IDCANCEL);
        });
    }
    // The setting is kept outside the test, so it is put back here, before the second half and any
    // later test look at it.
    WriteConfigText("USE_DISKETTE", "t");

    // Despite its name this is an all-zero order, used to empty the setting; the copy that is put
    // back at the end is before. With the hard disk alone written in, position 0 is the hard disk,
    // position 1 the browse button, and positions 2 to 4 have nothing to show and stay disabled.
    const DeviceOrder saved = {};
    std::uint8_t before[kMaxDeviceOrder + 1];
    std::memcpy(before, Settings.deviceViewOrder, sizeof(before));
    std::memcpy(Settings.deviceViewOrder, saved, sizeof(saved));
    Settings.deviceViewOrder[0] = TV_MEDIUM_HARDDISK;
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    Run(dialog, [&](DialogDriver& d, HWND w) {
        EXPECT_EQ(dialog.pressedKind(), kKindHardDisk);
        EXPECT_TRUE(DialogDriver::IsEnabled(w, IDC_SEL_MEDIA_FIRST + 1)); // browse follows
        for (int p = 2; p < 5; ++p) EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_SEL_MEDIA_FIRST + p)) << p;
        d.Click(w, IDCANCEL);
    });
    std::memcpy(Settings.deviceViewOrder, before, sizeof(before));
}

TEST_F(SelectionWindow, HostPasswordAndTokenRowsNeedNoTyping) {
    // Two separate reasons for a disabled password edit: the host supplied the password in the
    // result context, or the set lies on a security token. In both cases OK must accept at once,
    // without the request for a password.
    struct Case {
        const char* name;
        std::uint8_t medium;
        bool hostPassword;
    } cases[] = {{"host password", TV_MEDIUM_HARDDISK, true}, {"token", TV_MEDIUM_PKCS11, false}};
    for (const Case& c : cases) {
        FakeEngine local;
        local.operationWord = engine.operationWord;
        local.Store(c.medium, set_);
        if (c.hostPassword)
            std::strcpy(reinterpret_cast<char*>(local.result->sign.password.bytes), kSetPassword);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&local);
        const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
            EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_SEL_PASSWORD)) << c.name;
            d.Click(w, IDOK);
        });
        EXPECT_EQ(result, kDialogAccepted) << c.name;
        EXPECT_EQ(dialog.currentMedium(), c.medium) << c.name;
    }
}

// A kit 7 module without the clear entry cannot blank its edit for the next
// row, so the user is warned rather than left with a stale protected text.
TEST_F(SelectionWindow, Kit7WithoutClearEntryWarnsOnARowWithoutPassword) {
    InstallKit(7, true);
    // ScopedValue puts the setting back when the test ends, on an early return too, so later tests
    // do not meet kit 7.
    ScopedValue kit(Settings.keySaferKit, 7);
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    std::string caption;
    // The first row is chosen while the window starts, so the box comes first.
    const INT_PTR result =
        DialogDriver::Run([&] { return dialog.DoModal(); },
                          [&](DialogDriver& d) {
                              HWND box = d.WaitForMessageBox("키보드 보안모듈 업그레이드가 필요합니다.");
                              caption = DialogDriver::Title(box);
                              d.Answer(box);
                              HWND w = d.WaitForDialog(kKoreanTitle);
                              // The warning does not take the password away: after the box is
                              // answered the row still accepts one.
                              EXPECT_TRUE(DialogDriver::IsEnabled(w, IDC_SEL_PASSWORD));
                              d.Click(w, IDCANCEL);
                          });
    EXPECT_EQ(result, kDialogCancelled);
    EXPECT_EQ(caption, "경고");
}

TEST_F(SelectionWindow, CapsLockIsNoticedWhenARowWantsItsPassword) {
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    {
        // The block ends the dialog and the Caps Lock state before the last check, which then
        // shows that the notice does not outlive its window.
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&engine);
        CapsLockOn capsLock;
        DialogDriver::Run([&] { return dialog.DoModal(); },
                          [&](DialogDriver& d) {
                              // The first row is chosen while the window starts: the notice comes first.
                              d.WaitForDialog("<Caps Lock>이 켜져있습니다");
                              d.Click(d.WaitForDialog(kKoreanTitle), IDCANCEL);
                          });
    }
    EXPECT_EQ(CapsLockNotice, nullptr);
}

// Caps Lock pressed while the password edit has the focus brings the
// notice; pressed again, it takes it away, and the password typed then is
// the right one.
TEST_F(SelectionWindow, CapsLockPressedInThePasswordBringsTheNotice) {
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
        d.Key(w, VK_CAPITAL);
        HWND notice = d.WaitForDialog("<Caps Lock>이 켜져있습니다");
        d.Press("Caps_Lock");
        d.WaitGone(notice);
        d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
        d.Key(w, VK_RETURN);
    });
    EXPECT_EQ(result, kDialogAccepted);
    // The low bit of GetKeyState is the toggle, not whether the key is held down. The toggle
    // belongs to the system and would stay on after the test, spoiling the passwords typed by
    // later ones, so it is reported and then switched off.
    if (::GetKeyState(VK_CAPITAL) & 1) {
        ADD_FAILURE() << "Caps Lock stayed on";
        input::Press("Caps_Lock"); // for the tests after this one
    }
}

TEST_F(SelectionWindow, DialogChoiceModeScansEachMediumChosenAgain) {
    Settings.scanByDialogChoiceValue = 1;
    Settings.scanByDialogChoice = 1;
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    engine.Store(TV_MEDIUM_REMOVABLE + 'E', other_);
    // The engine records the scan-choice override only when it is given an owner, so this test
    // needs a real status bar where others pass null.
    CStatusBar owner;
    CCommonCertSetSelect dialog(&owner, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    std::vector<int> scans;
    Run(dialog, [&](DialogDriver& d, HWND w) {
        scans.push_back(engine.scans); // the first medium comes from the engine's scan
        input::Click(Position(w, 0));  // removable
        ExpectStatus(w, other_.sign.subjectDn);
        scans.push_back(engine.scans);
        input::Click(Position(w, 0)); // the medium shown: nothing
        // That nothing happens cannot be waited for as a condition, so a fixed pause gives an
        // unwanted scan time to show up in the count.
        d.Pause(200);
        scans.push_back(engine.scans);
        input::Click(Position(w, 3)); // hard disk again
        ExpectStatus(w, set_.sign.subjectDn);
        scans.push_back(engine.scans);
        d.Click(w, IDCANCEL);
    });
    Settings.scanByDialogChoiceValue = 0;
    Settings.scanByDialogChoice = 0;
    // No scan at the start, one for the removable click, still one after clicking the medium
    // already shown, and a second for the hard disk. Coming back to a medium shown before scans it
    // again, since every scan frees the engine's list and builds it anew.
    EXPECT_EQ(scans, (std::vector<int>{0, 1, 1, 2}));
    // Each medium the user picked is scanned past the mode, and only then.
    EXPECT_EQ(engine.overrides, (std::vector<std::uint32_t>{1, 1}));
    // The override holds for the length of a scan and must be back at 0 afterwards, or later scans
    // by the same owner would pass the mode too.
    EXPECT_EQ(owner.scanChoiceOverride, 0u);
}

// In the dialog-choice mode each medium's rows are built again: a disk
// chosen after a token asks its password again, as the operation wants.
TEST_F(SelectionWindow, DialogChoiceModeAsksThePasswordAgainAfterAToken) {
    ScopedValue choice(Settings.scanByDialogChoice, 1);
    ScopedValue choiceValue(Settings.scanByDialogChoiceValue, 1);
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    // Stored but not listed: the token's set is absent from the first rows and can be found only
    // by the scan that its button starts.
    engine.Store(TV_MEDIUM_PKCS11, other_, false);
    CStatusBar owner;
    CCommonCertSetSelect dialog(&owner, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
        input::Click(Position(w, 1)); // security token
        ExpectStatus(w, other_.sign.subjectDn);
        EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_SEL_PASSWORD));
        input::Click(Position(w, 3)); // hard disk
        ExpectStatus(w, set_.sign.subjectDn);
        // The token row before it disabled the edit. That state must not carry over, or the disk
        // set would be accepted without its password being proved.
        EXPECT_TRUE(DialogDriver::IsEnabled(w, IDC_SEL_PASSWORD));
        d.Click(w, IDOK);
        d.Answer(d.WaitForMessageBox("비밀번호를 입력하여 주십시오"));
        d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
        d.Key(w, VK_RETURN);
    });
    EXPECT_EQ(result, kDialogAccepted);
    SD_API_CONTEXT_NEW* chosen = dialog.GetSelectedCacheContext();
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(chosen->sign.password.bytes), kSetPassword);
}

// In the dialog-choice mode the USIM is one more medium: choosing it scans
// the phone, and its row is taken at once, since it needs no password.
TEST_F(SelectionWindow, UsimFromTheMenuInDialogChoiceModeIsTakenAtOnce) {
    ScopedValue choice(Settings.scanByDialogChoice, 1);
    ScopedValue choiceValue(Settings.scanByDialogChoiceValue, 1);
    // The engine reports one USIM driver. With none, the default, ShowUsim leaves an error code
    // and selects nothing, as UsimWithoutDriverLeavesCodeSix shows.
    engine.usimDrivers = 1;
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    engine.Store(TV_MEDIUM_USIM, other_, false);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
        // In this mode entry 0 is the USIM; outside it, entry 0 is browse. No OK follows, since
        // the row found is accepted by itself and closes the window.
        if (HWND menu = OpenMoreMenu(d, w)) ClickMenuEntry(menu, 0); // the mobile USIM
    });
    EXPECT_EQ(result, kDialogAccepted);
    EXPECT_EQ(dialog.currentMedium(), TV_MEDIUM_USIM);
    ASSERT_NE(dialog.GetSelectedCertSet(), nullptr);
    EXPECT_STREQ(dialog.GetSelectedCertSet()->location, other_.sign.subjectDn);
    EXPECT_EQ(engine.scans, 1);
}

// A browsed folder: the chosen certificate file with its key beside it.
class BrowsedSet : public SelectionWindow {
protected:
    // The temp path ends with a backslash and the returned folder does too, so file names can be
    // appended directly. A folder left from an earlier run is used again with its files still in
    // it. The tests therefore need different names: a key put into browse-nokey by another test
    // would make its missing-key case succeed.
    std::string Folder(const char* name) {
        char temp[MAX_PATH];
        ::GetTempPathA(sizeof(temp), temp);
        std::string folder = std::string(temp) + name + "\\";
        ::CreateDirectoryA(folder.c_str(), nullptr);
        return folder;
    }
    void Put(const std::string& path, const void* data, std::size_t length) {
        ASSERT_TRUE(WriteFileBytes(path, data, length));
    }
};

TEST_F(BrowsedSet, ReadsTheFolderAndItsKeyManagementPair) {
    const std::string folder = Folder("browse-full");
    Put(folder + "signCert.der", set_.sign.certificate, set_.sign.certificateLength);
    Put(folder + "signPri.key", set_.sign.privateKey, set_.sign.privateKeyLength);
    Put(folder + "kmCert.der", other_.sign.certificate, other_.sign.certificateLength);
    Put(folder + "kmPri.key", other_.sign.privateKey, other_.sign.privateKeyLength);
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    // Only the signing certificate's path is given. The other three files are found beside it by
    // their names, and the key management pair among them is what turns the key set kind into
    // TV_KEYSET_BOTH.
    ASSERT_TRUE(dialog.LoadBrowsedSet(folder + "signCert.der"));
    const CertRow& spare = dialog.rows().Spare();
    ASSERT_NE(spare.node, nullptr);
    EXPECT_EQ(dialog.currentMedium(), TV_MEDIUM_BROWSED);
    EXPECT_EQ(spare.node->medium, TV_MEDIUM_BROWSED);
    EXPECT_EQ(spare.node->keySetKind, static_cast<std::uint32_t>(TV_KEYSET_BOTH));
    EXPECT_STREQ(spare.node->subjectDn, set_.sign.subjectDn);
    ASSERT_NE(spare.context, nullptr);
    EXPECT_EQ(spare.context->km.certificateLength, other_.sign.certificateLength);
    // The location is the folder with its closing backslash, without the file name.
    EXPECT_EQ(std::string(spare.context->sign.location), folder);
    EXPECT_EQ(spare.user, "홍길동()0001");
    // The node's policy text is the browse's own: 19 characters from the
    // first "2000", else of the whole text (the stand-in authority's policy
    // has no "2000"); the rows' later parse keeps it.
    const std::string browsePolicy = std::string("1.2.410.999999.1.1.1").substr(0, 19);
    EXPECT_EQ(spare.node->policy, browsePolicy);
    ASSERT_NE(dialog.rows().CreateCacheContext(dialog.rows().SpareIndex()), nullptr);
    EXPECT_EQ(spare.node->policy, browsePolicy);
    // The browsed node follows the scanned ones in the engine's list.
    ASSERT_NE(engine.list, nullptr);
    // Being linked into the engine's list, the browsed node is freed with the scanned ones by the
    // engine's FreeList.
    EXPECT_EQ(engine.list->next, spare.node);
}

// The fifth picture's menu opened with the pointer, "Browse" clicked, the
// certificate file's path typed into the file dialog: the set of that folder
// is listed and proved with its password like a disk set.
TEST_F(BrowsedSet, TheMenuBrowsesToTheFileTheUserTypes) {
    const std::string folder = Folder("browse-typed");
    Put(folder + "signCert.der", set_.sign.certificate, set_.sign.certificateLength);
    Put(folder + "signPri.key", set_.sign.privateKey, set_.sign.privateKeyLength);
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        FakeEngine local;
        local.operationWord = engine.operationWord;
        // The hard disk holds the other set, so set_ in the status line can have come only from
        // the browsed folder.
        local.Store(TV_MEDIUM_HARDDISK, other_);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&local);
        const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
            HWND menu = OpenMoreMenu(d, w);
            if (!menu) return d.Key(w, VK_ESCAPE);
            d.ScreenshotTogether({w, menu}, language ? "selection_more_menu_en" : "selection_more_menu_ko");
            ClickMenuEntry(menu, 0); // browse, the only entry outside the dialog-choice mode
            input::Hover(::GetDlgItem(w, IDC_SEL_BANNER));
            HWND files = nullptr;
            Until([&] {
                // The file dialog is recognised by its owner and not by a title: a window of this
                // process owned by the selection window that is no message box.
                for (HWND x : ProcessWindows())
                    if (x != w && DialogDriver::Owner(x) == w && !IsMessageBox(x)) files = x;
                return files != nullptr;
            });
            if (!files) return d.Fail("no file dialog");
            d.Expect(files);
            // The file name box: a combo box in the Explorer style.
            const int name = ::GetDlgItem(files, cmb13) ? cmb13 : edt1;
            d.Type(files, name, "");
            // Selects whatever the name box already holds, so the typed path replaces it instead
            // of being added to it.
            d.Press("End shift+Home");
            input::TypeText(folder + "signCert.der");
            d.Press("Return");
            d.WaitGone(files);
            ExpectStatus(w, set_.sign.subjectDn);
            d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
            d.Key(w, VK_RETURN);
        });
        EXPECT_EQ(result, kDialogAccepted) << language;
        EXPECT_EQ(dialog.currentMedium(), TV_MEDIUM_BROWSED) << language;
        ASSERT_NE(dialog.GetSelectedCertSet(), nullptr) << language;
        EXPECT_EQ(dialog.GetSelectedCertSet()->medium, TV_MEDIUM_BROWSED) << language;
        EXPECT_STREQ(dialog.GetSelectedCertSet()->subjectDn, set_.sign.subjectDn) << language;
    }
}

TEST_F(BrowsedSet, MissingOrOversizedFilesAreAReadingFailure) {
    const std::string noKey = Folder("browse-nokey");
    Put(noKey + "signCert.der", set_.sign.certificate, set_.sign.certificateLength);
    const std::string big = Folder("browse-big");
    std::vector<std::uint8_t> oversized(2049, 0x30);
    Put(big + "signCert.der", oversized.data(), oversized.size());
    Put(big + "signPri.key", set_.sign.privateKey, set_.sign.privateKeyLength);
    // Three ways to fail: a certificate with no key beside it, a certificate file of 2049 bytes
    // next to a good key, and a bare file name with no folder in it. Each must return false and
    // leave the spare row empty, so that no half-read set can be chosen.
    for (const std::string& path :
         {noKey + "signCert.der", big + "signCert.der", std::string("signCert.der")}) {
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&engine);
        EXPECT_FALSE(dialog.LoadBrowsedSet(path)) << path;
        EXPECT_EQ(dialog.rows().Spare().node, nullptr) << path;
    }
}

TEST_F(SelectionWindow, HoverTextsOnlyForShortKoreanLists) {
    // Two sets in Korean give two texts, nine give none, and two in English give none. The limit
    // lies somewhere between two and nine; the test does not pin it down.
    struct Case {
        int language;
        int sets;
        int texts;
    } cases[] = {{0, 2, 2}, {0, 9, 0}, {1, 2, 0}};
    for (const Case& c : cases) {
        SetCurrentLanguage(c.language);
        FakeEngine local;
        local.operationWord = kOpListOrSearch | kOpPasswordInDialog; // a listing keeps every copy
        local.Store(TV_MEDIUM_HARDDISK, set_);
        // The added nodes share the stored set's medium and location, so ReadSet answers each of
        // them from that one set.
        for (int i = 1; i < c.sets; ++i) local.AddNode(TV_MEDIUM_HARDDISK, nullptr, set_.sign.subjectDn);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&local);
        // Starts at a value no count can have, so a script that never got to the window is not
        // mistaken for one that found no texts.
        int texts = -1;
        Run(dialog, [&](DialogDriver& d, HWND w) {
            texts = dialog.hoverTextCount();
            d.Click(w, IDCANCEL);
        });
        EXPECT_EQ(texts, c.texts) << c.language << " " << c.sets;
    }
}

TEST_F(SelectionWindow, UsimWithoutDriverLeavesCodeSix) {
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    // The engine is set without loading rows and no window is opened, so the code 6 and the
    // missing selection come from ShowUsim alone.
    dialog.SetContext(&engine);
    LastErrorCode = 0;
    dialog.ShowUsim();
    EXPECT_EQ(LastErrorCode, 6);
    EXPECT_EQ(dialog.GetSelectedCertSet(), nullptr);
}

// These are plain functions of their arguments, the settings and the language, so no window or
// fixture is used. The Korean picture ids expected below hold while the language is 0, the value
// the fixture's TearDown leaves.
TEST(SelectionButtons, KindsOrderAndRefusals) {
    EXPECT_EQ(ViewOrderKind(TV_MEDIUM_SMARTCARD), kKindStorageToken);
    EXPECT_EQ(ViewOrderKind(TV_MEDIUM_REMOVABLE), kKindRemovable);
    EXPECT_EQ(ViewOrderKind(0), kKindMore);
    EXPECT_TRUE(IsTokenRefusedOperation(kOpIssue));
    EXPECT_TRUE(IsTokenRefusedOperation(kOpCarriedMark | kOpSelect));
    EXPECT_FALSE(IsTokenRefusedOperation(kOpSelectOrMatch | kOpRenew));
    // A choice value of 2 moves the fifth button to the mobile pictures. It is set back to 0
    // before the next check.
    Settings.scanByDialogChoiceValue = 2;
    EXPECT_EQ(MediaBitmapId(kKindMore, kStateHover), IDB_MOBILE_KOREAN + 1);
    Settings.scanByDialogChoiceValue = 0;
    EXPECT_EQ(MediaBitmapId(kKindSecurityToken, kStatePressed), IDB_MEDIA_KOREAN + 11);
}

} // namespace
} // namespace tarvo::test
