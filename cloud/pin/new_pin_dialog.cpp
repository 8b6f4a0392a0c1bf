#include "cloud/pin/new_pin_dialog.h"

#include "cloud/dialogs/cloud_comment.h"
#include "cloud/pin/pin_look.h"
#include "cloud/pin/pin_rule.h"
#include "cloud/pin/pin_texts.h"
#include "ui/framework/ui_environment.h"
#include "foundation/secret.h"
#include "resources/cloud_pin_ids.h"

#include <cstring>

namespace tarvo::cloud {

namespace {

constexpr int kBulletCount = 12;
constexpr int kEntryLength = 2 * kCloudPinLength;
constexpr int kBulletFont = 21;
constexpr std::uint32_t kChangeMode = 4;
constexpr char kEnterPinText[] = "간편비밀번호를 입력하여 주십시오.";
constexpr char kRepeatDiffersText[] = "입력된 간편비밀번호가 다릅니다.\n같은 간편비밀번호를 입력해주세요.";

constexpr PinButtonLook kButtons[] = {
    {IDC_NEWPIN_CLOSE, IDB_PIN_CLOSE, 42, 42, kPinGrey},
    {IDC_NEWPIN_CANCEL, IDB_PIN_CANCEL, 128, 48, kPinWhite},
    {IDC_NEWPIN_OK, IDB_PIN_WIDE_OK, 257, 48, kPinWhite},
};

void ShowPinBox(HWND owner, const char* text) {
    CCloudComment box(owner);
    box.SetMessage(text, kCommentIconInfo);
    box.DoModal();
}

} // namespace

CCertSignPindDlg::CCertSignPindDlg(HWND parent)
    : CDialogSet(kNewPinTemplate, parent), entry_(*this, IDC_NEWPIN_EDIT, IDC_NEWPIN_OK) {}

CCertSignPindDlg::~CCertSignPindDlg() {
    Pin.SecureEmpty();
}

INT_PTR CCertSignPindDlg::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    entry_.Attach(window);
    CDialogSet::OnInitDialog(window, wParam, lParam);
    HFONT font = KeepGdiObject(::CreateFontA(-kBulletFont, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE,
                                             HANGUL_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                             DEFAULT_QUALITY, DEFAULT_PITCH, "돋움"));
    int bullets[kBulletCount];
    for (int i = 0; i < kBulletCount; ++i)
        bullets[i] =
            i < kCloudPinLength ? IDC_NEWPIN_BULLET1 + i : IDC_NEWPIN_REPEAT_BULLET1 + i - kCloudPinLength;
    entry_.Start(bullets, kBulletCount, font);
    return 0;
}

INT_PTR CCertSignPindDlg::OnCommand(int controlId, HWND, int notifyCode) {
    switch (controlId) {
    case IDC_NEWPIN_EDIT:
        if (notifyCode != EN_CHANGE) return 0;
        UpdatePinBullets();
        return 1;
    case IDC_NEWPIN_OK:
        OnOK();
        return 1;
    case IDC_NEWPIN_CANCEL:
    case IDC_NEWPIN_CLOSE:
        OnCancel();
        return 1;
    default:
        return 0;
    }
}

void CCertSignPindDlg::UpdatePinBullets() {
    if (entry_.OnChange()) OnOK();
}

void CCertSignPindDlg::OnOK() {
    if (!CanClose()) return;
    Pin.Assign("");
    if (!entry_.exists()) return;
    CAnsiString text;
    entry_.Read(text);
    char twelve[kEntryLength + 1] = {};
    ScopedWipe wipeTwelve(twelve);
    const char* refusal = nullptr;
    if (text.GetLength() < kEntryLength) {
        refusal = kEnterPinText;
    } else {
        std::memcpy(twelve, text.GetBuffer(), kEntryLength);
        if (!IsSixDigitPin(twelve) || !IsSixDigitPin(twelve + kCloudPinLength)) {
            refusal = kPinDigitsOnlyText;
        } else {
            const int rule = CheckSimplePasswordRule(twelve, 1);
            if (rule == kPinRuleMismatch)
                refusal = kRepeatDiffersText;
            else if (rule != kPinRuleAccepted)
                refusal = kPinRuleText;
        }
    }
    text.SecureEmpty();
    if (refusal) {
        ShowPinBox(window_, refusal);
        ResetEntry();
        return;
    }
    twelve[kCloudPinLength] = '\0';
    Pin.Assign(twelve);
    CDialogSet::OnOK();
}

void CCertSignPindDlg::ResetEntry() {
    entry_.Reset();
}

void CCertSignPindDlg::OnCancel() {
    if (NoCancel == 1) return;
    entry_.Empty();
    Pin.SecureEmpty();
    CDialogSet::OnCancel();
}

void CCertSignPindDlg::OnLButtonDown(UINT, int x, int y) {
    entry_.Press(x, y);
}

void CCertSignPindDlg::OnDestroy() {
    entry_.Release();
    CDialogSet::OnDestroy();
}

HBRUSH CCertSignPindDlg::OnCtlColor(HDC dc, HWND control, int kind) {
    if (kind == kCtlColorDialog) {
        ::SetBkColor(dc, kPinGrey);
        return brushes_.Background(ui::DialogModule(), PinMode == kChangeMode ? IDB_NEWPIN_CHANGE_BACKGROUND
                                                                              : IDB_NEWPIN_BACKGROUND);
    }
    if (HBRUSH brush = PaintPinButton(kButtons, dc, control, brushes_)) return brush;
    if (entry_.IsBullet(control)) {
        return TransparentText(dc, kPinBulletBlue);
    }
    if (kind == kCtlColorStatic) {
        // Labels stand on the dialog's picture.
        return TransparentText(dc);
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

} // namespace tarvo::cloud
