#include "cloud/account/user_info_view.h"

#include "cloud/client/cloud_text.h"
#include "cloud/account/name_cut.h"
#include "foundation/secret.h"
#include "resources/cloud_account_ids.h"

#include <cstring>

namespace tarvo::cloud {

namespace {

constexpr ButtonSkin kButtons[] = {
    {IDC_CA_UV_CLOSE, IDB_CA_CLOSE, 42, 42, kCloudBackground},
    {IDC_CA_UV_DISCONNECT, IDB_CA_DISCONNECT, 128, 48, kCloudBackground},
    {IDC_CA_UV_OK, IDB_CA_OK, 257, 48, kCloudBackground},
};
constexpr TextSkin kTexts[] = {
    {IDC_CA_UV_NAME, kCloudTextAmber, kCloudWhite},
    {IDC_CA_UV_PHONE, kCloudTextAmber, kCloudWhite},
};

void CopyBounded(const char* text, char* out, std::size_t size) {
    std::memset(out, 0, size);
    CopyCut(out, size, text);
}

} // namespace

CCloudUserInfoView::CCloudUserInfoView(HWND parent) : CCloudAccountDialog(IDD_CA_USER_VIEW, parent) {}

void CCloudUserInfoView::SetUserInfo(const char* name, const char* phone) {
    CopyBounded(name, name_.data(), name_.size());
    CopyBounded(phone, phone_.data(), phone_.size());
}

INT_PTR CCloudUserInfoView::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    SetPicture(IDC_CA_UV_PIC_TITLE, IDB_CA_USER_VIEW_TITLE);
    HFONT font = MakeFont(14, FW_BOLD);
    SetFont(IDC_CA_UV_NAME, font);
    SetFont(IDC_CA_UV_PHONE, font);
    char shown[decltype(name_)::size() + sizeof kCutMark] = {};
    CutCloudViewName(name_.data(), shown, sizeof shown);
    ::SetDlgItemTextA(window, IDC_CA_UV_NAME, shown);
    CutCloudViewPhone(phone_.data(), shown, sizeof shown);
    ::SetDlgItemTextA(window, IDC_CA_UV_PHONE, shown);
    SecureZero(shown, sizeof shown);
    return 1;
}

void CCloudUserInfoView::OnOK() {
    result_ = 0;
    ::EndDialog(window_, kDialogAccepted);
}

void CCloudUserInfoView::OnCancel() {
    // Only the sign-out button ends the view with anything but 0.
    result_ = 0;
    CCloudAccountDialog::OnCancel();
}

void CCloudUserInfoView::OnDestroy() {
    if (closeIsOk_ == 1) result_ = 0;
    CCloudAccountDialog::OnDestroy();
}

INT_PTR CCloudUserInfoView::OnCommand(int controlId, HWND, int) {
    switch (controlId) {
    case IDC_CA_UV_OK:
    case IDC_CA_UV_CLOSE:
        OnOK();
        return 1;
    case IDC_CA_UV_DISCONNECT:
        closeIsOk_ = 0;
        result_ = kUserViewDisconnect;
        CCloudAccountDialog::OnCancel();
        return 1;
    default:
        return 0;
    }
}

HBRUSH CCloudUserInfoView::OnCtlColor(HDC dc, HWND control, int kind) {
    if (kind == kCtlColorDialog) {
        if (!pattern_) {
            pattern_ = KeepGdiObject(
                static_cast<HBITMAP>(::LoadImageA(ui::DialogModule(), MAKEINTRESOURCEA(IDB_CA_USER_VIEW_BACK),
                                                  IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR)));
            if (pattern_) patternBrush_ = KeepGdiObject(::CreatePatternBrush(pattern_));
        }
        ::SetBkColor(dc, kCloudBackground);
        if (patternBrush_) return patternBrush_;
    }
    if (HBRUSH brush = SkinColour(dc, control, kind, kCloudBackground, kButtons, kTexts)) return brush;
    return CCloudAccountDialog::OnCtlColor(dc, control, kind);
}

} // namespace tarvo::cloud
