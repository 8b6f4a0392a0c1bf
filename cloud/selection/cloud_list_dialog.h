// The list of the signed-in user's cloud certificates, from which the user
// picks one for the task the caller set: use, renew, delete, change the PIN
// or download. Choosing a row asks the cloud PIN; the fetched certificate
// and keys are handed to the caller.
#pragma once

#include "foundation/ansi_string.h"
#include "foundation/secret.h"
#include "outside/ZizodIDOZ.h"
#include "tarvoif.h"
#include "ui/framework/dialog_set.h"

#include <windows.h>

#include <cstdint>

namespace tarvo::cloud {

enum CloudListMode : std::uint32_t {
    kListUse = 1,
    kListRenew = 2,
    kListDelete = 3,
    kListChangePin = 4,
    kListDownload = 5,
};

// Why the dialog ended other than with OK.
enum CloudListResult : std::int32_t {
    kListSwitchUser = -3,
    kListUpload = -4,
    kListRenewalAsked = -5,
    kListLocked = -6,
};

inline constexpr std::uint32_t kCloudCredentialBytes = 2048;

class CloudPinDialog;

class CCommonCloudCertSetSelect : public CDialogSet {
public:
    explicit CCommonCloudCertSetSelect(HWND parent);

    void SetCertList(EntityList* list);
    void SetUserName(const char* name);
    // Copies the credentials into the caller's 2,048-byte buffers (the KM
    // pair only when there is one), then wipes the dialog's copies.
    void GetSelectedCertData(CertBlob* keyPassword, CertBlob* signCert, CertBlob* signKey, CertBlob* kmCert,
                             CertBlob* kmKey);

    // Set by the caller before DoModal; mode holds the PIN dialog's final
    // mode after OK in the use and renew modes (kListRenew when the user
    // asked there for renewal).
    std::uint32_t mode = kListUse;
    std::uint32_t renewalOffer = 0;
    std::uint32_t lockHandling = 0;
    // Read by the caller after DoModal.
    std::int32_t resultCode = 0;
    char dn[513] = {};

    void OnLButtonDown(UINT keyFlags, int x, int y) override;
    void OnNotify(int controlId, NMHDR* header, LRESULT& result) override;
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    int selectedRow() const { return selectedRow_; }
    int rowCount() const;

private:
    void FillCertList(int count);
    void AddCertRow(int entryIndex, int rowPosition);
    void ApplyListFilters();
    void TakeExportedCert();
    LRESULT DrawSelectedRow(NMLVCUSTOMDRAW* draw);
    void ClearCredentials();
    CAnsiString RowText(int row, int column) const;
    int RowImage(int row) const;
    void SelectAndFocus(int row);
    // The PIN dialog finished with OK in the current mode: 1 the list ends.
    bool FinishAccepted(CloudPinDialog& pin, ICCWEntity*& certificate, const char* subjectDn);
    void EndWithCode(int code);
    // The dialog's two background brushes, made once.
    HBRUSH Brush(COLORREF colour);

    std::uint32_t savedMode_ = 0;
    HWND header_ = nullptr;
    SecretBuffer<256> userName_;
    HWND uploadButton_ = nullptr;
    std::uint32_t nameCut_ = 0;
    ImageListHandle images_;
    int normalImage_ = 0;
    int expiredImage_ = 1;
    int warningImage_ = 2;
    HWND list_ = nullptr;
    EntityList* entries_ = nullptr;
    ICCWCertificate* exported_ = nullptr;
    int selectedRow_ = -1;
    CertBlob keyPassword_{};
    CertBlob signCert_{};
    CertBlob signKey_{};
    CertBlob kmCert_{};
    CertBlob kmKey_{};
    int rowCount_ = 0;
    HFONT listFont_ = nullptr;
    HBRUSH backBrush_ = nullptr;
    HBRUSH whiteBrush_ = nullptr;
    // The data buffers of the five credentials, wiped when they are handed on.
    SecretBuffer<kCloudCredentialBytes, std::uint8_t> credentialStore_[5];
};

// The usage label of a policy OID text ("범용", "증권", ... , "전용").
const char* GetCertUsageName(const char* policyOids);
// Whether a row's whole policy text, followed by ';', occurs in the filter.
bool IsPolicyAllowed(const char* filter, const char* policyOids);

} // namespace tarvo::cloud
