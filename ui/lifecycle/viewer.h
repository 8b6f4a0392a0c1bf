// The certificate viewer: a sheet with one page per certificate of a set
// (signing, key management, issuing CA, root CA), each listing the
// certificate's attributes, with the validation sheet, the issuer's practice
// statement and the root fingerprint one button away.
#pragma once

#include "outside/TarvoCM.h"
#include "ui/framework/property_sheet.h"
#include "ui/lifecycle/validation.h"

#include <cstdint>

namespace tarvo {

class CStatusBar;

class CCertViewDetail : public CPropertyPageSet {
public:
    // The validation page may install a missing root when the viewer runs
    // under a progress holder (rootCheckAllowed).
    CCertViewDetail(CStatusBar* holder, UINT titleStringId, bool rootCheckAllowed);
    ~CCertViewDetail() override;

    // Ignored when der or length is 0; at most 2,048 bytes are kept.
    void SetCertificate(const std::uint8_t* der, std::uint32_t length, std::uint8_t km, std::uint32_t savedTo,
                        const char* positionText);

    void OnNotify(int controlId, NMHDR* header, LRESULT& result) override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

    void FillAttributeList();
    void ShowItemDetail(int row, int column);
    void OnVerification();
    void OnMoreInfo();
    void OnConfirmRoot();

    const CAnsiString& cpsAddress() const { return cpsAddress_; }
    const CAnsiString& detailText() const { return detailText_; }

private:
    void ReleasePolicies();

    ImageListHandle images_;
    HWND detailEdit_ = nullptr;
    HWND list_ = nullptr;
    CAnsiString detailText_;
    std::uint32_t certificateLength_ = 0;
    std::uint8_t certificate_[kMaxViewedCertificate] = {};
    CertificateInfo info_{};
    std::uint8_t km_ = 0;
    std::uint32_t savedTo_ = 0;
    CAnsiString positionText_;
    CAnsiString cpsAddress_;
    PolicyQualifierNode policies_{};
    CStatusBar* holder_ = nullptr;
    bool rootCheckAllowed_ = false;
};

// The issuer's notice of a certificate policy.
class CPolicyInfoView : public CDialogSet {
public:
    explicit CPolicyInfoView(HWND parent);
    ~CPolicyInfoView() override = default;
    CAnsiString text;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
};

// Shows a set; a null context does nothing. The holder shows the progress
// window while the CA's certificates are fetched, and its presence lets the
// validation page install a missing root.
void ViewCertificate(CStatusBar* holder, const SD_API_CONTEXT_NEW* context, HWND parent);

// Where a set lies, as the viewer's "Saved To" row names it.
CAnsiString ViewerPositionText(const SD_API_CONTEXT_NEW& context);

} // namespace tarvo
