// The steps a cloud user takes in the library's windows, as the cloud
// scenarios drive them: the next window, the keypad wherever its shuffle put
// the digits, the message boxes and the client's sign-up.
#pragma once

#include <windows.h>

#include <string>

#include "cloud/pin/keypad_pin.h"
#include "resources/cloud_account_ids.h"
#include "resources/cloud_dialogs_ids.h"
#include "resources/cloud_pin_ids.h"
#include "tests/support/dialog_driver.h"

namespace tarvo::test {

// The next window the user meets, which must carry the control.
inline HWND Next(DialogDriver& d, int controlId) {
    HWND w = d.WaitForDialog("");
    if (!::GetDlgItem(w, controlId))
        d.Fail("expected a window with control " + std::to_string(controlId) + ", got " +
               DialogDriver::Describe(w));
    return w;
}

inline int KeyOf(char digit) {
    for (int i = 0; i < 10; ++i)
        if (cloud::CApiKeyPadPin::ButtonDigit(i) == digit)
            return i < 9 ? IDC_KEYPAD_KEY1 + i : IDC_KEYPAD_KEY0;
    return 0;
}

// The keypad places its digits after its first paint, which a loaded
// machine can put off for a while.
inline void WaitForKeypadDigits(DialogDriver& d) {
    auto placed = [] {
        for (int i = 0; i < 10; ++i)
            if (cloud::CApiKeyPadPin::ButtonDigit(i) == 0) return false;
        return true;
    };
    for (int i = 0; i < 500 && !placed(); ++i) ::Sleep(20);
    if (!placed()) d.Fail("the keypad never placed its digits");
}

// Presses the digits on a keypad, wherever the shuffle put them.
inline void PressKeys(DialogDriver& d, HWND keypad, const char* digits) {
    for (const char* p = digits; *p; ++p) {
        const int key = KeyOf(*p);
        if (!key) d.Fail(std::string("no key shows the digit ") + *p);
        d.Click(keypad, key);
    }
}

// The next keypad the user meets, and the digits pressed on it.
inline HWND OnKeypad(DialogDriver& d, const char* digits) {
    HWND keypad = Next(d, IDC_KEYPAD_KEY0);
    WaitForKeypadDigits(d);
    PressKeys(d, keypad, digits);
    return keypad;
}

inline void Notice(DialogDriver& d, const char* part) {
    HWND box = Next(d, IDC_CLOUD_COMMENT_OK);
    const std::string text = DialogDriver::Text(box, IDC_CLOUD_COMMENT_TEXT);
    if (text.find(part) == std::string::npos) d.Fail("notice \"" + text + "\", expected \"" + part + "\"");
    d.Click(box, IDC_CLOUD_COMMENT_OK);
}

inline void Question(DialogDriver& d, const char* part, bool yes) {
    HWND box = Next(d, IDC_CLOUD_COMMENT2_OK);
    const std::string text = DialogDriver::Text(box, IDC_CLOUD_COMMENT2_TEXT);
    if (text.find(part) == std::string::npos) d.Fail("question \"" + text + "\", expected \"" + part + "\"");
    d.Click(box, yes ? IDC_CLOUD_COMMENT2_OK : IDC_CLOUD_COMMENT2_CANCEL);
}

// The client's sign-up: terms agreed, the user's data, the SMS proof that
// the client reports after a few polls.
inline void SignUp(DialogDriver& d, const char* name = "홍길동", const char* mobile = "01012345678",
                   const char* birthDate = "19800101") {
    HWND terms = d.WaitForDialog("클라우드 이용약관");
    for (int box : {IDC_CA_TERMS_AGREE1, IDC_CA_TERMS_AGREE2, IDC_CA_TERMS_AGREE3})
        ::SendDlgItemMessageA(terms, box, BM_SETCHECK, BST_CHECKED, 0);
    d.Click(terms, IDC_CA_TERMS_OK);
    d.WaitGone(terms);
    HWND data = Next(d, IDC_CA_UI_NAME);
    ::SetDlgItemTextA(data, IDC_CA_UI_NAME, name);
    ::SetDlgItemTextA(data, IDC_CA_UI_MOBILE, mobile);
    ::SetDlgItemTextA(data, IDC_CA_UI_BIRTH, birthDate);
    d.Click(data, IDC_CA_UI_OK);
    d.WaitGone(data);
    HWND sms = Next(d, IDC_CA_MO_DIGIT1);
    d.WaitGone(sms, 15000);
}

} // namespace tarvo::test
