// The dialogs behind the engine's and the media layer's questions, driven as
// a user would while a host waits in an export.
#include "foundation/error_report.h"
#include "foundation/settings.h"
#include "resources/ids.h"
#include "resources/selection_ids.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <memory>
#include <string>

extern "C" {
int __cdecl tv_if_Identify(SD_API_CONTEXT_NEW* context, const char* number);
int __cdecl tv_if_CertSetListing(CertKeySetBlock* block);
}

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
    auto set = std::make_unique<SD_API_CONTEXT_NEW>(IssuedSet());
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

// Opens the viewer on a row of the listing: by View on the selected row, or
// by a double click as the mouse makes it (a click, then the second press).
void OpenViewer(HWND listing, int row, bool byViewButton, DialogDriver& d) {
    HWND list = ::GetDlgItem(listing, IDC_SEL_LIST);
    if (byViewButton) {
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        d.Click(listing, IDC_SEL_VIEW);
        return;
    }
    RECT rc{};
    ListView_GetItemRect(list, row, &rc, LVIR_LABEL);
    const LPARAM at = MAKELPARAM(rc.left + 5, (rc.top + rc.bottom) / 2);
    for (UINT press : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}) {
        ::PostMessageA(list, press, MK_LBUTTON, at);
        ::PostMessageA(list, WM_LBUTTONUP, 0, at);
    }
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
            d.Command(sheet, IDOK);
            d.WaitGone(sheet);
            EXPECT_TRUE(::IsWindow(w));
        }
        EXPECT_NE(seen[0], seen[1]);
        d.Click(w, IDCANCEL);
        d.WaitGone(w);
    };
    EXPECT_EQ(DialogDriver::Run([&] { return tv_if_CertSetListing(&block); }, script), 0);
}

} // namespace
} // namespace tarvo::test
