// The summary of a certificate of the PC that the cloud selection offers to
// upload when the store holds none that matches: OK uploads it, cancel uses
// it without the store, and the switch-user button signs in as someone else.
#pragma once

#include "foundation/secret.h"
#include "tarvoif.h"
#include "ui/framework/dialog_set.h"

#include <cstdint>

namespace tarvo::cloud {

class CCertInfoView : public CDialogSet {
public:
    explicit CCertInfoView(HWND parent);

    void SetCloudUserName(const char* name);
    void SetCertInfo(const CertificateInfo* info);

    // 0 after OK, -1 after a cancel.
    int result() const { return result_; }
    bool switchUser() const { return switchUser_ != 0; }

    void OnLButtonDown(UINT keyFlags, int x, int y) override;
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

private:
    int result_ = -1;
    std::int32_t switchUser_ = 0;
    HBRUSH background_ = nullptr;
    HBRUSH white_ = nullptr;
    HBRUSH grey_ = nullptr;
    const CertificateInfo* info_ = nullptr;
    SecretBuffer<256> userName_;
    SecretBuffer<256> holder_;
    SecretBuffer<40> validity_;
    SecretBuffer<256> organisation_;
    std::uint32_t nameCut_ = 0;
    HFONT headerFont_ = nullptr;
    HFONT holderFont_ = nullptr;
};

} // namespace tarvo::cloud
