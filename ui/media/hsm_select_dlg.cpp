/*
 * Lets the user pick a PKCS#11 token driver from a list and hands the pick back only when the
 * dialog is accepted. ChooseTokenDriver runs the dialog on a local choice; InsertRows ties the
 * records to list rows, and OnSelectDriver, reached from the list's notifications, tests the
 * selected driver and switches the OK button. InsertRows must run before the first OnSelectDriver,
 * because rows are matched through the number it gives each record.
 */
#include "ui/media/hsm_select_dlg.h"

#include "foundation/deployment.h"
#include "foundation/error_report.h"
#include "foundation/settings.h"
#include "media/upcalls.h"
#include "resources/ids.h"
#include "ui/framework/text_pair.h"

#include <shellapi.h>

namespace tarvo {

namespace {

constexpr int kColumnWidth = 305;
constexpr int kIconSize = 16;
constexpr TextPair kColumnTitle = {" 보안토큰 (PKCS#11) 목록", "Hardware Security Module List"};
constexpr TextPair kNotSelected = {
    "사용을 원하는 보안토큰을 선택하시고 \n준비되어 있지 않은 경우 취소를 클릭하세요 ",
    "Media is not selected"};
constexpr TextPair kNotInstalled = {"선택한 저장매체의 구동 프로그램이 정상적으로 설치되어 있지 않습니다.",
                                    "Media setup software is not installed"};
constexpr TextPair kOk = {"확인", "OK"};
constexpr TextPair kCancel = {"취소", "Cancel"};

} // namespace

// Keeps references to both arguments, so they must outlive the dialog. The list is also written
// to: its record numbers and its result code.
CHsmSelectDlg::CHsmSelectDlg(HWND parent, HsmDriverList& list, TokenDriverChoice& choice)
    : CDialogSet(IDD_HSM_SELECT, parent), list_(list), choice_(choice) {}

// Finds a record by its assigned number, not by its place in the vector, which runs the other way
// round.
const HsmDriverRecord* CHsmSelectDlg::RecordOfRow(int row) const {
    for (const HsmDriverRecord& record : list_.records)
        if (static_cast<int>(record.number) == row) return &record;
    return nullptr;
}

void CHsmSelectDlg::InsertRows() {
    const int count = static_cast<int>(list_.records.size());
    // Each record goes on top, so the file's last section is the first row.
    for (int i = 0; i < count; ++i) {
        HsmDriverRecord& record = list_.records[static_cast<std::size_t>(i)];
        // The number is the row the record will have once all are in. With three records, the
        // first gets 2 and is pushed down twice, and the last gets 0 and stays on top.
        record.number = static_cast<std::uint32_t>(count - 1 - i);
        LVITEMA row = {};
        row.mask = LVIF_TEXT | LVIF_IMAGE;
        row.iItem = 0;
        row.pszText = const_cast<char*>(record.info.GetBuffer() ? record.info.GetBuffer() : "");
        row.iImage = 0;
        ::SendMessageA(listView_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
    }
}

INT_PTR CHsmSelectDlg::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    // Without a ready list the dialog is left as the template made it and no control is touched.
    if (!list_.ready) return 0;
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    // Set here because the base OnInitDialog, called first in other dialogs, runs only at the end
    // of this one.
    window_ = window;
    listView_ = item(IDC_HSM_LIST);
    status_ = item(IDC_HSM_STATUS);
    ok_ = item(IDOK);
    ::EnableWindow(ok_, FALSE);
    if (!images_) {
        images_.reset(::ImageList_Create(kIconSize, kIconSize, ILC_MASK | ILC_COLOR32, 1, 1));
        HICON icon = static_cast<HICON>(::LoadImageA(ui::DialogModule(), MAKEINTRESOURCEA(IDI_TOKEN),
                                                     IMAGE_ICON, kIconSize, kIconSize, 0));
        // The image list copies the icon, so the handle is destroyed on the next line whether or
        // not it was added.
        if (images_ && icon) ::ImageList_AddIcon(images_.get(), icon);
        if (icon) ::DestroyIcon(icon);
    }
    ::SendMessageA(listView_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images_.get()));
    ::SendMessageA(listView_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = LVCFMT_LEFT;
    column.cx = kColumnWidth;
    column.pszText = const_cast<char*>(Pick(kColumnTitle));
    ::SendMessageA(listView_, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    // The caption stays the template's Korean one in English mode too.
    if (ui::IsEnglish()) {
        SetItemText(window, IDC_HSM_LIST_LABEL, "Security Token List");
        SetItemText(window, IDC_HSM_INSTALL, "Driver installation page");
    }
    SetItemText(window, IDOK, Pick(kOk));
    SetItemText(window, IDCANCEL, Pick(kCancel));
    InsertRows();
    ::ShowWindow(item(IDC_HSM_INSTALL), Settings.scanByDialogChoice ? SW_SHOW : SW_HIDE);
    // With no row selected yet, this puts the prompt to choose into the status text and keeps OK
    // disabled.
    OnSelectDriver();
    CDialogSet::OnInitDialog(window, wParam, lParam);
    return 1;
}

// Brings status text, OK button and choice_ in line with the current selection, and returns 1 only
// for a driver that loads. One user action can raise several notifications, so it has to stand
// being called repeatedly for the same row.
int CHsmSelectDlg::OnSelectDriver() {
    const int row =
        static_cast<int>(::SendMessageA(listView_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    // No selection gives -1, and that is handled like a row without a record.
    const HsmDriverRecord* record = row >= 0 ? RecordOfRow(row) : nullptr;
    if (!record) {
        ::SetWindowTextA(status_, Pick(kNotSelected));
        ::EnableWindow(ok_, FALSE);
        return 0;
    }
    // The driver is tried at selection time, so OK cannot be enabled for a module that is listed
    // but does not load.
    if (!DriverLoads(record->name)) {
        ::SetWindowTextA(status_, Pick(kNotInstalled));
        ::EnableWindow(ok_, FALSE);
        return 0;
    }
    CAnsiString text;
    text.Format("%s\n%s", record->info.GetBuffer() ? record->info.GetBuffer() : "",
                record->name.GetBuffer() ? record->name.GetBuffer() : "");
    ::SetWindowTextA(status_, text);
    // Reached only after the load test. A later failing selection leaves the earlier pick in
    // choice_, but OK is disabled then.
    TakeDriver(*record, choice_);
    ::EnableWindow(ok_, TRUE);
    return 1;
}

void CHsmSelectDlg::OnNotify(int controlId, NMHDR* header, LRESULT& result) {
    result = 0;
    if (controlId != IDC_HSM_LIST || !header) return;
    switch (header->code) {
    case NM_CLICK:
        OnSelectDriver();
        break;
    case NM_DBLCLK:
        // A double click accepts at once, but only if the row passes the same test as a single
        // click.
        if (OnSelectDriver()) OnOK();
        break;
    case LVN_KEYDOWN: {
        const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
        if (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN) OnSelectDriver();
        break;
    }
    // Also raised when a row loses its selection; OnSelectDriver may then find none and disables
    // OK until another row is selected.
    case LVN_ITEMCHANGED:
        OnSelectDriver();
        break;
    default:
        break;
    }
}

void CHsmSelectDlg::OnOK() {
    if (!CanClose()) return;
    CDialogSet::OnOK();
}

// The result code in the shared list records the cancellation for the caller, besides the dialog's
// own result.
void CHsmSelectDlg::OnCancel() {
    list_.resultCode = kHsmChoiceCancelled;
    CDialogSet::OnCancel();
}

INT_PTR CHsmSelectDlg::OnCommand(int controlId, HWND, int) {
    if (controlId != IDC_HSM_INSTALL) return 0;
    OpenInstallPage();
    return 1;
}

// Starts the browser on the installation page. On success the dialog closes as cancelled, since
// the driver has yet to be installed; on failure it stays open and the error is logged.
void CHsmSelectDlg::OpenInstallPage() {
    CAnsiString page(deployment::kRootAuthorityWeb);
    page += "/certs/hsm.html";
    // ShellExecute reports success by a value above 32.
    if (reinterpret_cast<INT_PTR>(
            ::ShellExecuteA(nullptr, "open", "iexplore", page, nullptr, SW_SHOWNORMAL)) > 32) {
        OnCancel();
        return;
    }
    LogErrorReport(kCompInterface, 0, "(HSM Install Page) URL Link ShellExecute Error");
}

int ChooseTokenDriver(HWND parent, HsmDriverList& list, TokenDriverChoice& choice) {
    // A separate object, because the dialog fills its choice on each valid selection, before OK.
    // After a cancel the caller's choice is therefore unchanged.
    TokenDriverChoice picked;
    CHsmSelectDlg dialog(parent, list, picked);
    // Acceptance without a driver name counts as a cancel.
    if (dialog.DoModal() != kDialogAccepted || picked.name.IsEmpty()) return kPromptCancelled;
    choice = picked;
    return kPromptAccepted;
}

} // namespace tarvo
