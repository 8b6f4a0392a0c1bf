// The user data the client needs to sign a user up or in: name, mobile
// number and birth date, with a phone registered abroad as an alternative
// (the country calling code chosen from a list or typed).
#pragma once

#include "cloud/account/account_dialog.h"
#include "foundation/ansi_string.h"
#include "outside/ZizodIDOZ.h"

#include <cstdint>

namespace tarvo::cloud {

// Results besides 0 (a request was made) and -1 (cancelled).
inline constexpr int kUserInfoBackToDomestic = -2;

enum DigitCheck : int { kDigitsOk = 0, kDigitsEmpty = 1, kDigitsBad = 2 };
enum DigitMode : int { kDigitsAnyLength = 1, kDigitsBirthDate = 2 };

// The field that stops a request, checked in the order the user reads them.
enum class UserInfoFault {
    None,
    Name,
    Country,
    Mobile,
    BirthDate,
    MobileFormat,
    BirthDateFormat,
};
struct UserInfoFields {
    const char* name;
    const char* country; // null for a domestic phone
    const char* mobile;
    const char* birthDate;
    const char* mobileHintMark; // what marks the mobile edit's hint
};
UserInfoFault CheckUserInfo(const UserInfoFields& fields);
// The message for a fault ("" for None).
const char* UserInfoFaultText(UserInfoFault fault);

class CCloudUserInfoBase : public CCloudAccountDialog {
public:
    void OnCancel() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, int kind) override;

    int result() const { return result_; }

    // Where the fields and buttons sit in one template.
    struct Controls {
        int name, country, mobile, birthDate, autoConnect, autoLabel, autoNote;
        int ok, cancel, close;
        const char* mobileHint;
        const char* mobileHintMark;
    };

protected:
    CCloudUserInfoBase(WORD templateId, HWND parent, const Controls& controls);

    void InitFields(int nameLimit, int mobileLimit, int birthLimit, bool fontOnCountry);
    // Reads, checks and sends the fields; true when the dialog may end.
    bool SendRequest(ICCWClient* client, bool ars);
    void WipeTexts();
    void ToggleAutoConnect();
    void RestoreHints(HWND focused);
    virtual HBRUSH Colours(HDC dc, HWND control, int kind) = 0;

    const Controls& c_;
    int result_ = -1;
    std::uint32_t autoConnect_ = 0;
    CAnsiString name_;
    CAnsiString country_;
    CAnsiString mobile_;
    CAnsiString birthDate_;
};

// The domestic phone (template 2307).
class CCloudUserInfoInput : public CCloudUserInfoBase {
public:
    explicit CCloudUserInfoInput(HWND parent);
    void OnOK() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

    // 1 empty, 2 a character other than '0'..'9' or (mode 2) not 8 long, 0 fine.
    static int CheckDigitField(const char* text, int mode);

    static ICCWClient* client;

protected:
    HBRUSH Colours(HDC dc, HWND control, int kind) override;

private:
    void RunAbroad();
    std::uint32_t ars_ = 0;
};

// A phone registered abroad (template 2414).
class CCloudUserInfoInputARS : public CCloudUserInfoBase {
public:
    explicit CCloudUserInfoInputARS(HWND parent);
    void OnOK() override;
    INT_PTR OnCommand(int controlId, HWND control, int notifyCode) override;
    INT_PTR OnInitDialog(HWND window, WPARAM wParam, LPARAM lParam) override;

    static void SetClient(ICCWClient* c) { client = c; }
    static ICCWClient* client;

protected:
    HBRUSH Colours(HDC dc, HWND control, int kind) override;

private:
    void ChooseCountry();
};

} // namespace tarvo::cloud
