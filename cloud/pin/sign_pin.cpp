#include "cloud/pin/sign_pin.h"

#include "cloud/dialogs/cloud_comment.h"
#include "cloud/pin/pin_look.h"
#include "cloud/pin/pin_rule.h"
#include "cloud/pin/pin_texts.h"
#include "ui/framework/ui_environment.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "resources/cloud_pin_ids.h"

namespace tarvo::cloud {

namespace {

constexpr int kBulletCount = 6;
constexpr int kBulletFont = 21;
constexpr char kUnlockedTypedText[] =
    "인증서 잠금해제 성공 하였습니다.\n간편비밀번호를\n다시 입력하여 주십시오.";

constexpr PinButtonLook kButtons[] = {
    {IDC_SIGNPIN_CLOSE, IDB_PIN_CLOSE, 42, 42, kPinGrey},
    {IDC_SIGNPIN_SWITCH_USER, IDB_PIN_SWITCH_USER, 101, 33, kPinGrey},
    {IDC_SIGNPIN_CANCEL, IDB_PIN_CANCEL, 128, 48, kPinWhite},
    {IDC_SIGNPIN_OK, IDB_PIN_WIDE_OK, 257, 48, kPinWhite},
};

} // namespace

CApiSignPin::CApiSignPin(HWND parent)
    : TypedPinDialog({IDC_SIGNPIN_EDIT, IDC_SIGNPIN_OK, IDC_SIGNPIN_CANCEL, IDC_SIGNPIN_CLOSE},
                     kSignPinTemplate, parent, "ApiSignPin") {}

const char* CApiSignPin::UnlockedText() const {
    return kUnlockedTypedText;
}

INT_PTR CApiSignPin::OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) {
    entry_.Attach(window);
    CDialogSet::OnInitDialog(window, wParam, lParam);
    int bullets[kBulletCount];
    for (int i = 0; i < kBulletCount; ++i) bullets[i] = IDC_SIGNPIN_BULLET1 + i;
    entry_.Start(bullets, kBulletCount, PinFont(kBulletFont));
    SetPicture(IDC_SIGNPIN_RENEWAL_HINT, IDB_PIN_RENEWAL_HINT);
    PlaceLabels({IDC_SIGNPIN_HOLDER, IDC_SIGNPIN_VALIDITY, IDC_SIGNPIN_ISSUER, IDC_SIGNPIN_USER_LINE,
                 IDC_SIGNPIN_RENEWAL_HINT});
    ::EnableWindow(item(IDC_SIGNPIN_SWITCH_USER), FALSE);
    ::ShowWindow(item(IDC_SIGNPIN_SWITCH_USER), SW_HIDE);
    return 0;
}

void CApiSignPin::OnOK() {
    if (!CanClose()) return;
    Pin.Assign("");
    if (!entry_.exists()) return;
    SecretBuffer<TypedPinEntry::kMaxBullets + 1> six;
    const char* refusal = !entry_.ReadFirst(kCloudPinLength, six) ? kPinSixDigitsText
                          : !IsSixDigitPin(six.data())            ? kPinDigitsOnlyText
                                                                  : nullptr;
    if (refusal) {
        ShowBox(refusal);
        ResetEntry();
        return;
    }
    Pin.Assign(six.data());
    SubmitPin();
}

void CApiSignPin::OnCancel() {
    // The typed entry always lets the user leave.
    NoCancel = 0;
    CloudPinDialog::OnCancel();
}

HBRUSH CApiSignPin::OnCtlColor(HDC dc, HWND control, int kind) {
    if (HBRUSH brush = PaintTypedPin(dc, control, kind, brushes_, IDB_SIGNPIN_BACKGROUND, kButtons))
        return brush;
    if (HBRUSH brush = LabelColours(dc, control)) return brush;
    if (kind == kCtlColorStatic) {
        // Labels stand on the dialog's picture.
        return TransparentText(dc);
    }
    return CDialogSet::OnCtlColor(dc, control, kind);
}

} // namespace tarvo::cloud
