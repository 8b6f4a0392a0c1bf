#include "ui/keysafer/kit_modules.h"

#include "foundation/owner.h"
#include "ui/framework/ui_environment.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

namespace tarvo::keysafer {

namespace {

constexpr char kKit3InstallKey[] = "SOFTWARE\\Ahnlab\\ASP\\MyKeyDefense 2.5";
constexpr char kKit9InstallKey[] = "Software\\Ahnlab\\Safe Transaction";
constexpr char kKit4ModuleKey[] = "Software\\Techous\\AKLNET\\CLS\\%d";
constexpr char kKit10Folder[] = "\\INCAInternet\\nProtect Online Security\\npk\\";

// A text value of a registry key; "" when it cannot be read.
void ReadRegistryText(HKEY root, const char* path, const char* name, REGSAM access, char (&out)[MAX_PATH]) {
    out[0] = '\0';
    RegKey key;
    if (::RegOpenKeyExA(root, path, 0, access, key.put()) != ERROR_SUCCESS) return;
    DWORD type = 0, size = sizeof out - 1;
    if (::RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        out[0] = '\0';
    out[sizeof out - 1] = '\0';
}

// Kits 1 and 5: the kit folder when set, then the system search.
HMODULE LoadFromKitFolder(const char* file) {
    const CAnsiString& folder = Settings.keySaferFolder;
    if (!folder.IsEmpty()) {
        char path[MAX_PATH];
        if (std::snprintf(path, sizeof path, "%s\\%s", folder.GetBuffer(), file) <
            static_cast<int>(sizeof path))
            if (HMODULE m = ::LoadLibraryA(path)) return m;
    }
    return ::LoadLibraryA(file);
}

HMODULE LoadFromInstallPath(const char* key, REGSAM access, const char* format, const char* a,
                            const char* b) {
    char install[MAX_PATH];
    ReadRegistryText(HKEY_LOCAL_MACHINE, key, "InstallPath", access, install);
    if (!install[0]) return nullptr;
    char path[MAX_PATH];
    if (std::snprintf(path, sizeof path, format, install, a, b) >= static_cast<int>(sizeof path))
        return nullptr;
    return ::LoadLibraryA(path);
}

} // namespace

KitState& State() {
    static KitState state;
    return state;
}

void Kit10Folder(char (&folder)[MAX_PATH]) {
    folder[0] = '\0';
    char programFiles[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_PROGRAM_FILES, nullptr, 0, programFiles))) return;
    if (std::snprintf(folder, sizeof folder, "%s%s", programFiles, kKit10Folder) >=
        static_cast<int>(sizeof folder))
        folder[0] = '\0';
}

HMODULE LoadKitModule(int kit) {
    switch (kit) {
    case kKit1:
        return LoadFromKitFolder("kdfapi.dll");
    case kKit2:
        return ::LoadLibraryA("npkcrypt.dll");
    case kKit8:
        return ::LoadLibraryA("npkfxsdk.dll");
    case kKit10: {
        char folder[MAX_PATH];
        Kit10Folder(folder);
        if (!folder[0]) return nullptr;
        char path[MAX_PATH];
        if (std::snprintf(path, sizeof path, "%snosksdk.dll", folder) >= static_cast<int>(sizeof path))
            return nullptr;
        return ::LoadLibraryA(path);
    }
    case kKit3:
        return LoadFromInstallPath(kKit3InstallKey, KEY_READ, "%s\\%s%s", "mkd25sdk.dll", "");
    case kKit9:
        if (IsWindows64())
            return LoadFromInstallPath(kKit9InstallKey, KEY_READ | KEY_WOW64_64KEY, "%s\\%s\\%s", "Nz32",
                                       "stsdk32.dll");
        return LoadFromInstallPath(kKit9InstallKey, KEY_READ | KEY_WOW64_64KEY, "%s\\%s%s", "stsdk.dll", "");
    case kKit4: {
        char key[64];
        std::snprintf(key, sizeof key, kKit4ModuleKey, Settings.keySaferParameter);
        char file[MAX_PATH];
        ReadRegistryText(HKEY_CURRENT_USER, key, "FileName", KEY_READ, file);
        return file[0] ? ::LoadLibraryA(file) : nullptr;
    }
    case kKit5:
        return LoadFromKitFolder("SCSKAppLink.dll");
    case kKit6: {
        char system[MAX_PATH] = {};
        const UINT n = ::GetSystemDirectoryA(system, MAX_PATH);
        if (!n || n >= MAX_PATH) return nullptr;
        char path[MAX_PATH];
        if (std::snprintf(path, sizeof path, "%s\\EasyKeytecPKI.dll", system) >=
            static_cast<int>(sizeof path))
            return nullptr;
        return ::LoadLibraryA(path);
    }
    case kKit7:
        return ::LoadLibraryA("jrsoftcp.dll");
    default:
        return nullptr;
    }
}

} // namespace tarvo::keysafer
