// Driving the cloud PIN windows from a test's script: finding them and the
// cloud message boxes, pressing the shuffled keys by their digits, typing a
// PIN whose last character submits it.
#pragma once

#include "tests/support/dialog_driver.h"

#include <string>

namespace tarvo::test {

bool Visible(HWND dialog, int id);
// How many of the six bullets from first on are shown.
int VisibleBullets(HWND dialog, int first);
// The cloud message box (one button or yes/no) whose text holds part.
HWND WaitForCloudBox(DialogDriver& d, const std::string& part);
// Waits for that box and answers it with OK (yes), or with no.
void AnswerBox(DialogDriver& d, const std::string& part, bool yes = true);
// The visible PIN window holding the control.
HWND WaitForPinWindow(DialogDriver& d, int control);
// Presses the keys that carry the digits, once the keypad has placed them.
void PressDigits(DialogDriver& d, HWND keypad, const std::string& digits);
// Types into a hidden PIN edit; the last character is posted, because it
// submits the entry and may open a box.
void TypeSubmitting(DialogDriver& d, HWND dialog, int edit, const std::string& text);

} // namespace tarvo::test
