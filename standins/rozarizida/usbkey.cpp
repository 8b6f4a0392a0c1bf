// USB-key module stand-in: development only, not shipped. A key in a folder:
// %LOCALAPPDATA%\UsbKey\key.ini says whether a key is attached and which
// module sees it ([key] present = 1, module = rozarizida.dll), its PIN (pin;
// empty: the key opens without one) and the PIN tries left (tries, default
// 5; 0 is locked); map N is the folder mapNN with a file per item.
#include "outside/MiscMedia.h"

#include "standins/record_files.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using standins::Erased;
using standins::Stored;

constexpr int kPinTries = 5;
constexpr uint32_t kOpenMark = 0x4B455931; // "KEY1"
enum Error : int {
    kNoKey = 0x101,
    kNeedsPin = 0x102,
    kWrongPin = 0x103,
    kLocked = 0x104,
    kNotOpen = 0x105,
    kBadMap = 0x106,
    kTooLong = 0x107,
    kIo = 0x108,
};

HMODULE self = nullptr;

std::string KeyFolder() {
    char base[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base)))
        ::GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "\\UsbKey";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string Ini() {
    return KeyFolder() + "\\key.ini";
}

std::string Setting(const char* key, const char* fallback) {
    char value[260] = {};
    ::GetPrivateProfileStringA("key", key, fallback, value, sizeof(value), Ini().c_str());
    return value;
}

std::string OwnName() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(self, path, sizeof(path));
    const char* slash = std::strrchr(path, '\\');
    return slash ? slash + 1 : path;
}

int Fail(UsbKeyStatus* status, int code) {
    if (status) status->lastError = code;
    return code;
}

bool SeesKey() {
    return ::GetPrivateProfileIntA("key", "present", 0, Ini().c_str()) != 0 &&
           _stricmp(Setting("module", "rozarizida.dll").c_str(), OwnName().c_str()) == 0;
}

std::string MapFolder(int map) {
    char name[16];
    std::snprintf(name, sizeof(name), "\\map%02d", map);
    return KeyFolder() + name;
}

bool Occupied(int map) {
    return ::GetFileAttributesA((MapFolder(map) + "\\signcert").c_str()) != INVALID_FILE_ATTRIBUTES ||
           ::GetFileAttributesA((MapFolder(map) + "\\kmcert").c_str()) != INVALID_FILE_ATTRIBUTES;
}

int Ready(UsbKeyStatus* status, int map) {
    if (!status) return kIo;
    if (!SeesKey()) return Fail(status, kNoKey);
    if (status->moduleWord != kOpenMark) return Fail(status, kNotOpen);
    if (map < 0 || map >= TV_USBKEY_MAPS) return Fail(status, kBadMap);
    return 0;
}

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) self = instance;
    return TRUE;
}

extern "C" {

int __cdecl usbkey_check(UsbKeyStatus* status) {
    if (!SeesKey()) return Fail(status, kNoKey);
    status->lastError = 0;
    return 0;
}

int __cdecl usbkey_open(UsbKeyStatus* status, const char* pin) {
    if (!status) return kIo;
    if (!SeesKey()) return Fail(status, kNoKey);
    const std::string expected = Setting("pin", "");
    if (!expected.empty()) {
        int tries = ::GetPrivateProfileIntA("key", "tries", kPinTries, Ini().c_str());
        if (tries <= 0) return Fail(status, kLocked);
        if (!pin) return Fail(status, kNeedsPin);
        if (expected != pin) {
            ::WritePrivateProfileStringA("key", "tries", std::to_string(tries - 1).c_str(), Ini().c_str());
            return Fail(status, tries - 1 > 0 ? kWrongPin : kLocked);
        }
        ::WritePrivateProfileStringA("key", "tries", std::to_string(kPinTries).c_str(), Ini().c_str());
    }
    status->moduleWord = kOpenMark;
    status->lastError = 0;
    return 0;
}

int __cdecl usbkey_close(UsbKeyStatus* status) {
    if (!status) return kIo;
    status->moduleWord = 0;
    return 0;
}

int __cdecl usbkey_init(UsbKeyStatus* status) {
    return Ready(status, 0);
}

int __cdecl usbkey_getmap(UsbKeyStatus* status, int map, int flag) {
    if (Ready(status, map < 0 || map >= TV_USBKEY_MAPS ? 0 : map)) return -1;
    if (map < 0 || map >= TV_USBKEY_MAPS) return -1;
    if (flag == TV_USBKEY_FIND_FREE) return Occupied(map) ? -1 : map;
    for (int n = map; n < TV_USBKEY_MAPS; ++n)
        if (Occupied(n)) return n;
    return -1;
}

int __cdecl usbkey_read(UsbKeyStatus* status, int map, const char* const* names, void** buffers,
                        uint32_t* lengths) {
    if (int rc = Ready(status, map)) return rc;
    if (!names || !lengths) return Fail(status, kIo);
    for (int i = 0; names[i]; ++i) {
        std::vector<unsigned char> data;
        if (FILE* file = std::fopen((MapFolder(map) + "\\" + names[i]).c_str(), "rb")) {
            unsigned char chunk[512];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
                data.insert(data.end(), chunk, chunk + n);
            std::fclose(file);
        }
        if (buffers && buffers[i]) {
            if (data.size() > lengths[i]) return Fail(status, kTooLong);
            std::memcpy(buffers[i], data.data(), data.size());
        }
        lengths[i] = static_cast<uint32_t>(data.size());
    }
    return 0;
}

int __cdecl usbkey_write(UsbKeyStatus* status, int map, const char* const* names, void** buffers,
                         uint32_t* lengths) {
    if (int rc = Ready(status, map)) return rc;
    if (!names || !lengths) return Fail(status, kIo);
    if (!::CreateDirectoryA(MapFolder(map).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return Fail(status, kIo);
    for (int i = 0; names[i]; ++i) {
        const std::string path = MapFolder(map) + "\\" + names[i];
        if (lengths[i] == 0 || !buffers || !buffers[i]) {
            if (!Erased(path)) return Fail(status, kIo);
            continue;
        }
        if (!Stored(path, buffers[i], lengths[i])) return Fail(status, kIo);
    }
    return 0;
}

int __cdecl usbkey_delete(UsbKeyStatus* status, int map) {
    if (int rc = Ready(status, map)) return rc;
    const std::string folder = MapFolder(map);
    // The keys go first, so a map that lost some items never holds a key
    // whose certificate is gone.
    for (const char* name : {"signkey", "kmkey"})
        if (!Erased(folder + "\\" + name)) return Fail(status, kIo);
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        bool erased = true;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                erased = erased && Erased(folder + "\\" + found.cFileName);
        } while (erased && ::FindNextFileA(find, &found));
        ::FindClose(find);
        if (!erased) return Fail(status, kIo);
    }
    if (!::RemoveDirectoryA(folder.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND &&
        ::GetLastError() != ERROR_PATH_NOT_FOUND)
        return Fail(status, kIo);
    return 0;
}

} // extern "C"
