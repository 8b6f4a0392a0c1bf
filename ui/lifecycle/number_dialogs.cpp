#include "ui/lifecycle/number_dialogs.h"

#include "resources/ids.h"
#include "resources/selection_ids.h"
#include "ui/framework/text_pair.h"
#include "ui/framework/transparent_bitmap.h"
#include "ui/lifecycle/rules.h"

#include <string>

namespace tarvo {

namespace {

constexpr int kPartEdits[3] = {IDC_AUTH_PART1, IDC_AUTH_PART2, IDC_AUTH_PART3};
constexpr int kCodeFontPoints = 12;
constexpr int kPointsPerInch = 72;

struct AuthTexts {
    TextPair caption;
    TextPair steps;
    TextPair label;
};

constexpr AuthTexts kDisplayTexts = {
    {"인증서 스마트폰에서 가져오기", "Import Certificate from Mobile"},
    {"1. 스마트폰에서 \"인증서 내보내기\"를 실행해 주십시오. \n\n"
     "2. 아래 승인번호 12자리를 입력해 주십시오.\n\n"
     "3. 스마트폰에서 인증서 내보내기를 눌러 인증서를 PC로 \n    전송하십시오.\n\n"
     "4. PC에서 확인버튼을 누르고 인증서를 저장하십시오.",
     " 1. Run the \"Export Certificate\" in the SmartPhone.\n\n"
     " 2. Please enter under the approval number in the \n    SmartPhone, which is displayed on the PC.\n\n"
     " 3. When on click the down [OK] button of SmartPhone,\n    the certificate is receive from SmartPhone"},
    {"- 승인번호", "- Approval number"}};

constexpr AuthTexts kEntryTexts = {
    {"인증서 스마트폰으로 내보내기", "Export Certificate to Mobile"},
    {"1. 스마트폰에서 \"인증서 가져오기\"를 실행해 주십시오. \n\n"
     "2. 스마트폰에 표시된 승인번호  12자리를 아래에 입력해 주십시오.\n\n"
     "3. \"확인\" 버튼을 누르시면 인증서가 스마트폰으로 전송됩니다. ",
     " 1. Please run the \"Import Certificate\" in SmartPhone.\n\n"
     " 2. Please enter under the approval number,\n    which is displayed on the SmartPhone.\n\n"
     " 3. When on click th down [OK] button of PC,\n    the certificate is sent to the SmartPhone."},
    {"- 스마트폰에 표시된 승인번호", "- SmartPhone approval number"}};

constexpr TextPair kSsnEmpty = {"정확한 정보를 입력하십시오.", "Enter accurate information."};
constexpr TextPair kSsnTitle = {"신원확인정보 입력", "check input"};
constexpr char kSsnCaptionHead[] = "주민등록(사업자)번호 입력 ";

int PartIndex(int editId) {
    for (int i = 0; i < 3; ++i)
        if (kPartEdits[i] == editId) return i;
    return -1;
}

} // namespace

CGetAuthCodeDlg::CGetAuthCodeDlg(HWND parent) : CDialogSet(IDD_AUTH_CODE, parent) {}

CGetAuthCodeDlg::~CGetAuthCodeDlg() {
    for (CAnsiString& part : parts) part.SecureEmpty();
    code.SecureEmpty();
}

INT_PTR CGetAuthCodeDlg::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    CDialogSet::OnInitDialog(window, wParam, lParam);
    SetPicture(IDC_AUTH_PICTURE, IDB_SELECTION_BANNER); // the banner the selection window shows
    HDC screen = ::GetDC(nullptr);
    const int height = -::MulDiv(kCodeFontPoints, ::GetDeviceCaps(screen, LOGPIXELSY), kPointsPerInch);
    ::ReleaseDC(nullptr, screen);
    font_ = KeepGdiObject(
        ::CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, HANGEUL_CHARSET, 0, 0, 0, 0, "굴림"));
    for (int i = 0; i < 3; ++i) {
        edits_[i] = item(kPartEdits[i]);
        if (font_) ::SendMessageA(edits_[i], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        ::SendMessageA(edits_[i], EM_LIMITTEXT, kApprovalPartLength, 0);
    }
    const AuthTexts& texts = displayMode_ ? kDisplayTexts : kEntryTexts;
    SetCaption(Pick(texts.caption), 0);
    SetItemText(window, IDC_AUTH_STEPS, Pick(texts.steps));
    SetItemText(window, IDC_AUTH_LABEL, Pick(texts.label));
    if (ui::IsEnglish()) {
        SetItemText(window, IDOK, "O&k");
        SetItemText(window, IDCANCEL, "&Cancel");
    }
    if (displayMode_) {
        const std::string number = ui::TextOf(code);
        for (int i = 0; i < 3; ++i) {
            const std::string part = number.size() > static_cast<size_t>(i * kApprovalPartLength)
                                         ? number.substr(i * kApprovalPartLength, kApprovalPartLength)
                                         : std::string();
            ::SetWindowTextA(edits_[i], part.c_str());
            ::SendMessageA(edits_[i], EM_SETREADONLY, TRUE, 0);
        }
    } else {
        for (HWND edit : edits_) ::EnableWindow(edit, TRUE);
        ::EnableWindow(item(IDOK), FALSE);
    }
    return 1;
}

INT_PTR CGetAuthCodeDlg::OnCommand(int controlId, HWND, int notifyCode) {
    if (PartIndex(controlId) < 0 || notifyCode != EN_CHANGE) return 0;
    if (!displayMode_) OnCodeChange(controlId);
    return 1;
}

void CGetAuthCodeDlg::OnCodeChange(int editId) {
    ::EnableWindow(item(IDOK), FALSE);
    int lengths[3];
    for (int i = 0; i < 3; ++i) lengths[i] = ::GetWindowTextLengthA(edits_[i]);
    const ApprovalProgress progress = ApprovalNumberProgress(PartIndex(editId), lengths);
    if (progress.okEnabled) ::EnableWindow(item(IDOK), TRUE);
    if (progress.focus == kApprovalFocusOk)
        ::SetFocus(item(IDOK));
    else if (progress.focus >= 0)
        ::SetFocus(edits_[progress.focus]);
}

HBRUSH CGetAuthCodeDlg::OnCtlColor(HDC dc, HWND control, int kind) {
    if (kind == kCtlColorStatic && control == item(IDC_AUTH_DIRECTION)) {
        const GdiHandle<HBITMAP> picture{static_cast<HBITMAP>(::LoadImageA(
            ui::DialogModule(), MAKEINTRESOURCEA(displayMode_ ? IDB_AUTH_FROM_PHONE : IDB_AUTH_TO_PHONE),
            IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR))};
        if (picture) {
            RECT area{};
            ::GetClientRect(control, &area);
            PaintTransparentBitmap(control, picture.get(), area.right, area.bottom);
        }
        // A hollow brush, so that the static does not paint over the picture.
        ::SetBkMode(dc, TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

void CGetAuthCodeDlg::OnOK() {
    if (!CanClose()) return;
    if (displayMode_) {
        ::EndDialog(window_, kDialogAccepted);
        return;
    }
    code.Assign("");
    for (int i = 0; i < 3; ++i) {
        GetItemText(edits_[i], parts[i]);
        code.Append(ui::TextOf(parts[i]));
    }
    if (parts[0].IsEmpty() || parts[1].IsEmpty()) return;
    ::EndDialog(window_, kDialogAccepted);
}

CGetSSNDlg::CGetSSNDlg(HWND parent)
    : CDialogSet(IDD_GET_SSN, parent), kit_(*this, kRegistrationNumberKitProfile) {}

INT_PTR CGetSSNDlg::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    edit_ = ::GetDlgItem(window, IDC_SSN_EDIT);
    kit_.AttachKeySaferKit(window, &edit_, 1);
    CDialogSet::OnInitDialog(window, wParam, lParam);
    if (ui::IsEnglish()) {
        SetItemText(window, IDC_SSN_HINT, "Please, Input your Social Security Number then click 'OK' ");
        SetCaption("SSN Confirm", 0);
        SetItemText(window, IDOK, "&OK");
        SetItemText(window, IDCANCEL, "&Cancel");
    } else {
        const int kit = kit_.activeKit();
        if (kit >= kKit1 && kit <= kKitLast && *KeySaferKitMark(kit))
            ::SetWindowTextA(window, (std::string(kSsnCaptionHead) + KeySaferKitMark(kit) + " ").c_str());
        SetCaption(nullptr, 1);
    }
    ::SetFocus(edit_);
    return 0;
}

void CGetSSNDlg::OnOK() {
    if (!CanClose()) return;
    kit_.ReadKeySaferText(edit_, number_);
    if (number_.IsEmpty()) {
        ::MessageBoxA(window_, Pick(kSsnEmpty), Pick(kSsnTitle), MB_ICONERROR | MB_SYSTEMMODAL);
        if (kit_.activeKit() == kKit7) RegisterProtectedEdit();
        ::SetFocus(edit_);
        return;
    }
    ::EndDialog(window_, kDialogAccepted);
}

void CGetSSNDlg::OnDestroy() {
    kit_.ReleaseKeySaferKit();
    CDialogSet::OnDestroy();
}

} // namespace tarvo
