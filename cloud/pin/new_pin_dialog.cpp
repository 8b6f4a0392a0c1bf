#include "cloud/pin/new_pin_dialog.h"

#include "cloud/dialogs/cloud_comment.h"
#include "cloud/pin/pin_look.h"
#include "cloud/pin/pin_rule.h"
#include "cloud/pin/pin_texts.h"
#include "ui/framework/ui_environment.h"
#include "foundation/secret.h"
#include "resources/cloud_pin_ids.h"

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
    : TypedPinDialog({IDC_NEWPIN_EDIT, IDC_NEWPIN_OK, IDC_NEWPIN_CANCEL, IDC_NEWPIN_CLOSE}, kNewPinTemplate,
                     parent) {}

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

void CCertSignPindDlg::OnOK() {
    if (!CanClose()) return;
    Pin.Assign("");
    if (!entry_.exists()) return;
    SecretBuffer<TypedPinEntry::kMaxBullets + 1> twelve;
    const char* refusal = nullptr;
    if (!entry_.ReadFirst(kEntryLength, twelve)) {
        refusal = kEnterPinText;
    } else if (!IsSixDigitPin(twelve.data()) || !IsSixDigitPin(twelve.data() + kCloudPinLength)) {
        refusal = kPinDigitsOnlyText;
    } else {
        const int rule = CheckSimplePasswordRule(twelve.data(), 1);
        if (rule == kPinRuleMismatch)
            refusal = kRepeatDiffersText;
        else if (rule != kPinRuleAccepted)
            refusal = kPinRuleText;
    }
    if (refusal) {
        ShowPinBox(window_, refusal);
        entry_.Reset();
        return;
    }
    twelve.data()[kCloudPinLength] = '\0';
    Pin.Assign(twelve.data());
    CDialogSet::OnOK();
}

void CCertSignPindDlg::OnCancel() {
    if (NoCancel == 1) return;
    entry_.Empty();
    Pin.SecureEmpty();
    CDialogSet::OnCancel();
}

HBRUSH CCertSignPindDlg::OnCtlColor(HDC dc, HWND control, int kind) {
    const WORD background = PinMode == kChangeMode ? IDB_NEWPIN_CHANGE_BACKGROUND : IDB_NEWPIN_BACKGROUND;
    if (HBRUSH brush = PaintTypedPin(dc, control, kind, brushes_, background, kButtons)) return brush;
    if (kind == kCtlColorStatic) {
        // Labels stand on the dialog's picture.
        return TransparentText(dc);
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

} // namespace tarvo::cloud
