// A client module that is missing, broken or without its entry point, as a
// host meets it: every cloud call fails with its code and tries again later.
// A program of its own, since a loaded module stays for the process.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/host.h"

namespace tarvo::test {
namespace {

TEST(CloudModule, MissingBrokenAndEntrylessModulesFailWithTheirCodes) {
    LoadedLibrary library;
    auto setEnvPath = library.Get<int(__cdecl*)(const char*)>("tv_if_SetEnvPath");
    auto userId = library.Get<int(__cdecl*)(char*)>("tv_if_Cloud_GetCurrentUserID");
    auto lastError = library.Get<int(__cdecl*)()>("tv_if_GetLastErrorCode");
    ASSERT_TRUE(setEnvPath && userId && lastError);

    const std::string folder = RunFolder() + "\\cloud-module";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string module = folder + "\\ZizodIDOZ.dll";
    ASSERT_EQ(setEnvPath(folder.c_str()), 0);
    char id[128] = {};

    EXPECT_EQ(userId(id), -1);
    EXPECT_EQ(lastError(), 30003);

    HANDLE f = CreateFileA(module.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, "not a module", 12, &written, nullptr);
    CloseHandle(f);
    EXPECT_EQ(userId(id), -1);
    EXPECT_EQ(lastError(), 30004);

    // A real module without CCWGetClient: the error-text stand-in renamed.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(library.handle(), self, MAX_PATH);
    std::string bin = self;
    bin.resize(bin.rfind('\\'));
    ASSERT_TRUE(CopyFileA((bin + "\\TarvoEM.dll").c_str(), module.c_str(), FALSE));
    EXPECT_EQ(userId(id), -1);
    EXPECT_EQ(lastError(), 30004);
    EXPECT_EQ(userId(id), -1); // and again, without a crash
    EXPECT_EQ(lastError(), 30004);
}

} // namespace
} // namespace tarvo::test
