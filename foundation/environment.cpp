#include "foundation/environment.h"

#include "foundation/error_report.h"
#include "foundation/files.h"
#include "foundation/owner.h"
#include "foundation/registry.h"
#include "foundation/scoped_value.h"
#include "foundation/windows_version.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace tarvo {

HINSTANCE ModuleInstance = nullptr;
int OsVersionCode = kOsOther;
int ProcessIntegrityClass = 0;
CAnsiString CacheFolder;

namespace {

constexpr char kIcMediaCheck[] = "IC_MEDIA_CHECK";
constexpr char kIcInterface[] = "IC_INTERFACE";
constexpr char kIcMediaList[] = "IC_MEDIA_LIST";
// Configurations below this level carry smart-card settings of an older
// card module; they are dropped so the module's defaults apply.
constexpr DWORD kIcConfigLevel = 3;
constexpr int kShellMissing = 1002;
constexpr USHORT kMachineArm64 = 0xAA64;

using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
using SHGetFolderPathAFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);

template <typename F> F Lookup(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// Looked up before the entry function runs.
const IsWow64ProcessFn g_isWow64Process =
    Lookup<IsWow64ProcessFn>(::GetModuleHandleA("kernel32.dll"), "IsWow64Process");
const IsWow64Process2Fn g_isWow64Process2 =
    Lookup<IsWow64Process2Fn>(::GetModuleHandleA("kernel32.dll"), "IsWow64Process2");

} // namespace

int OsVersionCodeFor(DWORD platform, DWORD major, DWORD minor) {
    if (major > 5) return kOsVistaOrLater;
    if (major == 5) return minor == 1 ? kOsXp : minor == 0 ? kOs2000 : kOsOther;
    const bool nt = platform == VER_PLATFORM_WIN32_NT;
    if (major < 4 || minor == 0) return nt ? kOsNt4 : kOs95;
    if (nt) return kOsOther;
    return minor < 90 ? kOs98 : kOsMe;
}

int QueryOsVersionCode() {
    OSVERSIONINFOA info;
    if (!QueryWindowsVersion(info)) return kOsOther;
    return OsVersionCodeFor(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}

void MigrateIcConfig() {
    const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey);
    if (!key) return;
    DWORD level = 0;
    RegGetDword(key.get(), kIcMediaCheck, &level, 0);
    if (level < kIcConfigLevel) {
        RegDeleteValueLocked(key.get(), kIcInterface);
        RegDeleteValueLocked(key.get(), kIcMediaList);
        RegSetDword(key.get(), kIcMediaCheck, kIcConfigLevel);
    }
}

void InitEnvironment() {
    OsVersionCode = QueryOsVersionCode();
    if (OsVersionCode != kOsVistaOrLater) return;
    ProcessIntegrityClass = GetIntegrityLevel(nullptr);

    // A folder that cannot be made is passed over; the host starts with no
    // error recorded.
    ScopedValue<int> keepCode(LastErrorCode, LastErrorCode);
    char dataFolder[kLogPathMax + 1] = {};
    // Without a profile folder there is no data folder: no cache folder is
    // named (its removal at unload would otherwise aim at "\cache" on the
    // current drive) and no log path is registered.
    if (GetLocalLowDir(dataFolder, kLogPathMax) <= 0) return;
    MakeDirectoryEx(dataFolder, 0);
    CacheFolder.Format("%s\\cache", dataFolder);
    CAnsiString logPath;
    logPath.Format("%s\\%s", dataFolder, kLogFileName);

    const RegKey key = RegOpenConfigKey(kReportKeyPath, kReportSubkey);
    if (!key) return;
    char current[kLogPathMax + 1];
    if (RegGetString(key.get(), kLogFileValue, current, nullptr, kLogPathMax) != ERROR_SUCCESS)
        RegSetString(key.get(), kLogFileValue, logPath);
}

void CleanupCacheDir() {
    if (OsVersionCode == kOsVistaOrLater && !CacheFolder.IsEmpty()) RemoveDirEx(CacheFolder, 0);
}

int GetIntegrityLevel(HANDLE process) {
    KernelHandle token;
    if (!::OpenProcessToken(process ? process : ::GetCurrentProcess(), TOKEN_QUERY, token.put())) return -3;
    DWORD size = 0;
    if (::GetTokenInformation(token.get(), TokenIntegrityLevel, nullptr, 0, &size) ||
        ::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return 0;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
    if (!buffer) return -1;
    if (!::GetTokenInformation(token.get(), TokenIntegrityLevel, buffer.get(), size, &size)) return 0;
    const auto* label = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.get());
    const DWORD rid =
        *::GetSidSubAuthority(label->Label.Sid, *::GetSidSubAuthorityCount(label->Label.Sid) - 1);
    if (rid < SECURITY_MANDATORY_MEDIUM_RID) return kIntegrityLow;
    if (rid < SECURITY_MANDATORY_HIGH_RID) return kIntegrityMedium;
    return kIntegrityHigh;
}

int GetLocalLowDir(char* out, int maximum) {
    if (!out || maximum < 0) return -1;
    char profile[MAX_PATH * 2];
    const DWORD length = ::GetEnvironmentVariableA("USERPROFILE", profile, sizeof profile);
    if (length == 0 || length >= sizeof profile) return -1;
    const int written =
        std::snprintf(out, static_cast<std::size_t>(maximum) + 1, "%s\\%s", profile, kLocalLowFolder);
    return written > maximum ? maximum : written;
}

void GetProgramFilesDir(char* out, int size) {
    if (!out || size <= 0) return;
    out[0] = '\0';
    const DWORD length = ::GetEnvironmentVariableA("ProgramFiles", out, static_cast<DWORD>(size));
    if (length > 0 && length < static_cast<DWORD>(size)) return;
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    if (char* separator = std::strchr(system, '\\')) *separator = '\0';
    std::snprintf(out, static_cast<std::size_t>(size), "%s\\Program Files", system);
}

int GetUserCertDir(char* out, int size, int* error) {
    char folder[MAX_PATH * 2] = {};
    if (OsVersionCode == kOsVistaOrLater) {
        ModuleHandle shell(::LoadLibraryA("shell32.dll"));
        if (!shell) {
            if (error) *error = kShellMissing;
            return 0;
        }
        char profile[MAX_PATH] = {};
        auto getFolderPath = Lookup<SHGetFolderPathAFn>(shell.get(), "SHGetFolderPathA");
        if (getFolderPath && SUCCEEDED(getFolderPath(nullptr, CSIDL_PROFILE, nullptr, 0, profile)))
            std::snprintf(folder, sizeof folder, "%s\\%s\\", profile, kLocalLowFolder);
    } else {
        // Released afterwards only when it was loaded here.
        ModuleHandle loaded;
        if (!::GetModuleHandleA("shell32.dll")) {
            loaded.reset(::LoadLibraryA("shell32.dll"));
            if (!loaded) {
                if (error) *error = kShellMissing;
                return 0;
            }
        }
        char programFiles[MAX_PATH] = {};
        GetProgramFilesDir(programFiles, sizeof programFiles);
        std::snprintf(folder, sizeof folder, "%s\\%s\\", programFiles, kProgramFilesCertFolder);
    }
    if (!out || size <= 0) return 0;
    std::snprintf(out, static_cast<std::size_t>(size), "%s", folder);
    return static_cast<int>(std::strlen(out));
}

int IsWindows64() {
    BOOL wow64 = FALSE;
    if (g_isWow64Process && g_isWow64Process(::GetCurrentProcess(), &wow64) && wow64) return 1;
    USHORT processMachine = 0, nativeMachine = 0;
    if (g_isWow64Process2 && g_isWow64Process2(::GetCurrentProcess(), &processMachine, &nativeMachine))
        return nativeMachine == kMachineArm64 ? 1 : 0;
    return 0;
}

bool StartDetached(const char* application, char* commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(application, commandLine, nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                          nullptr, &startup, &process))
        return false;
    KernelHandle thread(process.hThread), started(process.hProcess);
    return true;
}

} // namespace tarvo
