// Opening web pages: on systems before Vista the registered browser command
// gets the address as one quoted argument; nothing but http and https ever
// reaches a browser or the shell.
#include "foundation/environment.h"
#include "ui/framework/ui_environment.h"
#include "ui/lifecycle/web_page.h"
#include "tests/support/host.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace tarvo {
namespace {

constexpr char kCommandKey[] = "SOFTWARE\\Classes\\Applications\\iexplore.exe\\shell\\open\\command";

std::string Beside(const char* file) {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.rfind('\\') + 1) + file;
}

void RegisterBrowser(const std::string& command) {
    HKEY key = nullptr;
    ASSERT_EQ(
        ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kCommandKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                     static_cast<DWORD>(command.size() + 1));
    ::RegCloseKey(key);
}

// What the stand-in browser was started with; "" when it never ran.
std::string Recorded(const std::string& file, DWORD waitMs) {
    for (DWORD waited = 0;; waited += 50) {
        HANDLE f =
            ::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            char text[1024] = {};
            DWORD read = 0;
            ::ReadFile(f, text, sizeof(text) - 1, &read, nullptr);
            ::CloseHandle(f);
            if (read) return text;
        }
        if (waited >= waitMs) return {};
        ::Sleep(50);
    }
}

std::string InRunFolder(const char* file) {
    std::string folder = tarvo::test::RunFolder();
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder + file;
}

class WebPage : public ::testing::Test {
protected:
    void SetUp() override {
        ::DeleteFileA(record_.c_str());
        ::SetEnvironmentVariableA("TARVO_RECORD_ARGS", record_.c_str());
        RegisterBrowser("\"" + browser_ + "\" \"%1\"");
    }
    void TearDown() override { ::DeleteFileA(record_.c_str()); }
    std::string browser_ = Beside("record_args.exe");
    // In this run's own folder: the test also runs under another Windows
    // version at the same time, beside the same programs.
    std::string record_ = InRunFolder("record_args.txt");
};

TEST_F(WebPage, NonWebAddressesReachNeitherTheBrowserNorTheShell) {
    for (const char* address : {"file:///C:/windows/notepad.exe", "C:\\windows\\notepad.exe",
                                "http://ca.example/\" \"C:\\evil.exe", "https://ca.example/a b", ""})
        EXPECT_FALSE(OpenWebPage(address, "test")) << address;
    EXPECT_EQ(Recorded(record_, 300), "");
}

TEST_F(WebPage, OlderSystemsStartTheRegisteredBrowserWithTheAddressAsOneArgument) {
    if (ui::IsVistaOrLater()) GTEST_SKIP() << "the shell opens pages from Vista on";
    ASSERT_TRUE(OpenWebPage("http://ca.example/renew?a=1&b=2", "test"));
    EXPECT_EQ(Recorded(record_, 5000), "\"" + browser_ + "\" \"http://ca.example/renew?a=1&b=2\"");
}

TEST_F(WebPage, OlderSystemsStartNothingWhenTheCommandHasNoPlaceForTheAddress) {
    if (ui::IsVistaOrLater()) GTEST_SKIP() << "the shell opens pages from Vista on";
    RegisterBrowser("\"" + browser_ + "\"");
    EXPECT_FALSE(OpenWebPage("http://ca.example/", "test"));
    EXPECT_EQ(Recorded(record_, 500), "");
}

} // namespace
} // namespace tarvo
