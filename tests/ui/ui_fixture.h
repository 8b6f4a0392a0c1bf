// Shared set-up of the dialog tests: settings back to their start values,
// and the keyboard-security stand-in installed where each kit looks for it.
#pragma once

#include "tests/support/dialog_driver.h"
#include "tests/support/window_closer.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo::test {

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The folder every kit test installs into and the log the stand-in writes.
std::string KitScratch();
std::string KitLogPath();
// Everything the stand-in logged since the last call, and forgets it.
std::string TakeKitLog();

// Puts the stand-in (or its lean variant) where kit n finds it.
void InstallKit(int kit, bool lean = false);
// Puts the stand-in into a folder of the caller's choice under a file name.
void InstallStandinAt(const std::string& folder, const char* file, bool lean = false);
// Removes every installed copy.
void UninstallKits();
// The stand-in's failure points for the next calls ("" none).
void FailKitAt(const char* points);

// The library's log goes to a file of the run folder from now on; its path.
std::string LogToFile(const char* name);

// Caps Lock toggled on for the calling thread while it lives.
class CapsLockOn {
public:
    CapsLockOn() { Set(1); }
    ~CapsLockOn() { Set(0); }
    CapsLockOn(const CapsLockOn&) = delete;
    CapsLockOn& operator=(const CapsLockOn&) = delete;

private:
    static void Set(BYTE state) {
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CAPITAL] = state;
        ::SetKeyboardState(keys);
    }
};

} // namespace tarvo::test
