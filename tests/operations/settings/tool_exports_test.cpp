// Tool launch and the About box, as a host calls them.
#include "tarvoif.h"

#include "tests/support/host.h"
#include "tests/support/real_input.h"
#include "version.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ProgramFolder() {
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string path(self);
    return path.substr(0, path.rfind('\\'));
}

// Waits up to a few seconds for the tool to leave its record.
std::string WaitForInvocation(const std::string& record) {
    for (int i = 0; i < 100; ++i) {
        const std::string text = ReadFile(record);
        if (!text.empty()) return text;
        ::Sleep(100);
    }
    return "<not started>";
}

class ToolExports : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.loaded());
        folder_ = tarvo::test::RunFolder() + "\\tool";
        ::CreateDirectoryA(folder_.c_str(), nullptr);
        ASSERT_TRUE(::CopyFileA((ProgramFolder() + "\\config_tool_probe.exe").c_str(),
                                (folder_ + "\\TarvoTM.exe").c_str(), FALSE));
        ::DeleteFileA(Record().c_str());
    }
    std::string Record() const { return folder_ + "\\invoked.txt"; }
    tarvo::test::LoadedLibrary library_;
    std::string folder_;
};

TEST_F(ToolExports, ConfigurationToolStartsFromTheEnvironmentFolder) {
    auto setEnv = library_.Get<int(__cdecl*)(const char*)>("tv_if_SetEnvPath");
    auto menu = library_.Get<void(__cdecl*)()>("tv_if_ConfigMenu");
    auto menuX = library_.Get<void(__cdecl*)(const char*)>("tv_if_ConfigMenuX");
    ASSERT_TRUE(setEnv && menu && menuX);
    setEnv(folder_.c_str());

    menu();
    EXPECT_NE(WaitForInvocation(Record()).find(" invoke=config run=once"), std::string::npos);
    ::DeleteFileA(Record().c_str());
    menuX("invoke=regsvr");
    const std::string invoked = WaitForInvocation(Record());
    EXPECT_NE(invoked.find("invoke=regsvr"), std::string::npos) << invoked;
    EXPECT_EQ(invoked.find("run=once"), std::string::npos) << invoked;
}

TEST_F(ToolExports, NoToolInTheCurrentFolderIsStarted) {
    auto menu = library_.Get<void(__cdecl*)()>("tv_if_ConfigMenu");
    ASSERT_NE(menu, nullptr);
    char previous[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, previous);
    ::SetCurrentDirectoryA(folder_.c_str());
    menu(); // no environment folder, and no tool in the system folder
    ::SetCurrentDirectoryA(previous);
    ::Sleep(1500);
    EXPECT_EQ(ReadFile(Record()), "");
}

// Reads the About box's text and closes it, from a second thread.
std::string CloseAboutBox(const char* title) {
    for (int i = 0; i < 100; ++i) {
        if (HWND box = ::FindWindowA("#32770", title)) {
            char text[512] = {};
            ::GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
            if (const char* dir = std::getenv("TARVO_SCREENSHOT_DIR")) {
                (void)dir; // leave the box up for a screenshot taken from outside
                ::Sleep(3000);
            }
            tarvo::test::input::Click(::GetDlgItem(box, IDOK));
            for (int i = 0; i < 100 && ::IsWindow(box) && ::IsWindowVisible(box); ++i) ::Sleep(50);
            return text;
        }
        ::Sleep(100);
    }
    return "<no box>";
}

TEST_F(ToolExports, AboutShowsNameAndVersionInEachLanguage) {
    auto about = library_.Get<void(__cdecl*)()>("tv_if_About");
    auto language = library_.Get<int(__cdecl*)(int)>("tv_if_SetLanguageMode");
    ASSERT_TRUE(about && language);
    struct {
        int language;
        const char* title;
        const char* name;
    } cases[] = {{0, "TarvoIF 정보", "Tarvo 인증서 인터페이스 라이브러리"},
                 {1, "About TarvoIF", "Tarvo certificate interface library"}};
    for (const auto& c : cases) {
        language(c.language);
        std::string text;
        std::thread closer([&] { text = CloseAboutBox(c.title); });
        about();
        closer.join();
        EXPECT_NE(text.find(c.name), std::string::npos) << text;
        EXPECT_NE(text.find("TarvoIF.dll"), std::string::npos) << text;
        EXPECT_NE(text.find(TARVO_VERSION_TEXT), std::string::npos) << text;
    }
}

} // namespace
