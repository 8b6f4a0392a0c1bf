#include "cloud/selection/cert_info_view.h"

#include "cloud/client/cloud_text.h"
#include "cloud/dialogs/cloud_comment.h"
#include "cloud/operations/cloud_session.h"
#include "cloud/pin/pin_rule.h"
#include "foundation/ansi_string.h"
#include "foundation/environment.h"
#include "foundation/secret.h"
#include "resources/cloud_selection_ids.h"

#include <cstring>
#include <string>

namespace tarvo::cloud {

namespace {

constexpr int kHeaderFontHeight = 12;
constexpr int kHolderFontHeight = 14;

} // namespace

CCertInfoView::CCertInfoView(HWND parent) : CDialogSet(IDD_CLOUD_CERT_INFO, parent) {}

void CCertInfoView::SetCloudUserName(const char* name) {
    nameCut_ = CutCloudUserName(name ? name : "", userName_.data(), userName_.size()) ? 1 : 0;
}

void CCertInfoView::SetCertInfo(const CertificateInfo* info) {
    info_ = info;
}

INT_PTR CCertInfoView::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    headerFont_ = KeepGdiObject(MakeCloudFont(kHeaderFontHeight, FW_BOLD));
    holderFont_ = KeepGdiObject(MakeCloudFont(kHolderFontHeight, FW_BOLD));
    std::string header = userName_.data();
    if (nameCut_) header += "···";
    header += "님의 클라우드 서비스입니다.";
    ::SendMessageA(item(IDC_CLOUD_INFO_HEADER), WM_SETFONT, reinterpret_cast<WPARAM>(headerFont_), TRUE);
    ::SetDlgItemTextA(window_, IDC_CLOUD_INFO_HEADER, header.c_str());
    if (info_) {
        CAnsiString holder = TextBetween(info_->subjectDn, "cn=", ",ou=");
        holder.Append(" 인증서");
        CopyCut(holder_.data(), holder_.size(), holder);
        CopyCut(validity_.data(), 11, info_->validTo);
        CopyCut(organisation_.data(), organisation_.size(), TextBetween(info_->issuerDn, "o=", ",c="));
    }
    ::SendMessageA(item(IDC_CLOUD_INFO_HOLDER), WM_SETFONT, reinterpret_cast<WPARAM>(holderFont_), TRUE);
    ::SendMessageA(item(IDC_CLOUD_INFO_VALIDITY), WM_SETFONT, reinterpret_cast<WPARAM>(headerFont_), TRUE);
    ::SendMessageA(item(IDC_CLOUD_INFO_ISSUER), WM_SETFONT, reinterpret_cast<WPARAM>(headerFont_), TRUE);
    ::SetDlgItemTextA(window_, IDC_CLOUD_INFO_HOLDER, holder_.data());
    ::SetDlgItemTextA(window_, IDC_CLOUD_INFO_VALIDITY, validity_.data());
    ::SetDlgItemTextA(window_, IDC_CLOUD_INFO_ISSUER, organisation_.data());
    return TRUE;
}

void CCertInfoView::OnOK() {
    result_ = 0;
    CDialogSet::OnOK();
}

void CCertInfoView::OnCancel() {
    result_ = -1;
    CDialogSet::OnCancel();
}

INT_PTR CCertInfoView::OnCommand(int controlId, HWND, int) {
    switch (controlId) {
    case IDC_CLOUD_INFO_OK:
    case IDOK:
        OnOK();
        return 1;
    case IDC_CLOUD_INFO_CANCEL:
    case IDC_CLOUD_INFO_CLOSE:
    case IDCANCEL:
        OnCancel();
        return 1;
    case IDC_CLOUD_INFO_SWITCH_USER:
        switchUser_ = 1;
        OnCancel();
        return 1;
    default:
        return 0;
    }
}

void CCertInfoView::OnLButtonDown(UINT keyFlags, int x, int y) {
    DragDialogOnLButtonDown(*this, keyFlags, x, y);
}

HBRUSH CCertInfoView::OnCtlColor(HDC dc, HWND control, int kind) {
    if (!white_) white_ = KeepGdiObject(MakeCloudBrush(RGB(255, 255, 255)));
    if (!grey_) grey_ = KeepGdiObject(MakeCloudBrush(kCloudBackground));
    const int id = control ? ::GetDlgCtrlID(control) : 0;
    if (kind == kCtlColorDialog) {
        if (!background_) {
            const GdiHandle<HBITMAP> pattern{
                ::LoadBitmapA(ui::DialogModule(), MAKEINTRESOURCEA(IDB_CLOUD_INFO_BACKGROUND))};
            if (pattern) background_ = KeepGdiObject(::CreatePatternBrush(pattern.get()));
        }
        ::SetBkColor(dc, kCloudBackground);
        return background_ ? background_ : grey_;
    }
    if (kind == kCtlColorStatic) {
        if (id >= IDC_CLOUD_INFO_HOLDER && id <= IDC_CLOUD_INFO_ISSUER) {
            ::SetBkColor(dc, RGB(255, 255, 255));
            return white_;
        }
        if (id == IDC_CLOUD_INFO_HEADER) ::SetTextColor(dc, kCloudTextAmber);
        ::SetBkMode(dc, TRANSPARENT);
        ::SetBkColor(dc, kCloudBackground);
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    if (kind == kCtlColorButton) {
        static constexpr ButtonLook kButtons[] = {
            {IDC_CLOUD_INFO_OK, IDB_CLOUD_OK_WIDE, 257, 48, RGB(255, 255, 255)},
            {IDC_CLOUD_INFO_CANCEL, IDB_CLOUD_CANCEL, 128, 48, RGB(255, 255, 255)},
            {IDC_CLOUD_INFO_SWITCH_USER, IDB_CLOUD_SWITCH_USER, 101, 33, kCloudBackground},
            {IDC_CLOUD_INFO_CLOSE, IDB_CLOUD_CLOSE, 42, 42, kCloudBackground},
        };
        const COLORREF back = PaintButtonLook(kButtons, std::size(kButtons), dc, control);
        if (back != CLR_INVALID) return back == kCloudBackground ? grey_ : white_;
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

} // namespace tarvo::cloud
