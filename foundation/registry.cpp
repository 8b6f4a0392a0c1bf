#include "foundation/registry.h"

#include "foundation/windows_version.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace tarvo {

namespace {

constexpr char kRegistryMutexName[] = "MutexToProtRegistry";
constexpr DWORD kRegistryLockWaitMs = 30000;
constexpr char kRedirectWord[] = "Kestrelia";
constexpr char kRedirectRoot[] = "Software\\AppDataLow\\";
constexpr DWORD kDwordQueryBytes = 1024;
constexpr DWORD kStringQueryBytes = 2048;
// A stored 65535 is taken as "unset" and reads as the default.
constexpr DWORD kDwordUnset = 65535;

int g_osFamily = -1;

// Holds the registry lock (if it could be had) for one write.
class RegistryLock {
public:
    RegistryLock() : handle_(LockRegistry()) {}
    ~RegistryLock() { UnlockRegistry(handle_); }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

private:
    HANDLE handle_;
};

} // namespace

int GetOsFamily() {
    if (g_osFamily != -1) return g_osFamily;
    OSVERSIONINFOA info;
    if (!QueryWindowsVersion(info)) return g_osFamily = 0;
    g_osFamily = (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 5) ? 1 : 2;
    return g_osFamily;
}

RegKey RegOpenKeyUnder(HKEY root, const char* path, const char* subkey, LONG* result) {
    std::string full = path ? path : "";
    if (GetOsFamily() == 1) {
        const std::size_t at = full.find(kRedirectWord);
        if (at != std::string::npos) full = kRedirectRoot + full.substr(at);
    }
    if (subkey && *subkey) full += '\\', full += subkey;
    RegKey key;
    const LONG created = ::RegCreateKeyExA(root, full.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    if (created != ERROR_SUCCESS) key.release();
    if (result) *result = created;
    return key;
}

RegKey RegOpenConfigKey(const char* path, const char* subkey, LONG* result) {
    return RegOpenKeyUnder(HKEY_CURRENT_USER, path, subkey, result);
}

LONG RegCloseKeyPair(RegKey& key) {
    if (!key) return ERROR_INVALID_HANDLE;
    return ::RegCloseKey(key.release());
}

LONG RegGetDword(HKEY key, const char* name, DWORD* out, DWORD defaultValue) {
    BYTE data[kDwordQueryBytes];
    std::memset(data, 0xFF, sizeof data);
    DWORD type = 0, size = sizeof data;
    LONG result = ::RegQueryValueExA(key, name, nullptr, &type, data, &size);
    if (result == ERROR_FILE_NOT_FOUND) {
        *out = defaultValue;
        return RegSetDword(key, name, defaultValue);
    }
    if (result != ERROR_SUCCESS) {
        *out = defaultValue;
        return result;
    }
    if (type != REG_DWORD) {
        result = kRegWrongType;
    } else {
        std::memcpy(out, data, sizeof(DWORD));
    }
    DWORD first;
    std::memcpy(&first, data, sizeof first);
    if (first == kDwordUnset) *out = defaultValue;
    return result;
}

LONG RegGetString(HKEY key, const char* name, char* out, const char* defaultText, DWORD maximum) {
    std::memset(out, 0, maximum);
    auto putDefault = [&] {
        if (defaultText && std::strlen(defaultText) <= maximum) std::strcpy(out, defaultText);
    };
    // One spare zero byte: a stored text need not carry its terminator.
    char data[kStringQueryBytes + 1] = {};
    DWORD type = 0, size = kStringQueryBytes;
    const LONG result = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    if (result == ERROR_SUCCESS && size > 0) {
        if (type != REG_SZ) {
            putDefault();
            return kRegWrongType;
        }
        const std::size_t length = std::strlen(data);
        if (length > maximum) {
            std::memcpy(out, data, maximum);
            out[maximum] = '\0';
            return kRegTextTooLong;
        }
        if (length > 0) {
            std::memcpy(out, data, length + 1);
            return ERROR_SUCCESS;
        }
        putDefault();
        return ERROR_SUCCESS;
    }
    if (result == ERROR_FILE_NOT_FOUND || result == ERROR_SUCCESS) {
        if (!defaultText) return result;
        if (std::strlen(defaultText) > maximum) return kRegTextTooLong;
        std::strcpy(out, defaultText);
        return RegSetString(key, name, defaultText);
    }
    putDefault();
    return result;
}

LONG RegSetDword(HKEY key, const char* name, DWORD value) {
    RegistryLock lock;
    return ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG RegSetString(HKEY key, const char* name, const char* text) {
    if (!text) return ERROR_SUCCESS;
    RegistryLock lock;
    return ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                            static_cast<DWORD>(std::strlen(text)));
}

LONG RegDeleteValueLocked(HKEY key, const char* name) {
    RegistryLock lock;
    return ::RegDeleteValueA(key, name);
}

HANDLE LockRegistry() {
    KernelHandle mutex(::CreateMutexA(nullptr, FALSE, kRegistryMutexName));
    if (!mutex) return nullptr;
    if (::WaitForSingleObject(mutex.get(), kRegistryLockWaitMs) == WAIT_OBJECT_0) return mutex.release();
    // Timed out, abandoned or failed: the write goes ahead unlocked.
    ::ReleaseMutex(mutex.get());
    return nullptr;
}

void UnlockRegistry(HANDLE lock) {
    if (!lock) return;
    ::ReleaseMutex(lock);
    ::CloseHandle(lock);
}

bool ReadConfigSwitch(const char* name, const char* defaultText) {
    // The first character decides; a longer text is cut, which changes nothing.
    constexpr DWORD kSwitchTextMax = 10;
    char text[kSwitchTextMax + 1] = {};
    const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey);
    // Without a key the read fails and gives the default.
    RegGetString(key.get(), name, text, defaultText, kSwitchTextMax);
    return text[0] == 't';
}

DWORD ReadConfigDword(const char* name, DWORD defaultValue) {
    DWORD value = defaultValue;
    if (const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey))
        RegGetDword(key.get(), name, &value, defaultValue);
    return value;
}

LONG WriteConfigText(const char* name, const char* text) {
    LONG opened;
    const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey, &opened);
    return key ? RegSetString(key.get(), name, text) : opened;
}

LONG WriteConfigDword(const char* name, DWORD value) {
    LONG opened;
    const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey, &opened);
    return key ? RegSetDword(key.get(), name, value) : opened;
}

} // namespace tarvo
