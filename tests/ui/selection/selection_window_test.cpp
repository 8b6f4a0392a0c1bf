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
#include "tests/ui/selection/fake_engine.h"
#include "tests/ui/ui_fixture.h"
#include "ui/selection/cert_set_select.h"

#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

constexpr char kKoreanTitle[] = "가입자 인증서 목록";

class SelectionWindow : public DialogTest {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(IssueSet(set_, "REF-W1", "cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR"), 1);
        ASSERT_EQ(IssueSet(other_, "REF-W2", "cn=김철수()0002,ou=personal,o=Kestrelia,c=KR"), 1);
    }
    void SetUp() override {
        DialogTest::SetUp();
        engine.operationWord = kOpSelectOrMatch | kOpPasswordInDialog;
        cert_SetPasswdCheckCount(3);
    }
    void TearDown() override {
        SetCurrentLanguage(0);
        DialogTest::TearDown();
    }
    INT_PTR Run(CCommonCertSetSelect& dialog, const std::function<void(DialogDriver&, HWND)>& script,
                const char* title = kKoreanTitle) {
        return DialogDriver::Run([&] { return dialog.DoModal(); },
                                 [&](DialogDriver& d) { script(d, d.WaitForDialog(title)); });
    }
    static inline SD_API_CONTEXT_NEW set_, other_;
    FakeEngine engine;
};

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
        d.Click(w, IDOK);
        d.Answer(d.WaitForMessageBox("비밀번호를 입력하여 주십시오"));
        d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
        d.Click(w, IDOK);
    });
    EXPECT_EQ(result, kDialogAccepted);
    EXPECT_EQ(dialog.currentMedium(), TV_MEDIUM_HARDDISK);
    EXPECT_EQ(dialog.pressedKind(), kKindHardDisk);
    ASSERT_NE(dialog.GetSelectedCertSet(), nullptr);
    EXPECT_STREQ(dialog.GetSelectedCertSet()->subjectDn, set_.sign.subjectDn);
    SD_API_CONTEXT_NEW* chosen = dialog.GetSelectedCacheContext();
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(chosen->sign.password.bytes), kSetPassword);
    ASSERT_NE(dialog.GetCertInfo(-1), nullptr);
}

// A smart-card row asks the card's PIN as it is read: a cancelled prompt
// drops the row with 2501, a typed PIN stays with the row.
TEST_F(SelectionWindow, SmartCardRowsAskTheCardPinAsTheyAreRead) {
    for (bool typed : {false, true}) {
        FakeEngine local;
        local.operationWord = engine.operationWord;
        local.Store(TV_MEDIUM_SMARTCARD, set_);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        LastErrorCode = 0;
        DialogDriver::Run(
            [&] {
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
        EXPECT_EQ(local.cardPins, std::vector<std::string>{"4321"});
    }
}

TEST_F(SelectionWindow, WrongPasswordsUpToTheLimitEndForThatReason) {
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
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
    EXPECT_NE(dialog.GetSelectedCertSet(), nullptr);
}

TEST_F(SelectionWindow, CancelRescanAndSearchAll) {
    struct Case {
        int control;
        INT_PTR result;
        std::uint32_t reason;
    } cases[] = {{IDCANCEL, kDialogCancelled, kEndNone},
                 {IDC_SEL_RESCAN, kSelectEndedForReason, kEndRescan},
                 {IDC_SEL_SEARCH_ALL, kSelectEndedForReason, kEndSearchAll}};
    for (const Case& c : cases) {
        FakeEngine local;
        local.operationWord = engine.operationWord;
        local.Store(TV_MEDIUM_HARDDISK, set_);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&local);
        const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) { d.Click(w, c.control); });
        EXPECT_EQ(result, c.result) << c.control;
        EXPECT_EQ(dialog.endReason(), c.reason) << c.control;
        if (c.control == IDCANCEL) {
            EXPECT_EQ(dialog.GetSelectedCacheContext(), nullptr);
        }
    }
}

// A press at the centre of a media position, as the mouse gives it.
void PressPosition(HWND dialog, int id) {
    RECT rc{};
    ::GetWindowRect(::GetDlgItem(dialog, id), &rc);
    POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::ScreenToClient(dialog, &centre);
    ::SendMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
}

TEST_F(SelectionWindow, AnotherMediumPressesItsButtonAndAnEmptyOneFails) {
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    engine.Store(TV_MEDIUM_REMOVABLE + 'E', other_);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    int pressedAfterRemovable = -1;
    Run(dialog, [&](DialogDriver& d, HWND w) {
        // Default view order: removable, security token, storage token, hard disk, browse.
        PressPosition(w, IDC_SEL_MEDIA_FIRST);
        EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_STATUS), other_.sign.subjectDn);
        pressedAfterRemovable = dialog.pressedKind();
        // No security token rows: its button stays disabled and says why.
        EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_SEL_MEDIA_FIRST + 1));
        RECT rc{};
        ::GetWindowRect(::GetDlgItem(w, IDC_SEL_MEDIA_FIRST + 1), &rc);
        POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        ::ScreenToClient(w, &centre);
        ::SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
        EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_STATUS), "검색된 인증서가 없습니다.");
        d.Click(w, IDCANCEL);
    });
    EXPECT_EQ(pressedAfterRemovable, kKindRemovable);
    EXPECT_EQ(dialog.currentMedium(), TV_MEDIUM_DISKETTE);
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
                EXPECT_GT(ListView_GetColumnWidth(list, c), ListView_GetStringWidth(list, cell)) << cell;
            }
            d.Screenshot(w, "selection_2009_en");
            d.Click(w, IDCANCEL);
        },
        "Certificates Listing...");
}

TEST_F(SelectionWindow, AccessibleTemplateInBothLanguages) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        FakeEngine local;
        local.operationWord = engine.operationWord;
        local.Store(TV_MEDIUM_HARDDISK, set_);
        local.Store(TV_MEDIUM_REMOVABLE + 'E', other_);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT_ACCESSIBLE, nullptr);
        dialog.SetButtonMode(1);
        dialog.LoadCertSets(&local);
        const INT_PTR result = Run(
            dialog,
            [&](DialogDriver& d, HWND w) {
                EXPECT_EQ(::GetDlgItem(w, IDC_SEL_RESCAN), nullptr);
                EXPECT_EQ(::GetDlgItem(w, IDC_SEL_SEARCH_ALL), nullptr);
                if (language) {
                    EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_PASSWORD_LABEL), "  Signature \n  Password");
                }
                d.Pause(300);
                d.Screenshot(w, language ? "selection_2244_en" : "selection_2244_ko");
                // Tabbing onto a media button shows its medium; the first one is removable.
                ::SendMessageA(::GetDlgItem(w, IDC_SEL_MEDIA_FIRST), WM_KEYUP, VK_TAB, 0);
                EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_STATUS), other_.sign.subjectDn);
                ::SendMessageA(::GetDlgItem(w, IDC_SEL_MEDIA_FIRST + 3), WM_KEYUP, VK_TAB, 0);
                EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_STATUS), set_.sign.subjectDn);
                d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
                d.Click(w, IDOK);
            },
            language ? kKoreanTitle : kKoreanTitle);
        EXPECT_EQ(result, kDialogAccepted) << language;
    }
}

TEST_F(SelectionWindow, OlderKeyFormIsStoredAgainInTheCurrentOne) {
    // The set's key again, with R kept in the older form.
    SD_API_CONTEXT_NEW older = set_;
    std::uint8_t plain[2048];
    std::uint32_t plainLength = sizeof(plain);
    KeyRandomInfo r{};
    ASSERT_EQ(cert_DecryptPriKey(set_.sign.privateKey, set_.sign.privateKeyLength, kSetPassword, plain,
                                 &plainLength, &r),
              0);
    ASSERT_EQ(r.kind, static_cast<std::uint32_t>(TV_R_PRESENT));
    r.kind = TV_R_OLD_FORM;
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
    EXPECT_EQ(engine.writes, 1);
    SD_API_CONTEXT_NEW* chosen = dialog.GetSelectedCacheContext();
    ASSERT_NE(chosen, nullptr);
    KeyRandomInfo after{};
    plainLength = sizeof(plain);
    ASSERT_EQ(cert_DecryptPriKey(chosen->sign.privateKey, chosen->sign.privateKeyLength, kSetPassword, plain,
                                 &plainLength, &after),
              0);
    EXPECT_EQ(after.kind, static_cast<std::uint32_t>(TV_R_PRESENT));
    SecureZeroMemory(plain, sizeof(plain));
}

TEST_F(SelectionWindow, SwitchedOffMediumAndAShortViewOrder) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenConfigKey(&key, kConfigKeyPath, kConfigSubkey), ERROR_SUCCESS);
    RegSetString(key, "USE_DISKETTE", "f");
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    engine.Store(TV_MEDIUM_REMOVABLE + 'E', other_);
    {
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&engine);
        Run(dialog, [&](DialogDriver& d, HWND w) {
            EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_SEL_MEDIA_FIRST)); // removable
            RECT rc{};
            ::GetWindowRect(::GetDlgItem(w, IDC_SEL_MEDIA_FIRST), &rc);
            POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
            ::ScreenToClient(w, &centre);
            ::SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(centre.x, centre.y));
            EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_STATUS), "저장매체를 사용하지 않도록 설정되어 있습니다.");
            d.Click(w, IDCANCEL);
        });
    }
    RegSetString(key, "USE_DISKETTE", "t");
    RegCloseKeyPair(&key);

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
                              EXPECT_TRUE(DialogDriver::IsEnabled(w, IDC_SEL_PASSWORD));
                              d.Click(w, IDCANCEL);
                          });
    EXPECT_EQ(result, kDialogCancelled);
    EXPECT_EQ(caption, "경고");
}

TEST_F(SelectionWindow, CapsLockIsNoticedWhenARowWantsItsPassword) {
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    {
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

TEST_F(SelectionWindow, DialogChoiceModeScansEachMediumChosenAgain) {
    Settings.scanByDialogChoiceValue = 1;
    Settings.scanByDialogChoice = 1;
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    engine.Store(TV_MEDIUM_REMOVABLE + 'E', other_);
    CStatusBar owner;
    CCommonCertSetSelect dialog(&owner, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    std::vector<int> scans;
    Run(dialog, [&](DialogDriver& d, HWND w) {
        scans.push_back(engine.scans);         // the first medium comes from the engine's scan
        PressPosition(w, IDC_SEL_MEDIA_FIRST); // removable
        EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_STATUS), other_.sign.subjectDn);
        scans.push_back(engine.scans);
        PressPosition(w, IDC_SEL_MEDIA_FIRST); // the medium shown: nothing
        scans.push_back(engine.scans);
        PressPosition(w, IDC_SEL_MEDIA_FIRST + 3); // hard disk again
        EXPECT_EQ(DialogDriver::Text(w, IDC_SEL_STATUS), set_.sign.subjectDn);
        scans.push_back(engine.scans);
        d.Click(w, IDCANCEL);
    });
    Settings.scanByDialogChoiceValue = 0;
    Settings.scanByDialogChoice = 0;
    EXPECT_EQ(scans, (std::vector<int>{0, 1, 1, 2}));
    // Each medium the user picked is scanned past the mode, and only then.
    EXPECT_EQ(engine.overrides, (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(owner.scanChoiceOverride, 0u);
}

// The popup menu of the fifth button, answered with the keyboard: the menu
// runs its own loop in the dialog's thread, so the press is posted.
void ChooseFromMoreMenu(DialogDriver& d, HWND dialog, int downPresses) {
    RECT rc{};
    ::GetWindowRect(::GetDlgItem(dialog, IDC_SEL_MEDIA_LAST), &rc);
    POINT centre{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::ScreenToClient(dialog, &centre);
    ::PostMessageA(dialog, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    HWND menu = nullptr;
    for (int i = 0; i < 200 && !menu; ++i, ::Sleep(25)) {
        menu = ::FindWindowA("#32768", nullptr);
        if (menu && !::IsWindowVisible(menu)) menu = nullptr;
    }
    ASSERT_NE(menu, nullptr) << "the media menu did not open";
    d.Screenshot(dialog, "selection_more_menu_ko");
    for (int i = 0; i < downPresses; ++i) ::PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
    ::PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
}

// In the dialog-choice mode the USIM is one more medium: choosing it scans
// the phone, and its row is taken at once, since it needs no password.
TEST_F(SelectionWindow, UsimFromTheMenuInDialogChoiceModeIsTakenAtOnce) {
    ScopedValue choice(Settings.scanByDialogChoice, 1);
    ScopedValue choiceValue(Settings.scanByDialogChoiceValue, 1);
    engine.usimDrivers = 1;
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    engine.Store(TV_MEDIUM_USIM, other_, false);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) { ChooseFromMoreMenu(d, w, 1); });
    EXPECT_EQ(result, kDialogAccepted);
    EXPECT_EQ(dialog.currentMedium(), TV_MEDIUM_USIM);
    ASSERT_NE(dialog.GetSelectedCertSet(), nullptr);
    EXPECT_STREQ(dialog.GetSelectedCertSet()->location, other_.sign.subjectDn);
    EXPECT_EQ(engine.scans, 1);
}

// A browsed folder: the chosen certificate file with its key beside it.
class BrowsedSet : public SelectionWindow {
protected:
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
    ASSERT_TRUE(dialog.LoadBrowsedSet(folder + "signCert.der"));
    const CertRow& spare = dialog.rows().Spare();
    ASSERT_NE(spare.node, nullptr);
    EXPECT_EQ(dialog.currentMedium(), TV_MEDIUM_BROWSED);
    EXPECT_EQ(spare.node->medium, TV_MEDIUM_BROWSED);
    EXPECT_EQ(spare.node->keySetKind, static_cast<std::uint32_t>(TV_KEYSET_BOTH));
    EXPECT_STREQ(spare.node->subjectDn, set_.sign.subjectDn);
    ASSERT_NE(spare.context, nullptr);
    EXPECT_EQ(spare.context->km.certificateLength, other_.sign.certificateLength);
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
    EXPECT_EQ(engine.list->next, spare.node);
}

TEST_F(BrowsedSet, MissingOrOversizedFilesAreAReadingFailure) {
    const std::string noKey = Folder("browse-nokey");
    Put(noKey + "signCert.der", set_.sign.certificate, set_.sign.certificateLength);
    const std::string big = Folder("browse-big");
    std::vector<std::uint8_t> oversized(2049, 0x30);
    Put(big + "signCert.der", oversized.data(), oversized.size());
    Put(big + "signPri.key", set_.sign.privateKey, set_.sign.privateKeyLength);
    for (const std::string& path :
         {noKey + "signCert.der", big + "signCert.der", std::string("signCert.der")}) {
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&engine);
        EXPECT_FALSE(dialog.LoadBrowsedSet(path)) << path;
        EXPECT_EQ(dialog.rows().Spare().node, nullptr) << path;
    }
}

TEST_F(SelectionWindow, HoverTextsOnlyForShortKoreanLists) {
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
        for (int i = 1; i < c.sets; ++i) local.AddNode(TV_MEDIUM_HARDDISK, nullptr, set_.sign.subjectDn);
        CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
        dialog.LoadCertSets(&local);
        int texts = -1;
        Run(dialog, [&](DialogDriver& d, HWND w) {
            texts = dialog.hoverTextCount();
            d.Click(w, IDCANCEL);
        });
        EXPECT_EQ(texts, c.texts) << c.language << " " << c.sets;
    }
}

TEST_F(SelectionWindow, DoubleClickOnARowChoosesIt) {
    engine.Store(TV_MEDIUM_HARDDISK, set_);
    std::strcpy(reinterpret_cast<char*>(engine.result->sign.password.bytes), kSetPassword);
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.LoadCertSets(&engine);
    const INT_PTR result = Run(dialog, [&](DialogDriver& d, HWND w) {
        HWND list = ::GetDlgItem(w, IDC_SEL_LIST);
        RECT rc{};
        ListView_GetItemRect(list, 0, &rc, LVIR_LABEL);
        const LPARAM at = MAKELPARAM(rc.left + 5, (rc.top + rc.bottom) / 2);
        ::PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::PostMessageA(list, WM_LBUTTONUP, 0, at);
        d.WaitGone(w);
    });
    EXPECT_EQ(result, kDialogAccepted);
    EXPECT_NE(dialog.GetSelectedCertSet(), nullptr);
}

TEST_F(SelectionWindow, UsimWithoutDriverLeavesCodeSix) {
    CCommonCertSetSelect dialog(nullptr, IDD_CERT_SELECT, nullptr);
    dialog.SetContext(&engine);
    LastErrorCode = 0;
    dialog.ShowUsim();
    EXPECT_EQ(LastErrorCode, 6);
    EXPECT_EQ(dialog.GetSelectedCertSet(), nullptr);
}

TEST(SelectionButtons, KindsOrderAndRefusals) {
    EXPECT_EQ(ViewOrderKind(TV_MEDIUM_SMARTCARD), kKindStorageToken);
    EXPECT_EQ(ViewOrderKind(TV_MEDIUM_REMOVABLE), kKindRemovable);
    EXPECT_EQ(ViewOrderKind(0), kKindMore);
    EXPECT_TRUE(IsTokenRefusedOperation(kOpIssue));
    EXPECT_TRUE(IsTokenRefusedOperation(kOpCarriedMark | kOpSelect));
    EXPECT_FALSE(IsTokenRefusedOperation(kOpSelectOrMatch | kOpRenew));
    Settings.scanByDialogChoiceValue = 2;
    EXPECT_EQ(MediaBitmapId(kKindMore, kStateHover), IDB_MOBILE_KOREAN + 1);
    Settings.scanByDialogChoiceValue = 0;
    EXPECT_EQ(MediaBitmapId(kKindSecurityToken, kStatePressed), IDB_MEDIA_KOREAN + 11);
}

} // namespace
} // namespace tarvo::test
