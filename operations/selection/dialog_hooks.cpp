#include "operations/selection/dialog_hooks.h"

#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "media/texts.h"
#include "media/upcalls.h"
#include "operations/keys/keys.h"
#include "resources/lifecycle_ids.h"
#include "ui/lifecycle/password_change.h"
#include "ui/lifecycle/rules.h"
#include "ui/lifecycle/save_storage.h"
#include "ui/lifecycle/storage_media.h"

#include <cstring>

namespace tarvo {

namespace {

constexpr std::size_t kEnteredPinMax = 32;
constexpr std::size_t kDriverMax = 512;

// The text a value holds, plain or length-prefixed, zero-terminated.
struct ValueText {
    explicit ValueText(const PasswordValue* value) {
        if (!value) return;
        const PasswordValueText held = TextOfPasswordValue(*value);
        std::memcpy(text.data(), held.text, held.length);
    }
    SecretBuffer<sizeof(PasswordValue::bytes) + 1> text;
};

// The encrypted forms carry no text the rule could read; the length-prefixed
// form does, and is judged by it.
bool IsEncryptedForm(const PasswordValue* value) {
    return value && CheckPasswordValueRule(*value) == kPasswordNotJudgeable;
}

// The diskette code leaves nothing out that the user sees: diskette drives
// are listed among the removable drives.
struct LeftOutMedium {
    std::uint8_t code;
    CCertSaveStorageDlg& (CCertSaveStorageDlg::*show)(bool);
};
constexpr LeftOutMedium kLeftOutMedia[] = {
    {TV_MEDIUM_SMARTCARD, &CCertSaveStorageDlg::ShowStorageToken},
    {TV_MEDIUM_DISKETTE, &CCertSaveStorageDlg::ShowDiskette},
    {TV_MEDIUM_HARDDISK, &CCertSaveStorageDlg::ShowHardDisk},
    {TV_MEDIUM_PKCS11, &CCertSaveStorageDlg::ShowHsm},
    {TV_MEDIUM_REMOVABLE, &CCertSaveStorageDlg::ShowRemovable},
};

void LeaveOut(CCertSaveStorageDlg& dialog, std::uint8_t code) {
    for (const LeftOutMedium& m : kLeftOutMedia)
        if (m.code == code) (dialog.*m.show)(false);
}

} // namespace

int ShowPasswordRuleError(const PasswordValue* current, const PasswordValue* newValue) {
    if (IsEncryptedForm(newValue)) return 0;
    const ValueText currentText(current);
    const ValueText newText(newValue);
    return CCertSignPasswdDlg::ShowPasswordRuleError(currentText.text.data(), newText.text.data());
}

int GetPassword(int askCurrent, int change, int changeAllowed, PasswordValue* current,
                PasswordValue* newValue) {
    CCertSignPasswdDlg dialog(nullptr);
    dialog.SetAskCurrentPassword(askCurrent != 0)
        .SetChangePassword(change != 0)
        .SetChangeAllowed(changeAllowed != 0);
    const bool accepted = dialog.DoModal() == kDialogAccepted;
    if (accepted) {
        if (current) StorePasswordText(*current, dialog.currentPassword);
        if (newValue) StorePasswordText(*newValue, dialog.newPassword);
    }
    dialog.currentPassword.SecureEmpty();
    dialog.newPassword.SecureEmpty();
    dialog.confirmation.SecureEmpty();
    if (!accepted)
        return ReportFailure(kCompInterface, kErrCancelled,
                             "GetPassword, Cancel (pwd inputbox pressed cancel) "),
               kPromptCancelled;
    return kPromptAccepted;
}

int SelectStorage(const char*, const std::uint8_t* leftOut, int count, std::uint8_t* medium,
                  SD_API_CONTEXT_NEW* context) {
    // A PIN kept from before would belong to whatever medium was chosen then.
    Settings.globalCardPin.SecureEmpty();
    CCertSaveStorageDlg dialog(IDD_SAVE_STORAGE, nullptr, MediaStorageChecks());
    for (int i = 0; leftOut && i < count; ++i) LeaveOut(dialog, leftOut[i]);
    if (dialog.DoModal() != kDialogAccepted)
        return ReportFailure(kCompInterface, kErrCancelled, "SelectStorage, cancel"), -1;
    if (medium) *medium = static_cast<std::uint8_t>(dialog.storageType);
    const char* pin = reinterpret_cast<const char*>(dialog.pin.bytes);
    if (context && dialog.storageType == kStorageHsm) {
        CopyTextField(context->sign.driverModule, sizeof(context->sign.driverModule), dialog.tokenDriver,
                      kDriverMax);
        SecureZero(&context->sign.newPassword, sizeof(context->sign.newPassword));
        CopyPasswordValue(&context->sign.newPassword, &dialog.pin);
    } else if (context && dialog.storageType == kStorageSmartCard) {
        CopyTextField(context->sign.cardPin, sizeof(context->sign.cardPin), pin, kEnteredPinMax);
    } else if (dialog.storageType == kStorageSmartCard) {
        char entered[kEnteredPinMax + 1] = {};
        ScopedWipe wipe(entered);
        CopyTextField(entered, sizeof(entered), pin, kEnteredPinMax);
        Settings.globalCardPin = entered;
    }
    return 0;
}

} // namespace tarvo
