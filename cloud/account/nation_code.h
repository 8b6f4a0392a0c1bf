// The country calling code of a phone registered abroad: chosen from the
// client's list, or typed.
#pragma once

#include "cloud/account/account_dialog.h"
#include "foundation/ansi_string.h"
#include "outside/ZizodIDOZ.h"

#include <commctrl.h>

namespace tarvo::cloud {

inline constexpr int kNationCodeSize = 21;

// What the two ways to give the code share: the code and how the dialog ended.
class CCloudNationCodeDialog : public CCloudAccountDialog {
public:
    using CCloudAccountDialog::CCloudAccountDialog;
    void OnCancel() override;

    int result() const { return result_; }
    // The chosen code, as the client wrote it ("+82") or as typed.
    const char* code() const { return code_; }

protected:
    // Ends the dialog with the code now in code_.
    void Accept();

    char code_[kNationCodeSize] = {};

private:
    int result_ = -1;
};

// Template 2428: the list of countries.
class CCloudNAtionCodeList : public CCloudNationCodeDialog {
public:
    explicit CCloudNAtionCodeList(HWND parent);
    ~CCloudNAtionCodeList() override;
    void OnNotify(int controlId, NMHDR* header, LRESULT& result) override;
    void OnOK() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    static void SetClient(ICCWClient* c) { client = c; }
    static ICCWClient* client;

private:
    void TypeCode();
    HWND list_ = nullptr;
    ImageListHandle images_;
    EntityList* countries_ = nullptr;
    int selected_ = -1;
};

// Template 2425: a code typed by the user.
class CCloudNationCodeInPut : public CCloudNationCodeDialog {
public:
    explicit CCloudNationCodeInPut(HWND parent);
    void OnOK() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    // 1 empty, 2 a non-digit, 0 fine.
    static int CheckDigits(const char* text);

private:
    HWND edit_ = nullptr;
    CAnsiString typed_;
};

} // namespace tarvo::cloud
