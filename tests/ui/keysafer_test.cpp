// The keyboard-security kits, each against the stand-in module, which hands
// back the typed text reversed: a dialog that silently used the window text
// instead would return it unreversed.
#include "resources/ids.h"
#include "tests/ui/ui_fixture.h"
#include "ui/framework/ui_environment.h"
#include "ui/keysafer/keysafer_kit.h"
#include "ui/prompts/api_sign_passwd.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo::test {
namespace {

// The text does not read the same backwards, so a read through the kit and a read of the window
// can never be taken for one another.
constexpr char kTyped[] = "password12";
// kTyped turned round: "password12" ends in 12, so this starts with 21. A row that expects this
// string demands the kit's text; one that expects kTyped demands the window text.
constexpr char kThroughKit[] = "21drowssap";
// The caption without a kit mark. The marked captions in the tables below start with this same
// text, so a wait for it finds the dialog whether or not a kit is active, and the exact title is
// compared afterwards.
constexpr char kPromptTitle[] = "인증서(전자서명) 비밀번호 입력";

// Each fragment must appear in the log, in this order.
void ExpectCallsInOrder(const std::string& log, const std::vector<std::string>& fragments) {
    // Start of the part of the log that has not been matched yet. It moves forward only, which is
    // what turns a search for fragments into a check of their order.
    std::size_t at = 0;
    for (const std::string& f : fragments) {
        // Searching from the last match lets other calls stand between two fragments, but finds
        // nothing when the call was made only earlier.
        const std::size_t found = log.find(f, at);
        // Stops at the first fragment not found, since there is no position from which the later
        // ones could be judged. The whole log is printed because the call may be there, only too
        // early.
        if (found == std::string::npos) {
            ADD_FAILURE() << "call \"" << f << "\" missing or out of order in:\n" << log;
            return;
        }
        // Steps past the whole match, so a fragment listed twice needs two calls. The row for kit
        // 7 relies on this: it lists GetClientCertPassword(1) twice, and a single call would fail
        // it.
        at = found + f.size();
    }
}

// One row per kit: the settings that select it, the exact title the prompt must then show, and the
// calls that must be logged from loading to release.
struct KitCase {
    int kit;
    // Goes into Settings.keySaferParameter and is seen again only in the log: kit 1 is given 5 and
    // must log kdfApiOption(5), while kit 4 is given 3 and must log an argument 0x300.
    int parameter;
    const char* caption;
    // Fragments, not whole calls. One that stops at the opening parenthesis, such as
    // "kdfAddEditCtrl(", leaves open the arguments that a row cannot know beforehand.
    std::vector<std::string> calls;
};

class KitPromptTest : public DialogTest, public ::testing::WithParamInterface<KitCase> {};

// One pass through the prompt with a working kit. Title, returned text and call log are checked
// together, because a kit could be loaded and marked in the title and still not be the source of
// the text.
TEST_P(KitPromptTest, ProtectsReadsThroughTheKitAndReleases) {
    const KitCase& c = GetParam();
    // The choice of kit and its parameter are in place before the prompt is built, so the dialog
    // finds them whenever it reads them.
    Settings.keySaferKit = c.kit;
    Settings.keySaferParameter = c.parameter;
    // Kit 1 looks in the kit folder first; this one does not hold it.
    Settings.keySaferFolder.Assign((KitScratch() + "\\empty").c_str());
    InstallKit(c.kit);
    CApiSignPasswd prompt(nullptr);
    // The caller's own caption must give way to the one with the kit mark: the title compared
    // below holds nothing of this text.
    prompt.caption.Assign("호출자 제목");
    // DoModal blocks until the dialog ends, so the second callable plays the user while the first
    // one runs. Run hands back what DoModal returned.
    const INT_PTR result = DialogDriver::Run([&] { return prompt.DoModal(); },
                                             [&](DialogDriver& d) {
                                                 // The wait finds the dialog by a part of its title;
                                                 // the comparison that follows is the exact one, down
                                                 // to the number of spaces before the mark.
                                                 HWND w = d.WaitForDialog(c.caption);
                                                 EXPECT_EQ(DialogDriver::Title(w), c.caption);
                                                 d.Type(w, IDC_SIGN_PASSWORD_EDIT, kTyped);
                                                 d.Click(w, IDOK);
                                             });
    EXPECT_EQ(result, 1);
    // Read after the dialog has gone, so the text must have been fetched from the kit before the
    // kit was released.
    EXPECT_STREQ(ui::TextOf(prompt.password), kThroughKit);
    // The log is taken only once DoModal has returned. Taken inside the script it could miss the
    // release calls that end the rows, such as kdfFree(dialog).
    ExpectCallsInOrder(TakeKitLog(), c.calls);
}

// The kit number becomes the test name, kit1 to kit10. GoogleTest needs distinct names within a
// suite, so a second row for the same kit would need another naming scheme.
INSTANTIATE_TEST_SUITE_P(
    EveryKit, KitPromptTest,
    ::testing::Values(
        KitCase{1,
                5,
                "인증서(전자서명) 비밀번호 입력 [K]",
                {"kdfApiOption(5)", "kdfInitialize(dialog)", "kdfAddEditCtrl(", "kdfGetPassword(63)",
                 "kdfFree(dialog)"}},
        KitCase{2,
                0,
                "인증서(전자서명) 비밀번호 입력 [N]",
                {"NPKOpenDriver", "NPKRegCryptMsg(7,0x846)", "NPKSetSecOpt(7,2)",
                 "NPKGetWindowEditText(7,64,64)", "NPKCloseDriver(7)"}},
        KitCase{3,
                0,
                "인증서(전자서명) 비밀번호 입력 [AnN]",
                {"Mkd25Sdk_GetObjectA", "obj.init(0x1,1)", "obj.protect(", "obj.text(64)", "obj.uninit"}},
        KitCase{4,
                3,
                "인증서(전자서명) 비밀번호 입력 [T]",
                {"ConnectEx(", ",0x300)", "OnceAccess(", "Disconnect("}},
        KitCase{5,
                0,
                "인증서(전자서명) 비밀번호 입력 [S]",
                {"LoadSCSK", "InitEditSCSKEx(", ",1)", "GetEditTextSCSK(63)", "UnloadEditSCSK("}},
        KitCase{6,
                0,
                "인증서(전자서명) 비밀번호 입력 [Si]",
                {"EasyKeytec_Initialize(0)", "EasyKeytec_AddHandle(", "EasyKeytec_UnmapData",
                 "EasyKeytec_RemoveHandle(", "EasyKeytec_Uninitialize"}},
        KitCase{7,
                0,
                "인증서(전자서명) 비밀번호 입력 [Sf]",
                {"Register(28,0,1,0,1)", "GetClientCertPassword(1)", "GetClientCertPassword(1)"}},
        KitCase{8,
                0,
                "인증서(전자서명) 비밀번호 입력 [N2]",
                {"NPKOpenDriver", "NPKRegCryptMsg(7,0x846)", "NPKGetWindowEditText(7,64,64)",
                 "NPKCloseDriver(7)"}},
        KitCase{9,
                0,
                "인증서(전자서명) 비밀번호 입력  [AnN2]",
                {"StSdk_GetMkd8ObjectA(0)", "obj.init(0x10,callback)", "obj.protect(", "obj.text(64)",
                 "obj.uninit"}},
        KitCase{10,
                0,
                "인증서(전자서명) 비밀번호 입력 [N3]",
                {"kit10.get", "kit10.prepare", "kit10.mode(2)",
                 "\\INCAInternet\\nProtect Online Security\\npk\\)", "kit10.add(0x1010,",
                 "kit10.option(0x1010,2)", "kit10.text(0x1010,64)", "kit10.close(0x1010)"}}),
    [](const ::testing::TestParamInfo<KitCase>& info) { return "kit" + std::to_string(info.param.kit); });

// A kit that cannot be used: what the user sees and which text the dialog takes.
struct FallbackCase {
    // Becomes the end of the test name, so it must be unique within its table and hold only
    // letters, digits and underscores.
    const char* name;
    int kit;
    bool install;
    // Handed to InstallKit. The rows that set it are those in which the library is there but one
    // of its entry points is not.
    bool lean;
    const char* fail;
    // Part of the text of a box that comes up while the dialog opens; null when the script has no
    // box to answer there.
    const char* messageAtOpen;
    const char* messageAtClose;
    // Shows what became of the kit at opening: the plain title means it was given up, a marked one
    // that it was kept, even if its read fails later.
    const char* caption;
    // kTyped when the dialog had to take the window text, kThroughKit when the kit still
    // delivered.
    const char* password;
};

class KitFallbackTest : public DialogTest, public ::testing::WithParamInterface<FallbackCase> {};

// Whatever goes wrong with the kit, the prompt must still end with OK and a usable password. The
// row says only which of the two texts that is.
TEST_P(KitFallbackTest, DialogGoesOnWithTheRightText) {
    const FallbackCase& c = GetParam();
    Settings.keySaferKit = c.kit;
    if (c.install) InstallKit(c.kit, c.lean);
    // Set before the prompt is opened, because steps such as "init" and "protect" already strike
    // while the dialog is being set up.
    FailKitAt(c.fail);
    CApiSignPasswd prompt(nullptr);
    const INT_PTR result = DialogDriver::Run([&] { return prompt.DoModal(); },
                                             [&](DialogDriver& d) {
                                                 // A message box holds up the code that shows it
                                                 // until it is answered, so this one has to go before
                                                 // the script can work with the dialog.
                                                 if (c.messageAtOpen)
                                                     d.Answer(d.WaitForMessageBox(c.messageAtOpen));
                                                 // Waits for the unmarked title even where a marked
                                                 // one is expected; a kit wrongly kept or dropped
                                                 // then shows as a difference in titles, not as a
                                                 // wait that runs out.
                                                 HWND w = d.WaitForDialog(kPromptTitle);
                                                 EXPECT_EQ(DialogDriver::Title(w), c.caption);
                                                 d.Type(w, IDC_SIGN_PASSWORD_EDIT, kTyped);
                                                 d.Click(w, IDOK);
                                                 // Failures at release show themselves after OK. The
                                                 // text has been read by then, which is why those
                                                 // rows expect a box and kThroughKit together.
                                                 if (c.messageAtClose)
                                                     d.Answer(d.WaitForMessageBox(c.messageAtClose));
                                             });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(ui::TextOf(prompt.password), c.password);
}

// Title and text vary independently. Kit 3 failing at "init" gives the plain title and kTyped; kit
// 9 failing at "protect" keeps its mark and still delivers kThroughKit; kit 5 without its text
// entry keeps its mark but yields kTyped.
INSTANTIATE_TEST_SUITE_P(
    Failures, KitFallbackTest,
    ::testing::Values(
        FallbackCase{"kit7_missing", 7, false, false, "", nullptr, nullptr, kPromptTitle, kTyped},
        FallbackCase{"kit2_driver_fails", 2, true, false, "init", nullptr, nullptr, kPromptTitle, kTyped},
        FallbackCase{"kit1_read_fails", 1, true, false, "read", nullptr, nullptr,
                     "인증서(전자서명) 비밀번호 입력 [K]", kTyped},
        FallbackCase{"kit3_init_fails", 3, true, false, "init",
                     "AN Lab : Get object or  Initialize  Error(0x55)", nullptr, kPromptTitle, kTyped},
        FallbackCase{"kit9_no_object", 9, true, false, "object",
                     "AhnLab ASTX : Get object or  Initialize  Error(0x1234)", nullptr, kPromptTitle, kTyped},
        // A failed protection keeps the kit; its failed read falls back.
        FallbackCase{"kit3_protect_fails", 3, true, false, "protect,read",
                     "AN Lab : ProtectEditControl handle[0x", nullptr, "인증서(전자서명) 비밀번호 입력 [AnN]",
                     kTyped},
        FallbackCase{"kit9_protect_fails", 9, true, false, "protect",
                     "AhnLab ASTX : ProtectEditControl handle[0x", nullptr,
                     "인증서(전자서명) 비밀번호 입력  [AnN2]", kThroughKit},
        FallbackCase{"kit3_uninit_fails", 3, true, false, "uninit", nullptr,
                     "AhnLab : Uninitialize  Error(0x99)", "인증서(전자서명) 비밀번호 입력 [AnN]",
                     kThroughKit},
        FallbackCase{"kit9_uninit_fails", 9, true, false, "uninit", nullptr,
                     "AhnLab ASTX : Uninitialize  Error(0x99)", "인증서(전자서명) 비밀번호 입력  [AnN2]",
                     kThroughKit},
        FallbackCase{"kit4_connect_fails", 4, true, false, "protect", "테커스 보안연결 실패!", nullptr,
                     kPromptTitle, kTyped},
        FallbackCase{"kit4_entry_missing", 4, true, true, "", "기능을 지원 않습니다..", nullptr, kPromptTitle,
                     kTyped},
        FallbackCase{"kit5_no_text_entry", 5, true, true, "", nullptr, nullptr,
                     "인증서(전자서명) 비밀번호 입력 [S]", kTyped},
        FallbackCase{"kit6_protect_fails", 6, true, false, "protect",
                     " Space International 키보드 보안 보호  !", nullptr, kPromptTitle, kTyped}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// A kit that faults is another vendor's crash inside the host: the dialog
// must go on with the plain window text, whichever entry point faulted.
FallbackCase Faulting(const char* name, int kit, const char* at, const char* caption = kPromptTitle,
                      const char* password = kTyped) {
    // Fixes what the fault rows share: the full kit is installed and no box is expected. Kit 6
    // shows the difference, as its refused protection has a message while its fault there has
    // none.
    return FallbackCase{name, kit, true, false, at, nullptr, nullptr, caption, password};
}

// A second table for the same test; its own prefix keeps its names apart from those under
// Failures. With plain "fault" the kit is lost at opening, whereas "fault-read" strikes after the
// marked title is up.
INSTANTIATE_TEST_SUITE_P(
    Faults, KitFallbackTest,
    ::testing::Values(Faulting("kit1_everywhere", 1, "fault"), Faulting("kit2_everywhere", 2, "fault"),
                      Faulting("kit3_everywhere", 3, "fault"), Faulting("kit4_everywhere", 4, "fault"),
                      Faulting("kit5_everywhere", 5, "fault"), Faulting("kit6_everywhere", 6, "fault"),
                      Faulting("kit7_everywhere", 7, "fault"), Faulting("kit8_everywhere", 8, "fault"),
                      Faulting("kit9_everywhere", 9, "fault"), Faulting("kit10_everywhere", 10, "fault"),
                      Faulting("kit6_protect", 6, "fault-protect"),
                      // A fault after the dialog opened with the kit: the read falls back.
                      Faulting("kit1_read", 1, "fault-read", "인증서(전자서명) 비밀번호 입력 [K]"),
                      Faulting("kit3_read", 3, "fault-read", "인증서(전자서명) 비밀번호 입력 [AnN]"),
                      // A fault at release, after the text came through the kit.
                      Faulting("kit9_uninit", 9, "fault-uninit", "인증서(전자서명) 비밀번호 입력  [AnN2]",
                               kThroughKit)),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return std::string(info.param.name); });

// The table only looks for the start of this message. Here the full text is compared, including
// the handle of the password edit, which is known only at run time.
TEST_F(DialogTest, Kit3ProtectionMessageNamesTheEditAndTheResultOnce) {
    Settings.keySaferKit = 3;
    InstallKit(3);
    FailKitAt("protect");
    CApiSignPasswd prompt(nullptr);
    DialogDriver::Run(
        [&] { return prompt.DoModal(); },
        [&](DialogDriver& d) {
            HWND box = d.WaitForMessageBox("ProtectEditControl");
            EXPECT_EQ(DialogDriver::Title(box), "Error");
            EXPECT_EQ(DialogDriver::Owner(box), nullptr);
            // Read before the box is answered, because its controls go with it. 0xFFFF is the id
            // Windows gives the text of a message box.
            const std::string text = DialogDriver::Text(box, 0xFFFF);
            d.Answer(box);
            HWND w = d.WaitForDialog(kPromptTitle);
            char expected[128];
            // Built only now, since the edit's handle can be asked for once the dialog is found.
            // %x prints lower-case digits without leading zeros, so a handle of 0x000A04F2 would
            // read handle[0xa04f2]. The five spaces at the end belong to the message.
            std::snprintf(
                expected, sizeof expected, "AN Lab : ProtectEditControl handle[0x%x] Error(0x77)     ",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(::GetDlgItem(w, IDC_SIGN_PASSWORD_EDIT))));
            // Equality and not a search, so a message with the text repeated in it would fail.
            EXPECT_EQ(text, expected);
            d.Click(w, IDCANCEL);
        });
}

// Unlike the failed reads of kits 1 and 3, a failed unmap in kit 6 does not fall back to the
// window text. The entry comes out empty and the prompt stays open until the user cancels.
TEST_F(DialogTest, Kit6UnmapFailureShowsItsMessageAndTheEmptyTextIsRefused) {
    Settings.keySaferKit = 6;
    InstallKit(6);
    FailKitAt("unmap");
    CApiSignPasswd prompt(nullptr);
    const INT_PTR result =
        DialogDriver::Run([&] { return prompt.DoModal(); },
                          [&](DialogDriver& d) {
                              HWND w = d.WaitForDialog("인증서(전자서명) 비밀번호 입력 [Si]");
                              d.Type(w, IDC_SIGN_PASSWORD_EDIT, kTyped);
                              d.Click(w, IDOK);
                              HWND box = d.WaitForMessageBox("EasyKeytec 키보드 보안 복호화!");
                              EXPECT_EQ(DialogDriver::Title(box), "오류");
                              d.Answer(box);
                              // Gives the dialog time to close if it were going to; without the
                              // pause the visibility check could pass too early.
                              d.Pause(200);
                              EXPECT_TRUE(::IsWindowVisible(w));
                              d.Click(w, IDCANCEL);
                          });
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(prompt.password.IsEmpty());
}

// Kit 7 with the three edits of the password change, driven on plain edits.
TEST_F(DialogTest, Kit7HandsTextsBackInRegistrationOrderCutTo32Bytes) {
    Settings.keySaferKit = 7;
    InstallKit(7);
    // Created without WS_VISIBLE, so nothing appears on the screen. It serves only as parent for
    // the edits, which go with it when it is destroyed.
    HWND host =
        ::CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    HWND edits[3];
    // The starting text "stale" gives the registration something to blank; with empty edits the
    // length check further down would prove nothing.
    for (HWND& e : edits)
        e = ::CreateWindowExA(0, "EDIT", "stale", WS_CHILD | ES_PASSWORD, 0, 0, 100, 20, host, nullptr,
                              nullptr, nullptr);
    CDialogSet owner;
    KeySaferKit kit(owner, kPasswordChangeKitProfile);
    // The order of this array is the order of registration, and the texts are later handed back by
    // that position.
    kit.AttachKeySaferKit(host, edits, 3);
    ASSERT_EQ(kit.activeKit(), 7);
    for (HWND e : edits) EXPECT_EQ(::GetWindowTextLengthA(e), 0) << "registration blanks the edits";

    // 40 letters and the closing z make 41 bytes. Reversed, the z comes first, and the cut to 32
    // bytes leaves z and 31 letters; a cut before the reversal would have lost the z.
    const std::string longText(40, 'a');
    ::SetWindowTextA(edits[0], "current-1");
    ::SetWindowTextA(edits[1], "newpass-2");
    ::SetWindowTextA(edits[2], (longText + "z").c_str());
    // The three texts come from one collection.
    CAnsiString current, fresh, confirmation;
    // Pairs each result with the edit at the same index, so a mix-up of slots shows as a text in
    // the wrong string.
    CAnsiString* const texts[] = {&current, &fresh, &confirmation};
    kit.ReadKeySaferTexts(edits, texts, 3);
    EXPECT_STREQ(ui::TextOf(current), "1-tnerruc");
    EXPECT_STREQ(ui::TextOf(fresh), "2-ssapwen");
    EXPECT_STREQ(ui::TextOf(confirmation), ("z" + std::string(31, 'a')).c_str());
    const std::string firstRead = TakeKitLog();
    std::size_t collections = 0;
    // Counts the collections in the log. One step past the start of a match is enough to avoid
    // finding it again.
    for (std::size_t at = firstRead.find("GetClientCertPassword"); at != std::string::npos;
         at = firstRead.find("GetClientCertPassword", at + 1))
        ++collections;
    EXPECT_EQ(collections, 1u) << firstRead;
    CAnsiString text;

    // A refused entry registers again; the next read starts at the first slot.
    kit.ClearKeySaferTexts();
    for (HWND e : edits) EXPECT_EQ(::GetWindowTextLengthA(e), 0);
    ::SetWindowTextA(edits[1], "second-try");
    // Asks for the middle edit alone, so the text must be picked by its slot and not simply be the
    // first one that comes back.
    kit.ReadKeySaferText(edits[1], text);
    EXPECT_STREQ(ui::TextOf(text), "yrt-dnoces");
    kit.ReleaseKeySaferKit();
    // GetModuleHandleA finds only loaded modules, so null here shows that the release also
    // unloaded the library.
    EXPECT_EQ(::GetModuleHandleA("jrsoftcp.dll"), nullptr);
    // The last argument of Register follows the number of edits: 3 here, 1 for the prompt with its
    // single edit.
    ExpectCallsInOrder(TakeKitLog(),
                       {"Register(28,0,1,0,3)", "GetClientCertPassword(3)", "GetClientCertPassword(3)"});
    ::DestroyWindow(host);
}

// The probe: no dialog, and nothing left loaded.
struct ProbeCase {
    const char* name;
    int kit;
    bool install;
    bool lean;
    const char* fail;
    // In the rows below 0 stands for a kit that started or is not tested, -1 for a library that
    // was not found, and -2 for one that was found but failed or faulted.
    int expected;
    const char* message;
    // The library that must not stay loaded after the probe; null where the row has none to look
    // for.
    const char* module;
};

class KitProbeTest : public DialogTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(KitProbeTest, AnswersAndReleases) {
    const ProbeCase& c = GetParam();
    if (c.install) InstallKit(c.kit, c.lean);
    FailKitAt(c.fail);
    // A value no row expects, so a probe that never ran cannot pass for one that answered.
    int answer = 99;
    // The probe opens no dialog, but a failing kit may put up a message box that blocks until
    // answered, so it runs under the driver too.
    DialogDriver::Run(
        [&] {
            // The answer leaves through the captured variable; the value returned to Run is not
            // looked at.
            answer = ProbeKeySaferKit(c.kit);
            return 0;
        },
        [&](DialogDriver& d) {
            if (c.message) d.Answer(d.WaitForMessageBox(c.message));
        });
    EXPECT_EQ(answer, c.expected);
    if (c.module) {
        EXPECT_EQ(::GetModuleHandleA(c.module), nullptr);
    }
}

// Kits 4 and 6 answer 0 although nothing is installed, as do 0 and 11. Kit 5 also answers 0
// without its text entry, so a good answer does not promise that the dialog will read through the
// kit.
INSTANTIATE_TEST_SUITE_P(
    Kits, KitProbeTest,
    ::testing::Values(ProbeCase{"none", 0, false, false, "", 0, nullptr, nullptr},
                      ProbeCase{"kit4_untested", 4, false, false, "", 0, nullptr, nullptr},
                      ProbeCase{"kit6_untested", 6, false, false, "", 0, nullptr, nullptr},
                      ProbeCase{"out_of_range", 11, false, false, "", 0, nullptr, nullptr},
                      ProbeCase{"kit1_missing", 1, false, false, "", -1, nullptr, "kdfapi.dll"},
                      ProbeCase{"kit1", 1, true, false, "", 0, nullptr, "kdfapi.dll"},
                      ProbeCase{"kit1_init_fails", 1, true, false, "init", -2, nullptr, "kdfapi.dll"},
                      ProbeCase{"kit2", 2, true, false, "", 0, nullptr, "npkcrypt.dll"},
                      ProbeCase{"kit8_driver_fails", 8, true, false, "init", -2, nullptr, "npkfxsdk.dll"},
                      ProbeCase{"kit10", 10, true, false, "", 0, nullptr, "nosksdk.dll"},
                      ProbeCase{"kit10_no_handle", 10, true, false, "init", -2, nullptr, "nosksdk.dll"},
                      ProbeCase{"kit3", 3, true, false, "", 0, nullptr, "mkd25sdk.dll"},
                      ProbeCase{"kit3_init_fails", 3, true, false, "init", -2,
                                "AN Lab : Get object or  Initialize  Error(0x55)", "mkd25sdk.dll"},
                      ProbeCase{"kit9_no_object", 9, true, false, "object", -2,
                                "AN Lab ASTX : Get object or  Initialize  Error(0x1234)", "stsdk.dll"},
                      ProbeCase{"kit5_without_text_entry", 5, true, true, "", 0, nullptr, "SCSKAppLink.dll"},
                      ProbeCase{"kit5_load_fails", 5, true, false, "init", -2, nullptr, "SCSKAppLink.dll"},
                      ProbeCase{"kit7", 7, true, false, "", 0, nullptr, "jrsoftcp.dll"},
                      ProbeCase{"kit7_missing", 7, false, false, "", -1, nullptr, "jrsoftcp.dll"},
                      // A kit that faults while probed cannot be used.
                      ProbeCase{"kit1_faults", 1, true, false, "fault", -2, nullptr, "kdfapi.dll"},
                      ProbeCase{"kit2_faults", 2, true, false, "fault", -2, nullptr, "npkcrypt.dll"},
                      ProbeCase{"kit10_faults", 10, true, false, "fault", -2, nullptr, "nosksdk.dll"},
                      ProbeCase{"kit3_faults", 3, true, false, "fault", -2, nullptr, "mkd25sdk.dll"},
                      ProbeCase{"kit9_init_faults", 9, true, false, "fault-init", -2, nullptr, "stsdk.dll"},
                      ProbeCase{"kit5_faults", 5, true, false, "fault", -2, nullptr, "SCSKAppLink.dll"}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST_F(DialogTest, KitFolderIsLookedInFirstForKits1And5) {
    const std::string folder = KitScratch() + "\\kit folder";
    InstallStandinAt(folder, "kdfapi.dll");
    InstallStandinAt(folder, "SCSKAppLink.dll");
    // Shows first that the library cannot be found without the setting. Only then do the zeros
    // below prove that the folder made the difference.
    EXPECT_EQ(ProbeKeySaferKit(1), -1) << "not on the search path";
    Settings.keySaferFolder.Assign(folder.c_str());
    EXPECT_EQ(ProbeKeySaferKit(1), 0);
    EXPECT_EQ(ProbeKeySaferKit(5), 0);
    // The null in kdfInitialize marks a probe; the prompt logs the same call with its dialog.
    ExpectCallsInOrder(TakeKitLog(), {"kdfInitialize(null)", "LoadSCSK"});
}

TEST_F(DialogTest, ProbeOfKit7CallsNothingAndKit1ProbesWithoutADialog) {
    InstallKit(7);
    InstallKit(1);
    EXPECT_EQ(ProbeKeySaferKit(7), 0);
    // For kit 7 a good answer comes without a single call into the library, so the empty log is
    // the point of this check.
    EXPECT_EQ(TakeKitLog(), "");
    EXPECT_EQ(ProbeKeySaferKit(1), 0);
    ExpectCallsInOrder(TakeKitLog(), {"kdfInitialize(null)", "kdfFree(null)"});
}

} // namespace
} // namespace tarvo::test
