#include "tests/ui/ui_fixture.h"

#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/language.h"
#include "tests/support/config.h"
#include "tests/support/host.h"
#include "ui/framework/ui_environment.h"

#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace tarvo::test {

namespace {

std::vector<std::string> installed;

std::string StandinPath(bool lean) {
    char path[MAX_PATH] = {};
    ::SearchPathA(nullptr, lean ? "KeySaferLean.dll" : "KeySafer.dll", nullptr, MAX_PATH, path, nullptr);
    return path;
}

void MakeFolders(const std::string& path) {
    ::SHCreateDirectoryExA(nullptr, path.c_str(), nullptr);
}

void CopyTo(const std::string& folder, const char* file, bool lean) {
    MakeFolders(folder);
    const std::string target = folder + "\\" + file;
    ::DeleteFileA(target.c_str());
    ASSERT_TRUE(::CopyFileA(StandinPath(lean).c_str(), target.c_str(), FALSE)) << target;
    installed.push_back(target);
}

void SetRegistryText(HKEY root, const char* path, const char* name, const std::string& value,
                     REGSAM extra = 0) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE | extra, nullptr, &key, nullptr), 0)
        << path;
    ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>(value.size() + 1));
    ::RegCloseKey(key);
}

std::string SystemFolder() {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    return system;
}

std::string ProgramFiles() {
    char folder[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, folder);
    return folder;
}

} // namespace

std::string KitScratch() {
    std::string run = RunFolder();
    if (!run.empty() && run.back() == '\\') run.pop_back();
    return run + "\\kits";
}

std::string KitLogPath() {
    return KitScratch() + "\\calls.log";
}

std::string TakeKitLog() {
    std::ifstream in(KitLogPath());
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    ::DeleteFileA(KitLogPath().c_str());
    return text.str();
}

void InstallKit(int kit, bool lean) {
    const std::string search = KitScratch() + "\\search";
    switch (kit) {
    case 1:
        CopyTo(search, "kdfapi.dll", lean);
        break;
    case 2:
        CopyTo(search, "npkcrypt.dll", lean);
        break;
    case 8:
        CopyTo(search, "npkfxsdk.dll", lean);
        break;
    case 10:
        CopyTo(ProgramFiles() + "\\INCAInternet\\nProtect Online Security\\npk", "nosksdk.dll", lean);
        break;
    case 3:
        CopyTo(KitScratch() + "\\kit3", "mkd25sdk.dll", lean);
        SetRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Ahnlab\\ASP\\MyKeyDefense 2.5", "InstallPath",
                        KitScratch() + "\\kit3");
        break;
    case 9:
        CopyTo(KitScratch() + "\\kit9", "stsdk.dll", lean);
        SetRegistryText(HKEY_LOCAL_MACHINE, "Software\\Ahnlab\\Safe Transaction", "InstallPath",
                        KitScratch() + "\\kit9", KEY_WOW64_64KEY);
        break;
    case 4: {
        CopyTo(KitScratch() + "\\kit4", "kit4module.dll", lean);
        char key[64];
        std::snprintf(key, sizeof key, "Software\\Techous\\AKLNET\\CLS\\%d", Settings.keySaferParameter);
        SetRegistryText(HKEY_CURRENT_USER, key, "FileName", KitScratch() + "\\kit4\\kit4module.dll");
        break;
    }
    case 5:
        CopyTo(search, "SCSKAppLink.dll", lean);
        break;
    case 6:
        CopyTo(SystemFolder(), "EasyKeytecPKI.dll", lean);
        break;
    case 7:
        CopyTo(search, "jrsoftcp.dll", lean);
        break;
    default:
        break;
    }
}

void InstallStandinAt(const std::string& folder, const char* file, bool lean) {
    CopyTo(folder, file, lean);
}

void UninstallKits() {
    for (const std::string& file : installed) ::DeleteFileA(file.c_str());
    installed.clear();
}

void FailKitAt(const char* points) {
    ::SetEnvironmentVariableA("KEYSAFER_FAIL", points && *points ? points : nullptr);
}

std::string LogToFile(const char* name) {
    const std::string log = RunFolder() + "\\" + name;
    LogReportsTo(log);
    return log;
}

void ResetDialogSettings() {
    SetCurrentLanguage(0);
    Settings.keySaferKit = 0;
    Settings.keySaferParameter = 0;
    Settings.keySaferFolder.Assign(nullptr);
    Settings.modalMode = 0;
}

void DialogTest::SetUp() {
    // What the library's entry function learns at load.
    OsVersionCode = QueryOsVersionCode();
    SetCurrentLanguage(0);
    ResetDialogSettings();
    MakeFolders(KitScratch() + "\\search");
    // Kits found "by the system search" are found here.
    ::SetDllDirectoryA((KitScratch() + "\\search").c_str());
    ::SetEnvironmentVariableA("KEYSAFER_LOG", KitLogPath().c_str());
    FailKitAt("");
    TakeKitLog();
}

void DialogTest::TearDown() {
    UninstallKits();
    FailKitAt("");
    SetCurrentLanguage(0);
    ResetDialogSettings();
}

} // namespace tarvo::test
