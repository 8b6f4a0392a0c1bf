// The library as a host loads it: what the load leaves in the registry and
// the profile, and what the unload takes away.
#include "tests/support/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

using tarvo::test::LoadedLibrary;

bool VistaOrLater() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    ::GetVersionExA(&info);
    return info.dwMajorVersion > 5;
}

// Where the library's keys live on this Windows version.
std::string KeyPath(const char* below) {
    return std::string(VistaOrLater() ? "Software\\AppDataLow\\Kestrelia\\" : "SoftWare\\Kestrelia\\") +
           below;
}
const std::string kConfig = KeyPath("Configuration\\pkiclient");
const std::string kReport = KeyPath("Error Report");

std::string Profile() {
    char buffer[MAX_PATH] = {};
    ::GetEnvironmentVariableA("USERPROFILE", buffer, MAX_PATH);
    return buffer;
}
const std::string kDataFolder = Profile() + "\\AppData\\LocalLow\\Kestrelia";

bool Exists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void SetText(const std::string& key, const char* name, const char* text) {
    ::RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, text,
                      static_cast<DWORD>(std::strlen(text) + 1));
}
void SetNumber(const std::string& key, const char* name, DWORD value) {
    ::RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value);
}
bool Has(const std::string& key, const char* name) {
    return ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, nullptr, nullptr, nullptr) == 0;
}
DWORD Number(const std::string& key, const char* name) {
    DWORD value = 0, size = sizeof value;
    ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}
std::string Text(const std::string& key, const char* name) {
    char value[600] = {};
    DWORD size = sizeof value;
    ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size);
    return value;
}

void RemoveTree(const std::string& folder) {
    std::string files[] = {folder + "\\cache\\sub\\staged.key", folder + "\\cache\\top.der"};
    for (const std::string& f : files) ::DeleteFileA(f.c_str());
    ::RemoveDirectoryA((folder + "\\cache\\sub").c_str());
    ::RemoveDirectoryA((folder + "\\cache").c_str());
    ::RemoveDirectoryA(folder.c_str());
}

DWORD WINAPI ReturnAtOnce(void*) {
    return 0;
}

class Load : public ::testing::Test {
protected:
    void SetUp() override {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, KeyPath("").c_str());
        RemoveTree(kDataFolder);
    }
};

TEST_F(Load, MigratesPreparesFoldersAndUnloadsCleanly) {
    SetNumber(kConfig, "IC_MEDIA_CHECK", 2);
    SetText(kConfig, "IC_INTERFACE", "old module");
    SetText(kConfig, "IC_MEDIA_LIST", "old list");

    ::SetErrorMode(SEM_NOGPFAULTERRORBOX);
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded()) << ::GetLastError();
    EXPECT_EQ(::SetErrorMode(0), static_cast<UINT>(SEM_FAILCRITICALERRORS)) << "no error box hangs the host";

    EXPECT_EQ(Number(kConfig, "IC_MEDIA_CHECK"), 3u);
    EXPECT_FALSE(Has(kConfig, "IC_INTERFACE"));
    EXPECT_FALSE(Has(kConfig, "IC_MEDIA_LIST"));

    if (VistaOrLater()) {
        EXPECT_TRUE(Exists(kDataFolder));
        EXPECT_FALSE(Exists(kDataFolder + "\\cache")) << "made by the first staged write, not at load";
        EXPECT_EQ(Text(kReport, "LOG_FILE"), kDataFolder + "\\tvapi.log");
        // What staged writes leave behind goes at unload.
        ASSERT_TRUE(::CreateDirectoryA((kDataFolder + "\\cache").c_str(), nullptr));
        ASSERT_TRUE(::CreateDirectoryA((kDataFolder + "\\cache\\sub").c_str(), nullptr));
        std::ofstream(kDataFolder + "\\cache\\sub\\staged.key") << "k";
        std::ofstream(kDataFolder + "\\cache\\top.der") << "d";
    } else {
        EXPECT_FALSE(Exists(kDataFolder)) << "no data folder before Vista";
        EXPECT_FALSE(Has(kReport, "LOG_FILE"));
    }

    // Host threads come and go while the library is loaded.
    HANDLE thread = ::CreateThread(nullptr, 0, ReturnAtOnce, nullptr, 0, nullptr);
    EXPECT_EQ(::WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    ::CloseHandle(thread);

    EXPECT_TRUE(library.Unload());
    EXPECT_EQ(::GetModuleHandleA("TarvoIF.dll"), nullptr);
    EXPECT_FALSE(Exists(kDataFolder + "\\cache"));
    EXPECT_EQ(Exists(kDataFolder), VistaOrLater()) << "the data folder itself stays";
}

TEST_F(Load, CurrentConfigurationIsLeftAlone) {
    SetNumber(kConfig, "IC_MEDIA_CHECK", 3);
    SetText(kConfig, "IC_INTERFACE", "current module");
    SetText(kReport, "LOG_FILE", ""); // readable, though empty
    {
        LoadedLibrary library;
        ASSERT_TRUE(library.loaded());
    }
    EXPECT_EQ(Number(kConfig, "IC_MEDIA_CHECK"), 3u);
    EXPECT_EQ(Text(kConfig, "IC_INTERFACE"), "current module");
    EXPECT_TRUE(Has(kReport, "LOG_FILE"));
    EXPECT_EQ(Text(kReport, "LOG_FILE"), "");
}

TEST_F(Load, FreshRegistryGetsTheCurrentLevel) {
    {
        LoadedLibrary library;
        ASSERT_TRUE(library.loaded());
    }
    EXPECT_EQ(Number(kConfig, "IC_MEDIA_CHECK"), 3u);
}

// Without a profile folder there is no cache folder, and the unload removes
// nothing: not the "cache" folder at the root of the current drive.
TEST_F(Load, NoProfileFolderMeansNoCacheFolder) {
    const std::string profile = Profile();
    ASSERT_TRUE(::SetCurrentDirectoryA(profile.c_str()));
    const std::string rootCache = profile.substr(0, 2) + "\\cache";
    ::CreateDirectoryA(rootCache.c_str(), nullptr);
    std::ofstream(rootCache + "\\keep.txt") << "someone else's";
    ASSERT_TRUE(Exists(rootCache + "\\keep.txt"));

    ::SetEnvironmentVariableA("USERPROFILE", nullptr);
    {
        LoadedLibrary library;
        ASSERT_TRUE(library.loaded());
    }
    ::SetEnvironmentVariableA("USERPROFILE", profile.c_str());

    EXPECT_TRUE(Exists(rootCache + "\\keep.txt"));
    EXPECT_FALSE(Has(kReport, "LOG_FILE")) << "no log path without a data folder";
    EXPECT_FALSE(Exists(kDataFolder));
    ::DeleteFileA((rootCache + "\\keep.txt").c_str());
    ::RemoveDirectoryA(rootCache.c_str());
}

} // namespace
