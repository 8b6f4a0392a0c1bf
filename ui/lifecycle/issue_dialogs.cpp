#include "ui/lifecycle/issue_dialogs.h"

#include "foundation/deployment.h"
#include "resources/ids.h"
#include "ui/framework/text_pair.h"
#include "ui/lifecycle/read_only_text.h"
#include "ui/lifecycle/web_page.h"

#include <cstring>
#include <new>
#include <string>

namespace tarvo {

namespace {

constexpr char kCpsType[] = "CPS";
constexpr TextPair kCpsNotFound = {"\r\n디렉토리에 사용자 약관파일이 없습니다 : ", "\r\nFile Not found"};
constexpr TextPair kManagementPath = {"/cer_manage/cer_manage.htm", "/eng/manage/manage.htm"};

bool IsChecked(HWND box) {
    return ::SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

} // namespace

int LoadCpsResource(CpsResource& out) {
    out = {};
    const HINSTANCE module = ui::DialogModule();
    const WORD id = static_cast<WORD>(IDR_CPS_KOREAN + (ui::IsEnglish() ? 1 : 0));
    HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(id), kCpsType);
    if (!found) {
        // The system's code, never 0: a missing agreement is not a success.
        const DWORD error = ::GetLastError();
        return error ? static_cast<int>(error) : -1;
    }
    HGLOBAL loaded = ::LoadResource(module, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data) return -1;
    const DWORD size = ::SizeofResource(module, found);
    char* text = new (std::nothrow) char[size + 1];
    if (!text) return -1;
    std::memcpy(text, data, size);
    text[size] = '\0';
    out.size = size;
    out.text = text;
    return 0;
}

CCertCpsConfirm::CCertCpsConfirm(HWND parent) : CDialogSet(IDD_CPS_CONFIRM, parent) {}

int CCertCpsConfirm::LoadAgreementText() {
    CpsResource resource;
    if (LoadCpsResource(resource) == 0) {
        agreement_.Assign(resource.text);
        delete[] resource.text;
        return 0;
    }
    agreement_.Append(Pick(kCpsNotFound));
    return -1;
}

INT_PTR CCertCpsConfirm::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    LoadAgreementText(); // the dialog works without the agreement
    textEdit_ = item(IDC_CPS_TEXT);
    ::EnableWindow(item(IDOK), TRUE);
    ::CheckDlgButton(window, IDC_CPS_AGREE, BST_CHECKED);
    ::EnableWindow(item(IDCANCEL), FALSE);
    ::CheckDlgButton(window, IDC_CPS_DISAGREE, BST_UNCHECKED);
    TitleInEnglish({{IDC_CPS_AGREE, "&Yes, I Agree."},
                    {IDC_CPS_DISAGREE, "&No, I Disagree."},
                    {IDOK, "&OK"},
                    {IDCANCEL, "&Cancel"}},
                   "Kestrelia Subscriber Agreement");
    ShowReadOnlyText(textEdit_, ui::TextOf(agreement_));
    return 1;
}

INT_PTR CCertCpsConfirm::OnCommand(int controlId, HWND, int notifyCode) {
    if (notifyCode != BN_CLICKED) return 0;
    if (controlId == IDC_CPS_AGREE) {
        OnAgree();
        return 1;
    }
    if (controlId == IDC_CPS_DISAGREE) {
        OnDisagree();
        return 1;
    }
    return 0;
}

// Escape, the close box and Alt+F4 come as Cancel whatever its state: while
// the user agrees, the issue goes on and only OK leaves.
void CCertCpsConfirm::OnCancel() {
    if (!::IsWindowEnabled(item(IDCANCEL))) return;
    CDialogSet::OnCancel();
}

void CCertCpsConfirm::OnAgree() {
    ::EnableWindow(item(IDOK), TRUE);
    ::EnableWindow(item(IDCANCEL), FALSE);
}

void CCertCpsConfirm::OnDisagree() {
    ::EnableWindow(item(IDOK), FALSE);
    ::EnableWindow(item(IDCANCEL), TRUE);
}

CCertRefAuthDlg::CCertRefAuthDlg(HWND parent) : CDialogSet(IDD_REF_AUTH, parent) {}

INT_PTR CCertRefAuthDlg::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    numberEdit_ = item(IDC_REF_NUMBER);
    codeEdit_ = item(IDC_REF_CODE);
    TitleInEnglish({{IDC_REF_HEAD, "Input Reference Number/Authentication Code."},
                    {IDC_REF_NUMBER_LABEL, "Refer, No : "},
                    {IDC_REF_CODE_LABEL, "Auth Code : "},
                    {IDOK, "&OK"},
                    {IDCANCEL, "&Cancel"}},
                   "Issuing Certificate");
    ::SetFocus(numberEdit_);
    return 0;
}

void CCertRefAuthDlg::OnOK() {
    if (!CanClose()) return;
    CAnsiString text;
    GetItemText(numberEdit_, text);
    if (text.IsEmpty()) {
        ::SetFocus(numberEdit_);
        return;
    }
    referenceNumber = text;
    GetItemText(codeEdit_, text);
    if (text.IsEmpty()) {
        ::SetFocus(codeEdit_);
        return;
    }
    authorisationCode = text;
    CDialogSet::OnOK();
}

void CCertRefAuthDlg::OnCancel() {
    referenceNumber.Assign("");
    authorisationCode.Assign("");
    CDialogSet::OnCancel();
}

CCertWarnExpireDlg::CCertWarnExpireDlg(HWND parent) : CDialogSet(IDD_WARN_EXPIRE, parent) {}

INT_PTR CCertWarnExpireDlg::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    noMoreBox_ = item(IDC_EXPIRE_NO_MORE);
    TitleInEnglish(
        {{IDC_EXPIRE_HINT,
          "Please, Update Certificate now !\n\nClick 'Update Page' button to connect menu page now.\n"
          "Click 'OK' button to go on current process \nand update Certificate later. "},
         {IDC_EXPIRE_UPDATE, "&Update Page"},
         {IDOK, "&Ok"},
         {IDC_EXPIRE_NO_MORE, "&This notice isn't displayed anymore"}},
        "Expiration Check");
    SetItemText(window, IDC_EXPIRE_MESSAGE, ui::TextOf(message));
    return 1;
}

void CCertWarnExpireDlg::OnOK() {
    if (!CanClose()) return;
    if (IsChecked(noMoreBox_)) result = 1;
    CDialogSet::OnOK();
}

INT_PTR CCertWarnExpireDlg::OnCommand(int controlId, HWND, int) {
    if (controlId != IDC_EXPIRE_UPDATE) return 0;
    OpenUpdatePage();
    return 1;
}

CAnsiString RenewalPageAddress() {
    CAnsiString address;
    if (!Settings.renewalUrl.IsEmpty()) {
        address = Settings.renewalUrl;
    } else {
        address.Assign(deployment::kManagementSite);
        address.Append(Pick(kManagementPath));
    }
    return address;
}

void CCertWarnExpireDlg::OpenUpdatePage() {
    const CAnsiString address = RenewalPageAddress();
    OpenWebPage(ui::TextOf(address), "(Expiration KeyNew) URL Link ShellExecute Error");
    CDialogSet::OnCancel();
}

} // namespace tarvo
