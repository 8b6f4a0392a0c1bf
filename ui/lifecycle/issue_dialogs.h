// The small dialogs of issuing and renewal: the subscriber agreement, the
// reference number and authorisation code of an issue, and the notice that a
// certificate is about to expire.
#pragma once

#include "ui/framework/dialog_set.h"

#include <cstdint>

namespace tarvo {

// The agreement of the current language from the module's "CPS" resources.
struct CpsResource {
    std::uint32_t size = 0;
    char* text = nullptr; // size + 1 bytes, NUL-terminated; the caller frees it with delete[]
};
// 0 with the text; the system's error when the resource is missing, -1 when
// it cannot be loaded or copied.
int LoadCpsResource(CpsResource& out);

// The subscriber agreement that must be accepted before an issue: 1 when the
// user agreed and pressed OK, 2 otherwise.
class CCertCpsConfirm : public CDialogSet {
public:
    explicit CCertCpsConfirm(HWND parent);
    ~CCertCpsConfirm() override = default;

    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;

    // 0 loaded; -1 the text holds only the not-found line.
    int LoadAgreementText();
    const CAnsiString& agreement() const { return agreement_; }

private:
    void OnAgree();
    void OnDisagree();

    CAnsiString agreement_;
    HWND textEdit_ = nullptr;
};

// The reference number and authorisation code the CA gave for an issue.
// After 1 both hold the typed texts, after 2 both are empty.
class CCertRefAuthDlg : public CDialogSet {
public:
    explicit CCertRefAuthDlg(HWND parent);

    CAnsiString referenceNumber;
    CAnsiString authorisationCode;

    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

private:
    HWND numberEdit_ = nullptr, codeEdit_ = nullptr;
};

// The expiry notice. The caller sets the message; after 1, result is 1 when
// the no-more box was ticked. 2: cancelled or the renewal page was opened.
class CCertWarnExpireDlg : public CDialogSet {
public:
    explicit CCertWarnExpireDlg(HWND parent);
    ~CCertWarnExpireDlg() override = default;

    int result = 0;
    CAnsiString message;

    void OnOK() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

    void OpenUpdatePage();

private:
    HWND noMoreBox_ = nullptr;
};

// The renewal page: the host's address, else the management site's page of
// the language.
CAnsiString RenewalPageAddress();

} // namespace tarvo
