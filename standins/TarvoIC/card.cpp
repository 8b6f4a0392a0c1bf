// Smart-card module stand-in: development only, not shipped. A card in a
// folder: %LOCALAPPDATA%\TarvoIC\card.ini says whether a card is in the
// reader and which kind ([card] state = none, new or old), its PIN
// (pin, default 12345678) and the PIN tries left (tries, default 5; 0 is
// locked); each record of a map is a file mapNN\NAME.
#include "outside/TarvoIC.h"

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
// ISO 7816 status words, as card modules report them.
constexpr int kNoCard = 0x6A86;
constexpr int kRecordMissing = 0x6A82;
constexpr int kWrongLength = 0x6700;
constexpr int kPinLocked = 0x6983;
constexpr int kWrongPinBase = 0x63C0; // plus the tries left
constexpr int kBadArgument = 0x6A80;

int lastError = 0;

std::string CardFolder() {
    char base[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base)))
        ::GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "\\TarvoIC";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string Ini() {
    return CardFolder() + "\\card.ini";
}

std::string Setting(const char* key, const char* fallback) {
    char value[128] = {};
    ::GetPrivateProfileStringA("card", key, fallback, value, sizeof(value), Ini().c_str());
    return value;
}

int Fail(int code) {
    lastError = code;
    return code;
}

bool Present() {
    const std::string state = Setting("state", "none");
    return state == "new" || state == "old";
}

int CheckPin(const char* pin) {
    if (!Present()) return Fail(kNoCard);
    int tries = ::GetPrivateProfileIntA("card", "tries", kPinTries, Ini().c_str());
    if (tries <= 0) return Fail(kPinLocked);
    if (pin && Setting("pin", "12345678") == pin) {
        ::WritePrivateProfileStringA("card", "tries", std::to_string(kPinTries).c_str(), Ini().c_str());
        lastError = 0;
        return 0;
    }
    --tries;
    ::WritePrivateProfileStringA("card", "tries", std::to_string(tries).c_str(), Ini().c_str());
    return Fail(tries > 0 ? kWrongPinBase + tries : kPinLocked);
}

std::string RecordPath(const char* map, const char* name) {
    return CardFolder() + "\\" + map + "\\" + name;
}

bool ValidSpec(const CardFileSpec* fileSpec) {
    return fileSpec && fileSpec->map &&
           (std::strcmp(fileSpec->map, "map00") == 0 || std::strcmp(fileSpec->map, "map01") == 0) &&
           fileSpec->names;
}

} // namespace

extern "C" {

int __cdecl scard_CheckCardExist(void) {
    if (!Present()) return Fail(kNoCard);
    lastError = 0;
    return 0;
}

int __cdecl scard_Verify_Pin(const char* pin) {
    return CheckPin(pin);
}

int __cdecl scard_GetLastErrorCode(void) {
    return lastError;
}

int __cdecl scard_GetFile_Multi_Ex(const CardFileSpec* fileSpec, void** buffers, uint32_t* lengths) {
    if (!ValidSpec(fileSpec) || !lengths) return Fail(kBadArgument);
    if (int rc = CheckPin(fileSpec->pin)) return rc;
    bool any = false;
    for (int i = 0; fileSpec->names[i]; ++i) {
        FILE* file = std::fopen(RecordPath(fileSpec->map, fileSpec->names[i]).c_str(), "rb");
        std::vector<unsigned char> data;
        if (file) {
            unsigned char chunk[512];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
                data.insert(data.end(), chunk, chunk + n);
            std::fclose(file);
        }
        if (!data.empty()) any = true;
        if (buffers && buffers[i]) {
            if (data.size() > lengths[i]) return Fail(kWrongLength);
            std::memcpy(buffers[i], data.data(), data.size());
        }
        lengths[i] = static_cast<uint32_t>(data.size());
    }
    return any ? 0 : Fail(kRecordMissing);
}

int __cdecl scard_PutFile_Multi_Ex(const CardFileSpec* fileSpec, void** buffers, uint32_t* lengths) {
    if (!ValidSpec(fileSpec) || !lengths) return Fail(kBadArgument);
    if (int rc = CheckPin(fileSpec->pin)) return rc;
    const std::string map = CardFolder() + "\\" + fileSpec->map;
    if (!::CreateDirectoryA(map.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        return Fail(kWrongLength);
    for (int i = 0; fileSpec->names[i]; ++i) {
        const std::string path = RecordPath(fileSpec->map, fileSpec->names[i]);
        if (lengths[i] == 0) {
            if (!Erased(path)) return Fail(kWrongLength);
            continue;
        }
        if (!buffers || !buffers[i]) return Fail(kBadArgument);
        if (!Stored(path, buffers[i], lengths[i])) return Fail(kWrongLength);
    }
    return 0;
}

int __cdecl scard_Available_2048Key(const CardFileSpec* fileSpec) {
    if (!fileSpec) return Fail(kBadArgument);
    if (!Present()) return Fail(kNoCard);
    return Setting("state", "none") == "new" ? 0 : 1;
}

int __cdecl scard_CleanUp(void) {
    return 0;
}

} // extern "C"
