// The certificate password dialog of the operations that need a set's
// current password, a new one, or both. The caller picks the parts with the
// setters; a new password must satisfy the new-password rule.
#pragma once

#include "ui/framework/caps_lock_warning.h"
#include "ui/framework/dialog_set.h"
#include "ui/framework/text_pair.h"
#include "ui/keysafer/keysafer_kit.h"

namespace tarvo {

class CCertSignPasswdDlg : public CDialogSet {
public:
    static constexpr int kMaxLength = 30;
    static constexpr int kMinCurrent = 8;

    explicit CCertSignPasswdDlg(HWND parent);
    ~CCertSignPasswdDlg() override;

    CCertSignPasswdDlg& SetAskCurrentPassword(bool ask) {
        currentNotAsked_ = !ask;
        return *this;
    }
    CCertSignPasswdDlg& SetChangePassword(bool change) {
        noChange_ = !change;
        return *this;
    }
    CCertSignPasswdDlg& SetChangeAllowed(bool allow) {
        changeNotAllowed_ = !allow;
        return *this;
    }

    // 0 when either text is null or empty or the new text passes the rule;
    // otherwise the rule's message is shown (owned by owner) and 1 returned.
    static int ShowPasswordRuleError(const char* current, const char* newText, HWND owner = nullptr);

    // After DoModal gave 1; the caller copies and wipes them.
    CAnsiString currentPassword;
    CAnsiString confirmation;
    CAnsiString newPassword;

    void OnTimer(UINT_PTR id) override;
    void OnDestroy() override;
    void OnOK() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    void ToggleChangePassword();
    void UpdateCapsLockWarning(bool hide);
    int activeKit() const { return kit_.activeKit(); }

private:
    void SetTexts();
    void ResetAfterRefusal();
    // The first failed check's message, or null when the entry passes.
    const TextPair* FirstFailedCheck(int& ruleResult);

    HWND currentEdit_ = nullptr;
    HWND newEdit_ = nullptr;
    HWND confirmEdit_ = nullptr;
    HWND changeBox_ = nullptr;
    AlphanumericInput inputContext_;
    bool changeNotAllowed_ = true;
    bool currentNotAsked_ = false;
    bool noChange_ = true;
    KeySaferKit kit_;
    HBRUSH ruleBrush_ = nullptr;
};

// The message of a non-zero result of the new-password rule.
const TextPair& PasswordRuleMessage(int result);

} // namespace tarvo
