// The dialogs behind the engine's and the media layer's questions, driven as
// a user would while a host waits in an export.
#include "foundation/error_report.h"
#include "foundation/files.h"
#include "foundation/language.h"
#include "foundation/settings.h"
#include "media/disk/disk_checks.h"
#include "operations/selection/dialog_hooks.h"
#include "outside/TarvoCM.h"
#include "resources/ids.h"
#include "resources/lifecycle_ids.h"
#include "resources/selection_ids.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/real_input.h"
#include "tests/support/storage_dialog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace tarvo::test {
namespace {

constexpr char kSsnTitle[] = "주민등록번호(사업자등록번호) 입력";
constexpr char kViewerTitle[] = "인증서 내용보기";

std::string RowText(HWND list, int row) {
    char text[128] = {};
    ListView_GetItemText(list, row, 0, text, sizeof(text));
    return text;
}

// The subject as the viewer's first page shows it, one part a line.
std::string ViewedSubject(HWND sheet) {
    HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = ::GetDlgItem(page, IDC_VIEW_LIST);
    click.hdr.idFrom = IDC_VIEW_LIST;
    click.hdr.code = NM_CLICK;
    click.iItem = 0;
    click.iSubItem = 1;
    ::SendMessageA(page, WM_NOTIFY, IDC_VIEW_LIST, reinterpret_cast<LPARAM>(&click));
    return DialogDriver::Text(page, IDC_VIEW_DETAIL);
}

// The number typed into the registration-number dialog is the one checked
// against the key's identity value; cancelling is a cancel, not a mismatch.
TEST(Wiring, TheTypedRegistrationNumberReachesTheIdentityCheck) {
    auto set = NewHostSet(IssuedSet());
    SetPassword(set->sign.password, IssuedPassword());
    struct Case {
        const char* typed; // null: cancel
        INT_PTR result;
        int code;
    };
    for (const Case& c :
         {Case{kHolderNumber, 1, 0}, Case{"8001011234568", 0, 0}, Case{nullptr, 0, kErrCancelled}}) {
        LastErrorCode = 0;
        const INT_PTR result = DialogDriver::Run([&] { return tv_if_Identify(set.get(), nullptr); },
                                                 [&](DialogDriver& d) {
                                                     HWND w = d.WaitForDialog(kSsnTitle);
                                                     if (!c.typed) {
                                                         d.Click(w, IDCANCEL);
                                                         return;
                                                     }
                                                     d.Type(w, IDC_SSN_EDIT, c.typed);
                                                     d.Click(w, IDOK);
                                                     d.WaitGone(w);
                                                 });
        EXPECT_EQ(result, c.result) << (c.typed ? c.typed : "cancel");
        if (c.code) {
            EXPECT_EQ(LastErrorCode, c.code);
        }
    }
}

// The listing looks at every medium, and this machine has no token driver:
// each notice of that is declined until the listing window shows.
HWND ListingPastTokenNotices(DialogDriver& d) {
    for (int wait = 0; wait < 200; ++wait) {
        for (HWND w : ProcessWindows()) {
            if (IsMessageBox(w)) {
                d.Expect(w);
                d.Answer(w, IDCANCEL);
            } else if (DialogDriver::Title(w).find("인증서") != std::string::npos) {
                d.Expect(w);
                return w;
            }
        }
        ::Sleep(50);
    }
    return d.WaitForDialog("인증서");
}

// Opens the viewer on a row of the listing with the pointer: the row clicked
// and then View, or the row double-clicked.
void OpenViewer(HWND listing, int row, bool byViewButton, DialogDriver& d) {
    HWND list = ::GetDlgItem(listing, IDC_SEL_LIST);
    RECT rc{};
    ListView_GetItemRect(list, row, &rc, LVIR_LABEL);
    POINT at{rc.left + 5, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(list, &at);
    if (!byViewButton) return input::DoubleClickAt(at.x, at.y);
    input::ClickAt(at.x, at.y);
    d.Click(listing, IDC_SEL_VIEW);
}

// In the listing, View shows the selected row's set and a double click the
// clicked row's, each over the listing window; neither ends the listing.
TEST(Wiring, ViewAndDoubleClickShowTheRowsSetInTheViewer) {
    static SD_API_CONTEXT_NEW first{}, second{};
    ASSERT_EQ(IssueSet(first, "REF-W001", "cn=이순신()W001,ou=personal4IB,o=Kestrelia,c=KR"), 1);
    ASSERT_EQ(IssueSet(second, "REF-W002", "cn=강감찬()W002,ou=personal4IB,o=Kestrelia,c=KR"), 1);
    CertKeySetBlock block{};
    const auto script = [](DialogDriver& d) {
        HWND w = ListingPastTokenNotices(d);
        HWND list = ::GetDlgItem(w, IDC_SEL_LIST);
        ASSERT_GE(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2);
        std::string seen[2];
        for (int row : {1, 0}) {
            // The user column is the subject's common name.
            const std::string user = RowText(list, row);
            OpenViewer(w, row, row == 0, d);
            HWND sheet = d.WaitForDialog(kViewerTitle);
            EXPECT_EQ(DialogDriver::Owner(sheet), w);
            seen[row] = ViewedSubject(sheet);
            EXPECT_EQ(seen[row].rfind("cn=" + user + "\r\n", 0), 0u) << user << " / " << seen[row];
            if (row == 0) d.Screenshot(sheet, "wiring-viewer-over-listing");
            d.Click(sheet, IDOK);
            d.WaitGone(sheet);
            EXPECT_TRUE(::IsWindow(w));
        }
        EXPECT_NE(seen[0], seen[1]);
        d.Click(w, IDCANCEL);
        d.WaitGone(w);
    };
    EXPECT_EQ(DialogDriver::Run([&] { return tv_if_CertSetListing(&block); }, script), 0);
}

constexpr char kPasswordTitle[] = "인증서(전자서명) 비밀번호 입력";
constexpr char kChangedPassword[] = "new#pass2word";

// The set of a subject alone, selected with a given password. The runner's
// exports give 1 or 0.
int SelectWith(const char* subjectFilter, const char* password, CertKeySetBlock& block) {
    block = CertKeySetBlock{};
    std::strcpy(block.operationText, subjectFilter);
    SetPassword(block.password, password);
    return tv_if_CertSetSelect(&block);
}

int SignWith(CertKeySetBlock& block) {
    CryptoCoreContext core;
    std::memset(&core, 0, sizeof(core));
    tv_if_cert_InitContextApp(&core, 0, 0);
    tv_if_cert_preset_context(&core, &block);
    static const char content[] = "wired";
    const CertBlob data{sizeof(content) - 1, reinterpret_cast<uint8_t*>(const_cast<char*>(content))};
    CertBlob out{};
    const int result = tv_if_cert_SignData(&core, nullptr, &data, &out);
    cert_MemFree(out.data);
    return result;
}

// A password change whose passwords are typed in the change dialog: the set
// afterwards opens and signs with the new password, and the old one is
// refused. A new password the host gives that breaks the rule is told in a
// box and changes nothing.
TEST(Wiring, APasswordChangeTypedInTheDialogTakesEffectAndABrokenRuleChangesNothing) {
    static SD_API_CONTEXT_NEW set{};
    constexpr char kFilter[] = "cn=유관순";
    ASSERT_EQ(IssueSet(set, "REF-W003", "cn=유관순()W003,ou=personal4IB,o=Kestrelia,c=KR"), 1);
    CertKeySetBlock chosen{};
    ASSERT_EQ(SelectWith(kFilter, kSetPassword, chosen), 1) << LastErrorCode;

    // The host's new password has no digit.
    CertKeySetBlock block = chosen;
    SetPassword(block.newPassword, "abc#defghijk");
    INT_PTR result = DialogDriver::Run([&] { return tv_if_CertManager_ChangePWD(&block); },
                                       [](DialogDriver& d) {
                                           HWND box = d.WaitForMessageBox("숫자를 반드시 포함");
                                           d.Answer(box);
                                       });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LastErrorCode, kErrBadName);
    EXPECT_EQ(SelectWith(kFilter, kSetPassword, block), 1);

    block = chosen;
    std::memset(&block.password, 0, sizeof(block.password));
    std::memset(&block.newPassword, 0, sizeof(block.newPassword));
    result = DialogDriver::Run([&] { return tv_if_CertManager_ChangePWD(&block); },
                               [](DialogDriver& d) {
                                   HWND w = d.WaitForDialog(kPasswordTitle);
                                   EXPECT_TRUE(DialogDriver::IsEnabled(w, IDC_PWC_NEW));
                                   d.Type(w, IDC_PWC_CURRENT, kSetPassword);
                                   d.Type(w, IDC_PWC_NEW, kChangedPassword);
                                   d.Type(w, IDC_PWC_CONFIRM, kChangedPassword);
                                   d.Screenshot(w, "wiring-password-change");
                                   d.Click(w, IDOK);
                                   d.WaitGone(w);
                               });
    ASSERT_EQ(result, 1) << LastErrorCode;
    EXPECT_EQ(SelectWith(kFilter, kSetPassword, block), 0);
    EXPECT_EQ(LastErrorCode, 2417);
    ASSERT_EQ(SelectWith(kFilter, kChangedPassword, block), 1) << LastErrorCode;
    EXPECT_EQ(SignWith(block), 0);

    // Cancelling the dialog is a cancel.
    block = chosen;
    std::memset(&block.password, 0, sizeof(block.password));
    result = DialogDriver::Run([&] { return tv_if_CertManager_ChangePWD(&block); },
                               [](DialogDriver& d) { d.Click(d.WaitForDialog(kPasswordTitle), IDCANCEL); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LastErrorCode, kErrCancelled);
}

// A new password in an encrypted form has no text the rule could read: it is
// passed on, not refused, and nothing is shown.
TEST(Wiring, AnEncryptedNewPasswordIsNotJudgedByTheTextRule) {
    PasswordValue current{}, encrypted{};
    SetPassword(current, kSetPassword);
    ASSERT_EQ(cert_GetEncryptedPassword(kChangedPassword, &encrypted), 0);
    ASSERT_NE(encrypted.bytes[0], kChangedPassword[0]);
    const INT_PTR result = DialogDriver::Run([&] { return ShowPasswordRuleError(&current, &encrypted); },
                                             [](DialogDriver& d) { d.Pause(200); });
    EXPECT_EQ(result, 0);
}

// The length-prefixed form carries its text in the clear: a weak new
// password given that way is refused by the rule like a plain one.
TEST(Wiring, ALengthPrefixedNewPasswordIsJudgedByItsText) {
    constexpr char kWeak[] = "abc12xyz34";
    PasswordValue current{}, prefixed{};
    SetPassword(current, kSetPassword);
    prefixed.bytes[0] = TV_PASSWORD_LENGTH_PREFIXED;
    prefixed.bytes[1] = static_cast<std::uint8_t>(sizeof kWeak - 1);
    std::memcpy(prefixed.bytes + 2, kWeak, sizeof kWeak - 1);
    SetCurrentLanguage(1);
    const INT_PTR result = DialogDriver::Run([&] { return ShowPasswordRuleError(&current, &prefixed); },
                                             [](DialogDriver& d) {
                                                 HWND box = d.WaitForMessageBox("Include special characters");
                                                 d.Answer(box);
                                             });
    SetCurrentLanguage(0);
    EXPECT_EQ(result, 1);
}

// A backup's target is chosen in the storage dialog, which offers only the
// removable drives: the drive picked from its menu is where the copy goes,
// and cancelling the choice is a cancel that writes nothing.
TEST(Wiring, ABackupGoesToTheDriveChosenInTheStorageDialog) {
    static SD_API_CONTEXT_NEW set{};
    constexpr char kDn[] = "cn=안중근()W004,ou=personal4IB,o=Kestrelia,c=KR";
    ASSERT_EQ(IssueSet(set, "REF-W004", kDn), 1);
    CertKeySetBlock chosen{};
    ASSERT_EQ(SelectWith("cn=안중근", kSetPassword, chosen), 1) << LastErrorCode;
    CAnsiString drive;
    ASSERT_EQ(RDCheck(drive, TV_MEDIUM_DRIVE('E'), TV_CA_OWN, 0, 1), 0);
    const std::string copy = std::string(drive.GetBuffer()) + "\\" + kDn;
    RemoveDirEx(copy.c_str(), 0);

    for (bool choose : {false, true}) {
        CertKeySetBlock block = chosen;
        const INT_PTR result =
            DialogDriver::Run([&] { return tv_if_CertManager_Backup(&block); },
                              [&](DialogDriver& d) {
                                  HWND w = d.WaitForDialog("저장매체 선택");
                                  ASSERT_EQ(StorageEntry(w, 0), "이동식");
                                  EXPECT_EQ(StorageEntry(w, 1), "");
                                  if (!choose) {
                                      d.Click(w, IDCANCEL);
                                      return;
                                  }
                                  ClickStorageEntry(w, 0);
                                  HWND menu = WaitForDriveMenu(d);
                                  ASSERT_NE(menu, nullptr);
                                  PickFirstDrive(menu);
                                  for (int i = 0; i < 40 && !DialogDriver::IsEnabled(w, IDOK); ++i)
                                      d.Pause(50);
                                  EXPECT_EQ(StorageEntry(w, 0), "E:\\ (이동식)");
                                  d.Screenshot(w, "wiring-backup-storage");
                                  d.Click(w, IDOK);
                                  d.WaitGone(w);
                              });
        EXPECT_EQ(result, choose ? 1 : 0) << LastErrorCode;
        if (!choose) {
            EXPECT_EQ(LastErrorCode, kErrCancelled);
        }
        EXPECT_EQ(::GetFileAttributesA((copy + "\\signCert.der").c_str()) != INVALID_FILE_ATTRIBUTES, choose);
    }
    RemoveDirEx(copy.c_str(), 0);
}

} // namespace
} // namespace tarvo::test
