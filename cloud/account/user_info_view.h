// The signed-in cloud user's name and phone, with a button to sign out.
#pragma once

#include "cloud/account/account_dialog.h"
#include "foundation/secret.h"

#include <cstdint>

namespace tarvo::cloud {

// The result after "연결끊기" (sign out).
inline constexpr int kUserViewDisconnect = -2;

class CCloudUserInfoView : public CCloudAccountDialog {
public:
    explicit CCloudUserInfoView(HWND parent);

    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    // Both copied, at most 255 bytes each.
    void SetUserInfo(const char* name, const char* phone);

    // 0, or -2 after the sign-out button.
    int result() const { return result_; }

private:
    int result_ = 0;
    HBITMAP pattern_ = nullptr;
    HBRUSH patternBrush_ = nullptr;
    SecretBuffer<256> name_;
    SecretBuffer<256> phone_;
    std::uint32_t closeIsOk_ = 1;
};

} // namespace tarvo::cloud
