#include "foundation/error_report.h"
#include "foundation/language.h"
#include "foundation/registry.h"
#include "outside/TarvoEM.h"
#include "tests/support/host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace tarvo {
namespace {

// Where a path holding "Kestrelia" really lives on this Windows version.
std::string Redirected(const std::string& path) {
    if (GetOsFamily() != 1) return path;
    return "Software\\AppDataLow\\" + path.substr(path.find("Kestrelia"));
}

bool ValueExists(const std::string& rawPath, const char* name, DWORD* type = nullptr) {
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, rawPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    const bool found = ::RegQueryValueExA(key, name, nullptr, type, nullptr, nullptr) == ERROR_SUCCESS;
    ::RegCloseKey(key);
    return found;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        key_ = RegOpenConfigKey(kConfigKeyPath, "RegistryTest");
        ASSERT_TRUE(key_.get());
    }
    void TearDown() override { ::RegDeleteTreeA(key_.get(), nullptr); }
    void Raw(const char* name, DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(::RegSetValueExA(key_.get(), name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
    }
    bool Has(const char* name) {
        return ::RegQueryValueExA(key_.get(), name, nullptr, nullptr, nullptr, nullptr) == 0;
    }
    RegKey key_;
};

TEST_F(Registry, RedirectFollowsWindowsVersionAndExactWord) {
    struct Case {
        const char* path;
        bool redirected;
    };
    const Case cases[] = {
        {"SoftWare\\Kestrelia\\Configuration", true},
        {"SoftWare\\kestrelia\\Configuration", false},
        {"SoftWare\\OtherVendor", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LONG opened = -1;
        RegKey key = RegOpenConfigKey(c.path, "pkiclient", &opened);
        ASSERT_EQ(opened, ERROR_SUCCESS);
        ASSERT_EQ(RegSetDword(key.get(), "RedirectProbe", 7), ERROR_SUCCESS);
        EXPECT_EQ(RegCloseKeyPair(key), ERROR_SUCCESS);
        EXPECT_FALSE(key);
        EXPECT_EQ(RegCloseKeyPair(key), ERROR_INVALID_HANDLE);
        const std::string direct = std::string(c.path) + "\\pkiclient";
        const std::string expected = c.redirected ? Redirected(direct) : direct;
        EXPECT_TRUE(ValueExists(expected, "RedirectProbe")) << expected;
        if (expected != direct) {
            EXPECT_FALSE(ValueExists(direct, "RedirectProbe"));
        }
    }
    if (GetOsFamily() == 1) {
        EXPECT_TRUE(
            ValueExists("Software\\AppDataLow\\Kestrelia\\Configuration\\pkiclient", "RedirectProbe"));
    }
}

TEST_F(Registry, DwordReader) {
    DWORD out = 0;
    EXPECT_EQ(RegGetDword(key_.get(), "Missing", &out, 42), ERROR_SUCCESS);
    EXPECT_EQ(out, 42u);
    EXPECT_TRUE(Has("Missing")) << "the default is written back";
    EXPECT_EQ(RegGetDword(key_.get(), "Missing", &out, 5), ERROR_SUCCESS);
    EXPECT_EQ(out, 42u);

    const DWORD unset = 65535, all = 0xFFFFFFFF;
    Raw("Unset", REG_DWORD, &unset, sizeof unset);
    EXPECT_EQ(RegGetDword(key_.get(), "Unset", &out, 9), ERROR_SUCCESS);
    EXPECT_EQ(out, 9u);
    Raw("AllOnes", REG_DWORD, &all, sizeof all);
    EXPECT_EQ(RegGetDword(key_.get(), "AllOnes", &out, 9), ERROR_SUCCESS);
    EXPECT_EQ(out, 0xFFFFFFFFu);

    Raw("Text", REG_SZ, "12", 3);
    out = 77;
    EXPECT_EQ(RegGetDword(key_.get(), "Text", &out, 9), kRegWrongType);
    EXPECT_EQ(out, 77u);

    HKEY none = nullptr;
    EXPECT_NE(RegGetDword(none, "X", &out, 3), ERROR_SUCCESS);
    EXPECT_EQ(out, 3u);
}

TEST_F(Registry, StringReader) {
    char out[16];
    ASSERT_EQ(RegSetString(key_.get(), "Flag", "t"), ERROR_SUCCESS);
    EXPECT_EQ(RegGetString(key_.get(), "Flag", out, "f", 1), ERROR_SUCCESS);
    EXPECT_STREQ(out, "t");

    ASSERT_EQ(RegSetString(key_.get(), "Long", "abcdef"), ERROR_SUCCESS);
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(RegGetString(key_.get(), "Long", out, nullptr, 4), kRegTextTooLong);
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(out[5], 'z') << "nothing past maximum + 1";

    Raw("Empty", REG_SZ, "", 1);
    EXPECT_EQ(RegGetString(key_.get(), "Empty", out, "dflt", 10), ERROR_SUCCESS);
    EXPECT_STREQ(out, "dflt");
    DWORD size = 0;
    ::RegQueryValueExA(key_.get(), "Empty", nullptr, nullptr, nullptr, &size);
    EXPECT_LE(size, 1u) << "a stored empty text is not overwritten";

    EXPECT_EQ(RegGetString(key_.get(), "Missing", out, "dflt", 10), ERROR_SUCCESS);
    EXPECT_STREQ(out, "dflt");
    EXPECT_TRUE(Has("Missing"));
    EXPECT_EQ(RegGetString(key_.get(), "TooLongDefault", out, "0123456789x", 10), kRegTextTooLong);
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(Has("TooLongDefault"));
    EXPECT_EQ(RegGetString(key_.get(), "NoDefault", out, nullptr, 10), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Has("NoDefault"));

    const DWORD number = 1;
    Raw("Number", REG_DWORD, &number, sizeof number);
    EXPECT_EQ(RegGetString(key_.get(), "Number", out, "dflt", 10), kRegWrongType);
    EXPECT_STREQ(out, "dflt");

    // Korean text in the system code page goes through unchanged.
    ASSERT_EQ(RegSetString(key_.get(), "Korean", "\xc7\xd1\xb1\xdb"), ERROR_SUCCESS);
    EXPECT_EQ(RegGetString(key_.get(), "Korean", out, nullptr, 10), ERROR_SUCCESS);
    EXPECT_STREQ(out, "\xc7\xd1\xb1\xdb");

    EXPECT_EQ(RegSetString(key_.get(), "Null", nullptr), ERROR_SUCCESS);
    EXPECT_FALSE(Has("Null"));
    EXPECT_EQ(RegDeleteValueLocked(key_.get(), "Korean"), ERROR_SUCCESS);
    EXPECT_FALSE(Has("Korean"));
}

DWORD WINAPI WriteOnce(void* key) {
    return static_cast<DWORD>(RegSetDword(static_cast<HKEY>(key), "Locked", 1));
}

TEST_F(Registry, WritesWaitForTheSessionMutex) {
    HANDLE held = ::CreateMutexA(nullptr, TRUE, "MutexToProtRegistry");
    ASSERT_NE(held, nullptr);
    HANDLE writer = ::CreateThread(nullptr, 0, WriteOnce, key_.get(), 0, nullptr);
    EXPECT_EQ(::WaitForSingleObject(writer, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(Has("Locked"));
    ::ReleaseMutex(held);
    EXPECT_EQ(::WaitForSingleObject(writer, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(Has("Locked"));
    ::CloseHandle(writer);
    ::CloseHandle(held);
}

// The Error Report key, with the log switched on into a file of this run.
class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override {
        key_ = RegOpenConfigKey(kReportKeyPath, kReportSubkey);
        ASSERT_TRUE(key_.get());
        logPath_ = test::RunFolder();
        if (logPath_.back() != '\\') logPath_ += '\\';
        logPath_ += "report-test.log";
        std::remove(logPath_.c_str());
    }
    void TearDown() override { ::RegDeleteTreeA(key_.get(), nullptr); }
    void LogOn() {
        RegSetString(key_.get(), "LOG_FLAG", "t");
        RegSetString(key_.get(), kLogFileValue, logPath_.c_str());
    }
    std::string LogBytes() {
        std::ifstream in(logPath_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Has(const char* name) {
        return ::RegQueryValueExA(key_.get(), name, nullptr, nullptr, nullptr, nullptr) == 0;
    }
    DWORD Dword(const char* name) {
        DWORD v = 0, size = sizeof v;
        ::RegQueryValueExA(key_.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
        return v;
    }
    RegKey key_;
    std::string logPath_;
};

TEST_F(ErrorReport, FreshRegistryHasNoError) {
    char message[32] = "x";
    EXPECT_EQ(ReadLastErrorReport(message, sizeof message), 0);
    EXPECT_STREQ(message, "no error found");
    EXPECT_EQ(ReadLastErrorReport(nullptr, 0), 0);
}

TEST_F(ErrorReport, ReportIsReadBack) {
    EXPECT_EQ(LogErrorReport(kCompStorage, 2022, "STD_write, fail open"), ERROR_SUCCESS);
    EXPECT_EQ(Dword("lastcall_app_id"), 3u);
    EXPECT_EQ(Dword("# of storageif"), 2022u);
    char message[64];
    EXPECT_EQ(ReadLastErrorReport(message, sizeof message), 2022);
    EXPECT_STREQ(message, "STD_write, fail open");

    LogErrorReport(kCompInterface, 7, nullptr);
    EXPECT_EQ(ReadLastErrorReport(message, sizeof message), 7);
    EXPECT_STREQ(message, "null msg");
}

TEST_F(ErrorReport, MessageNeverPassesTheCallersBuffer) {
    LogErrorReport(kCompInterface, 1015, "0123456789abcdef");
    for (unsigned size : {1u, 2u, 8u, 16u, 17u}) {
        char buffer[24];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(ReadLastErrorReport(buffer, size), 1015);
        EXPECT_EQ(std::strlen(buffer), size - 1) << size;
        EXPECT_EQ(std::strncmp(buffer, "0123456789abcdef", size - 1), 0);
        for (unsigned i = size; i < sizeof buffer; ++i) ASSERT_EQ(buffer[i], '#') << size << " at " << i;
    }
}

TEST_F(ErrorReport, ComponentsFourAndHundred) {
    LogErrorReport(kCompAppLog, 55, "four");
    EXPECT_EQ(Dword("lastcall_app_id"), 4u);
    EXPECT_FALSE(Has("# of applogmsg"));
    char message[16];
    EXPECT_EQ(ReadLastErrorReport(message, sizeof message), 0) << "no code value of its own";

    LogErrorReport(kCompAppLog100, 66, "hundred");
    EXPECT_EQ(Dword("lastcall_app_id"), 100u);
    EXPECT_EQ(Dword("# of applogmsg"), 66u);
    EXPECT_EQ(ReadLastErrorReport(message, sizeof message), 66);
    EXPECT_STREQ(message, "hundred");
    LogErrorReport(kCompAppLog, 55, "four again");
    EXPECT_EQ(ReadLastErrorReport(message, sizeof message), 66) << "component 4 reads component 100's code";
    EXPECT_STREQ(message, "four again");

    LogErrorReport(-1, 8, "negative");
    LogErrorReport(77, 9, "other");
    EXPECT_EQ(Dword("# of unknownid"), 9u);
}

TEST_F(ErrorReport, LogLines) {
    SYSTEMTIME when{};
    when.wYear = 2024, when.wMonth = 5, when.wDay = 2, when.wHour = 9, when.wMinute = 5, when.wSecond = 7;
    EXPECT_EQ(FormatLogLine(when, kCompStorage, 2022, "STD_write, fail open"),
              "2024-05-02 09:05:07*storageif*<002022>*STD_write, fail open\n");

    LogErrorReport(kCompInterface, 1, "log off");
    EXPECT_EQ(LogBytes(), "");
    EXPECT_TRUE(Has("LOG_FLAG")) << "the switch is written back with its default";

    LogOn();
    ::RegDeleteValueA(key_.get(), "lastcall_app_id");
    LogErrorReport(kCompStorage, 0, "zero code");
    EXPECT_FALSE(Has("lastcall_app_id")) << "code 0 writes no registry value";
    LogErrorReport(kCompSmartCard, 2022, "\xc7\xd1 card");
    const std::string log = LogBytes();
    ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find("*storageif*<000000>*zero code\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("*smartcard*<002022>*\xc7\xd1 card\r\n"), std::string::npos) << log;
    EXPECT_EQ(log[4], '-');
    EXPECT_EQ(log[19], '*');

    ::RegDeleteValueA(key_.get(), kLogFileValue);
    RegSetString(key_.get(), kLogFileValue, "Q:\\no\\such\\folder\\x.log");
    EXPECT_EQ(LogErrorReport(kCompInterface, 3, "unwritable log"), ERROR_SUCCESS);
}

TEST(ErrorText, FollowsTheLanguageWord) {
    const int saved = CurrentLanguage();
    SetCurrentLanguage(0);
    const std::string korean = GetErrorMessage(kErrPasswordCancelled);
    SetCurrentLanguage(1);
    const std::string english = GetErrorMessage(kErrPasswordCancelled);
    SetCurrentLanguage(saved);
    EXPECT_EQ(korean, ERR_KOR_DLL_GETMSG(kErrPasswordCancelled));
    EXPECT_EQ(english, ERR_ENG_DLL_GETMSG(kErrPasswordCancelled));
    EXPECT_NE(korean, english);
}

} // namespace
} // namespace tarvo
