// The country calling code of a phone registered abroad: chosen from the
// client's list, or typed.
#pragma once

#include "cloud/account/account_dialog.h"
#include "foundation/ansi_string.h"
#include "outside/ZizodIDOZ.h"

#include <commctrl.h>

namespace tarvo::cloud {

inline constexpr int kNationCodeSize = 21;

// Template 2428: the list of countries.
class CCloudNAtionCodeList : public CCloudAccountDialog {
public:
    explicit CCloudNAtionCodeList(HWND parent);
    ~CCloudNAtionCodeList() override;
    void OnNotify(int controlId, NMHDR* header, LRESULT& result) override;
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    int result() const { return result_; }
    // The chosen code, as the client wrote it ("+82") or as typed.
    const char* code() const { return code_; }

    static void SetClient(ICCWClient* c) { client = c; }
    static ICCWClient* client;

private:
    void TypeCode();
    char code_[kNationCodeSize] = {};
    int result_ = -1;
    HWND list_ = nullptr;
    ImageListHandle images_;
    EntityList* countries_ = nullptr;
    int selected_ = -1;
};

// Template 2425: a code typed by the user.
class CCloudNationCodeInPut : public CCloudAccountDialog {
public:
    explicit CCloudNationCodeInPut(HWND parent);
    void OnOK() override;
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    // 1 empty, 2 a non-digit, 0 fine.
    static int CheckDigits(const char* text);

    int result() const { return result_; }
    // "+" and the digits.
    const char* code() const { return code_; }

private:
    int result_ = -1;
    char code_[kNationCodeSize] = {};
    HWND edit_ = nullptr;
    CAnsiString typed_;
};

} // namespace tarvo::cloud
