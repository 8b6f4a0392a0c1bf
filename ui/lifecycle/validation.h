// The certificate validation page and the root-certificate confirmation.
#pragma once

#include "outside/TarvoCM.h"
#include "ui/framework/property_sheet.h"

#include <cstdint>

namespace tarvo {

inline constexpr std::uint32_t kMaxViewedCertificate = 2048;

class CCertViewGeneral : public CPropertyPageSet {
public:
    explicit CCertViewGeneral(std::uint32_t rootCheckAllowed);
    ~CCertViewGeneral() override;

    void Reset();
    // Copies the certificate in; at most 2,048 bytes are kept.
    void SetCertificate(const std::uint8_t* der, std::uint32_t length);
    void SetKeyManagementOption(bool km) { kmOption_ = km ? 1 : 0; }

    // A missing CA certificate fetched and its root trusted: 1, else 0.
    int VerifyWithCaCertificates();

    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    const CAnsiString& resultText() const { return resultText_; }

private:
    bool Validate();

    std::uint32_t certificateLength_ = 0;
    std::uint8_t certificate_[kMaxViewedCertificate] = {};
    CertificateInfo info_{};
    CAnsiString resultText_;
    HWND resultEdit_ = nullptr;
    std::uint8_t kmOption_ = 0;
    std::uint32_t rootCheckAllowed_ = 0;
};

inline constexpr std::uint32_t kRootConfirmFingerprint = 4;

class CRootCertConfirm : public CDialogSet {
public:
    explicit CRootCertConfirm(HWND parent);
    ~CRootCertConfirm() override;

    void SetText(const char* text, std::uint32_t mode) {
        text_.Assign(text);
        mode_ = mode;
    }

    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    void OpenHashPage();

private:
    CAnsiString text_;
    std::uint32_t mode_ = 0;
};

} // namespace tarvo
