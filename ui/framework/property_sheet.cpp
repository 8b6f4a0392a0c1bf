#include "ui/framework/property_sheet.h"

#include "ui/framework/host_window.h"
#include "ui/framework/modal_windows.h"

#include <cstring>
#include <new>

namespace tarvo {

namespace {
// The sheet whose PropertySheetA call is running on this thread; the sheet
// callback carries no object of its own.
thread_local CPropertySheetSet* runningSheet = nullptr;

constexpr DWORD kSheetFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
static_assert(kSheetFlags == 0x188);
} // namespace

CPropertyPageSet::CPropertyPageSet(WORD templateId, UINT titleStringId) : CDialogSet() {
    template_ = MAKEINTRESOURCEA(templateId);
    page_.dwSize = sizeof(PROPSHEETPAGEA);
    page_.dwFlags = titleStringId ? PSP_USETITLE : 0;
    page_.hInstance = ui::DialogModule();
    page_.pszTemplate = MAKEINTRESOURCEA(templateId);
    page_.pszTitle = titleStringId ? MAKEINTRESOURCEA(titleStringId) : "";
    page_.pfnDlgProc = PageProc;
    page_.lParam = reinterpret_cast<LPARAM>(this);
}

void CPropertyPageSet::OnOK() {}

// A page never ends itself: Escape in a multi-line text closes the page's
// dialog with Cancel, which would leave the sheet with a blank page. The
// sheet's own Cancel is pressed instead, so Escape closes the sheet.
void CPropertyPageSet::OnCancel() {
    if (HWND sheet = ::GetParent(window_)) ::PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

INT_PTR CALLBACK CPropertyPageSet::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* page = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        auto* self = page ? reinterpret_cast<CPropertyPageSet*>(page->lParam) : nullptr;
        ::SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        return self ? self->OnInitDialog(window, wParam, lParam) : 0;
    }
    return CDialogSet::DialogProc(window, message, wParam, lParam);
}

CPropertySheetSet::CPropertySheetSet(const char* caption, HWND parent, UINT startPage) {
    header_.dwSize = sizeof(PROPSHEETHEADERA);
    header_.dwFlags = kSheetFlags;
    header_.hwndParent = parent ? parent : FindHostWindow(0);
    header_.hInstance = ui::DialogModule();
    header_.pszCaption = caption;
    header_.nStartPage = startPage;
}

CPropertySheetSet::~CPropertySheetSet() {
    delete[] running_;
}

void CPropertySheetSet::AddPage(CPropertyPageSet* page) {
    if (!page || pageCount_ >= kMaxPages) return;
    page->SetSheetParent(header_.hwndParent);
    std::memcpy(&pages_[pageCount_++], page->GetPropSheetPage(), sizeof(PROPSHEETPAGEA));
}

INT_PTR CPropertySheetSet::DoModal() {
    delete[] running_;
    running_ = new PROPSHEETPAGEA[pageCount_ ? pageCount_ : 1];
    std::memcpy(running_, pages_, sizeof(PROPSHEETPAGEA) * static_cast<std::size_t>(pageCount_));
    header_.nPages = static_cast<UINT>(pageCount_);
    header_.ppsp = running_;
    header_.pfnCallback = SheetCallback;
    CPropertySheetSet* outer = runningSheet;
    runningSheet = this;
    result_ = ::PropertySheetA(&header_);
    runningSheet = outer;
    if (PerThreadModalMode()) {
        if (ThreadParentRecord* r = ThreadParentWindows().FindCurrentThread()) r->windows.Pop();
    }
    delete[] running_;
    running_ = nullptr;
    return result_;
}

int CALLBACK CPropertySheetSet::SheetCallback(HWND window, UINT message, LPARAM) {
    if (message != PSCB_INITIALIZED) return 0;
    if (PerThreadModalMode()) {
        if (ThreadParentRecord* r = ThreadParentWindows().FindCurrentThread()) r->windows.Push(window);
    }
    if (runningSheet) runningSheet->OnSheetInitialized(window);
    return 0;
}

CMotherSheet::CMotherSheet(const char* caption, HWND parent, UINT startPage)
    : CPropertySheetSet(caption, parent, startPage) {}

void CMotherSheet::OnSheetInitialized(HWND sheet) {
    if (!ui::IsEnglish()) return;
    ::SetDlgItemTextA(sheet, IDOK, "&Ok");
    ::SetDlgItemTextA(sheet, IDCANCEL, "&Close");
}

} // namespace tarvo
