#include "cloud/account/nation_code.h"

#include "cloud/account/account_list.h"
#include "cloud/client/cloud_text.h"
#include "resources/cloud_account_ids.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace tarvo::cloud {

namespace {

constexpr int kRowHeight = 36;
constexpr std::size_t kCountryNameBytes = 63;
constexpr std::size_t kCountryCodeBytes = 11;
constexpr int kCodeColumn = 2;
constexpr int kTypedCodeLimit = 10;

constexpr ListColumn kColumns[3] = {
    {"빈공간", 5, LVCFMT_LEFT}, {"국가이름", 120, LVCFMT_CENTER}, {"국가코드", 104, LVCFMT_CENTER}};

constexpr ButtonSkin kListButtons[] = {
    {IDC_CA_NC_CLOSE, IDB_CA_CLOSE, 42, 42, kCloudWhite},
    {IDC_CA_NC_TYPE, IDB_CA_TYPE_CODE, 69, 18, kCloudWhite},
};
constexpr ButtonSkin kInputButtons[] = {
    {IDC_CA_NC_INPUT_CANCEL, IDB_CA_NATION_CANCEL, 150, 56, kCloudBackground},
    {IDC_CA_NC_INPUT_OK, IDB_CA_NATION_OK, 172, 56, kCloudBackground},
};
constexpr TextSkin kInputTexts[] = {{IDC_CA_NC_EDIT, RGB(0x22, 0x22, 0x22), kCloudWhite}};

} // namespace

void CCloudNationCodeDialog::OnCancel() {
    result_ = kCloudDialogCancelled;
    CCloudAccountDialog::OnCancel();
}

void CCloudNationCodeDialog::Accept() {
    result_ = kCloudDialogDone;
    ::EndDialog(window_, kDialogAccepted);
}

// ---- the list ----------------------------------------------------------

ICCWClient* CCloudNAtionCodeList::client = nullptr;

CCloudNAtionCodeList::CCloudNAtionCodeList(HWND parent)
    : CCloudNationCodeDialog(IDD_CA_NATION_LIST, parent) {}

CCloudNAtionCodeList::~CCloudNAtionCodeList() {
    if (countries_ && client) client->vtbl->ReleaseEntity(client, countries_);
}

INT_PTR CCloudNAtionCodeList::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    list_ = item(IDC_CA_NC_LIST);
    images_ = SetUpAccountList(list_, kRowHeight, kColumns);
    SetFont(IDC_CA_NC_LIST, MakeFont(16, FW_HEAVY, 0, "고딕"));
    if (client) client->vtbl->GetNationCodeList(client, &countries_);
    const int count = countries_ ? countries_->vtbl->Count(countries_) : 0;
    for (int i = 0; i < count; ++i) {
        auto* entry = reinterpret_cast<ICCWNationCodeInfo*>(countries_->vtbl->At(countries_, i));
        const int at = AddListRow(list_, "");
        if (at < 0 || !entry) continue;
        SetListCell(list_, at, 1, ToAnsi(entry->vtbl->GetCountryName(entry), kCountryNameBytes + 1).c_str());
        SetListCell(list_, at, 2, ToAnsi(entry->vtbl->GetCountryCode(entry), kCountryCodeBytes + 1).c_str());
    }
    if (ListRows(list_) > 0) {
        SelectListRow(list_, 0);
        selected_ = 0;
    }
    // The focus stays on the list, so that the arrows and Enter choose a
    // country; answering 1 would hand it to the close box, the first stop.
    ::SetFocus(list_);
    return 0;
}

void CCloudNAtionCodeList::OnNotify(int controlId, NMHDR* header, LRESULT& result) {
    result = 0;
    if (controlId != IDC_CA_NC_LIST || !header) return;
    if (FollowListClicks(list_, header, selected_)) OnOK();
}

void CCloudNAtionCodeList::OnOK() {
    if (selected_ < 0) return;
    char text[kNationCodeSize] = {};
    GetListCell(list_, selected_, kCodeColumn, text, sizeof text);
    std::memset(code_, 0, sizeof code_);
    CopyCut(code_, sizeof code_, text);
    Accept();
}

INT_PTR CCloudNAtionCodeList::OnCommand(int controlId, HWND, int) {
    switch (controlId) {
    case IDC_CA_NC_CLOSE:
        OnCancel();
        return 1;
    case IDC_CA_NC_TYPE:
        TypeCode();
        return 1;
    default:
        return 0;
    }
}

void CCloudNAtionCodeList::TypeCode() {
    CCloudNationCodeInPut input(window_);
    ::ShowWindow(window_, SW_HIDE);
    input.DoModal();
    if (input.result() != kCloudDialogDone) {
        ::ShowWindow(window_, SW_SHOW);
        return;
    }
    std::memset(code_, 0, sizeof code_);
    std::memcpy(code_, input.code(), std::min<std::size_t>(std::strlen(input.code()), sizeof code_ - 1));
    Accept();
}

HBRUSH CCloudNAtionCodeList::OnCtlColor(HDC dc, HWND control, int kind) {
    if (HBRUSH brush = SkinColour(dc, control, kind, kCloudWhite, kListButtons, {})) return brush;
    return CCloudNationCodeDialog::OnCtlColor(dc, control, kind);
}

// ---- a typed code ------------------------------------------------------

CCloudNationCodeInPut::CCloudNationCodeInPut(HWND parent)
    : CCloudNationCodeDialog(IDD_CA_NATION_INPUT, parent) {}

int CCloudNationCodeInPut::CheckDigits(const char* text) {
    if (!text || !*text) return 1;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return 2;
    return 0;
}

INT_PTR CCloudNationCodeInPut::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    SetPicture(IDC_CA_NC_PIC_TITLE, IDB_CA_NATION_TITLE);
    SetPicture(IDC_CA_NC_PIC_NOTE, IDB_CA_NATION_NOTE);
    edit_ = item(IDC_CA_NC_EDIT);
    ::SendMessageA(edit_, EM_LIMITTEXT, kTypedCodeLimit, 0);
    SetFont(IDC_CA_NC_EDIT, MakeFont(16, FW_BOLD, 7));
    return 1;
}

void CCloudNationCodeInPut::OnOK() {
    GetItemText(edit_, typed_);
    switch (CheckDigits(ui::TextOf(typed_))) {
    case 1:
        AskCloudComment(window_, "국가코드를 입력하여 주십시오.", kCommentIconInfo, false);
        return;
    case 2:
        AskCloudComment(window_, "국가코드를 알맞은 형식으로\n입력하여 주십시오.", kCommentIconInfo, false);
        return;
    default:
        break;
    }
    std::memset(code_, 0, sizeof code_);
    code_[0] = '+';
    std::memcpy(code_ + 1, ui::TextOf(typed_),
                std::min<std::size_t>(std::strlen(ui::TextOf(typed_)), sizeof code_ - 2));
    Accept();
}

INT_PTR CCloudNationCodeInPut::OnCommand(int controlId, HWND, int) {
    switch (controlId) {
    case IDC_CA_NC_INPUT_OK:
        OnOK();
        return 1;
    case IDC_CA_NC_INPUT_CANCEL:
        OnCancel();
        return 1;
    default:
        return 0;
    }
}

HBRUSH CCloudNationCodeInPut::OnCtlColor(HDC dc, HWND control, int kind) {
    if (HBRUSH brush = SkinColour(dc, control, kind, kCloudBackground, kInputButtons, kInputTexts))
        return brush;
    return CCloudNationCodeDialog::OnCtlColor(dc, control, kind);
}

} // namespace tarvo::cloud
