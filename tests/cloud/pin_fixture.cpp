/*
 * Finds the PIN windows and cloud boxes of the running process by polling, and works their
 * controls through DialogDriver. Both waits try 200 times, 50 ms apart, so about ten seconds; they
 * mark the window found as expected, or fail the driver and give null. AnswerBox also waits until
 * its box has gone, so a script's next step meets the dialog beneath.
 */
#include "tests/cloud/pin_fixture.h"
#include "tests/cloud/scenario_steps.h"

#include "cloud/pin/keypad_pin.h"
#include "resources/cloud_dialogs_ids.h"
#include "resources/cloud_pin_ids.h"

namespace tarvo::test {

using tarvo::cloud::CApiKeyPadPin;

bool Visible(HWND dialog, int id) {
    return ::IsWindowVisible(::GetDlgItem(dialog, id)) != 0;
}

int VisibleBullets(HWND dialog, int first) {
    int n = 0;
    // Relies on the six bullet controls having consecutive ids.
    for (int i = 0; i < 6; ++i) n += Visible(dialog, first + i) ? 1 : 0;
    return n;
}

HWND WaitForCloudBox(DialogDriver& d, const std::string& part) {
    for (int i = 0; i < 200; ++i) {
        for (HWND w : ProcessWindows()) {
            for (int textId : {IDC_CLOUD_COMMENT_TEXT, IDC_CLOUD_COMMENT2_TEXT}) {
                if (::GetDlgItem(w, textId) &&
                    DialogDriver::Text(w, textId).find(part) != std::string::npos) {
                    d.Expect(w);
                    return w;
                }
            }
        }
        ::Sleep(50);
    }
    d.Fail("no cloud box saying \"" + part + "\"");
    return nullptr;
}

void AnswerBox(DialogDriver& d, const std::string& part, bool yes) {
    HWND box = WaitForCloudBox(d, part);
    if (!box) return;
    // The control present tells the one-button box from the yes/no box; yes has no effect on the
    // former.
    if (::GetDlgItem(box, IDC_CLOUD_COMMENT_OK))
        d.Click(box, IDC_CLOUD_COMMENT_OK);
    else
        d.Click(box, yes ? IDC_CLOUD_COMMENT2_OK : IDC_CLOUD_COMMENT2_CANCEL);
    d.WaitGone(box);
}

HWND WaitForPinWindow(DialogDriver& d, int control) {
    for (int i = 0; i < 200; ++i) {
        for (HWND w : ProcessWindows())
            if (::GetDlgItem(w, control) && ::IsWindowVisible(w)) {
                d.Expect(w);
                return w;
            }
        ::Sleep(50);
    }
    d.Fail("no PIN window with control " + std::to_string(control));
    return nullptr;
}

void PressDigits(DialogDriver& d, HWND keypad, const std::string& digits) {
    WaitForKeypadDigits(d);
    // Entry k must be the control of the key whose digit ButtonDigit(k) reports. The lookup runs
    // anew for each character, so it follows a reshuffle between presses.
    static const int kKeys[] = {2268, 2269, 2270, 2271, 2272, 2273, 2274, 2275, 2276, IDC_KEYPAD_KEY0};
    for (char c : digits) {
        for (int k = 0; k < 10; ++k)
            if (CApiKeyPadPin::ButtonDigit(k) == c) d.Click(keypad, kKeys[k]);
        ::Sleep(30);
    }
}

void TypeSubmitting(DialogDriver& d, HWND dialog, int edit, const std::string& text) {
    d.Type(dialog, edit, text);
    ::Sleep(100);
}

} // namespace tarvo::test
