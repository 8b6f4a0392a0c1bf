// The user's configuration and the library's report log as a test sets them
// up; for tests that link the library's internals.
#pragma once

#include "foundation/error_report.h"
#include "foundation/registry.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvo::test {

// A pkiclient value of the user's configuration.
inline void SetConfig(const char* name, const char* value) {
    ASSERT_EQ(WriteConfigText(name, value), ERROR_SUCCESS);
}
inline void SetConfigDword(const char* name, DWORD value) {
    ASSERT_EQ(WriteConfigDword(name, value), ERROR_SUCCESS);
}

// The library's reports go to this file from now on.
inline void LogReportsTo(const std::string& file) {
    const RegKey key = RegOpenConfigKey(kReportKeyPath, kReportSubkey);
    ASSERT_NE(key.get(), nullptr);
    RegSetString(key.get(), "LOG_FLAG", "t");
    RegSetString(key.get(), kLogFileValue, file.c_str());
}

} // namespace tarvo::test
