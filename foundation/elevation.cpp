#include "foundation/elevation.h"

#include "foundation/ansi_string.h"
#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "outside/TarvoAD.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace tarvo {

namespace {

using outside::ITarvo;

constexpr HRESULT kNotActivated = -1;
constexpr HRESULT kServerExecFailure = static_cast<HRESULT>(0x80080015);
constexpr HRESULT kModuleNotFound = static_cast<HRESULT>(0x8007007E);
constexpr HRESULT kWrongThread = static_cast<HRESULT>(0x8001010E);
constexpr DWORD kLookupRetryMs = 500;
constexpr DWORD kLookupLastRetryMs = 2000;
constexpr DWORD kActivationRetryMs = 1000;
constexpr DWORD kRegisterPollMs = 400;
constexpr int kRegisterPolls = 10;
constexpr int kMonikerMax = 300;
constexpr int kMonikerLogMax = 100;
constexpr INT_PTR kShellExecuteFailed = 32;

HRESULT g_activation = kNotActivated;
ITarvo* g_helper = nullptr;

// Whether the client initialised COM on a thread is the thread's own fact:
// only that thread may undo it, and only once.
class ThreadComFlag {
public:
    ThreadComFlag() : slot_(::TlsAlloc()) {}
    ~ThreadComFlag() {
        if (slot_ != TLS_OUT_OF_INDEXES) ::TlsFree(slot_);
    }
    bool IsSet() const { return slot_ != TLS_OUT_OF_INDEXES && ::TlsGetValue(slot_) != nullptr; }
    void Set(bool on) {
        if (slot_ != TLS_OUT_OF_INDEXES) ::TlsSetValue(slot_, on ? reinterpret_cast<void*>(1) : nullptr);
    }

private:
    DWORD slot_;
};
ThreadComFlag g_comInitialised;

template <typename... Args> void Log(int component, const char* format, Args... args) {
    CAnsiString text;
    text.Format(format, args...);
    LogErrorReport(component, 0, text);
}
void Log(int component, const char* text) {
    LogErrorReport(component, 0, text);
}

bool LookUpHelperClass(HRESULT* result) {
    CLSID found;
    *result = ::CLSIDFromProgID(outside::kTarvoAdProgIdWide, &found);
    return SUCCEEDED(*result);
}

bool IsRegistrationFailure(HRESULT result) {
    return result == kServerExecFailure || result == kModuleNotFound;
}

HRESULT Activate() {
    g_activation = CoCreateInstanceAsAdmin(nullptr, outside::kTarvoAdClassId, outside::kTarvoInterfaceId,
                                           reinterpret_cast<void**>(&g_helper));
    return g_activation;
}

bool FileExists(const char* path) {
    return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// One helper operation with the scheme every operation shares: a fresh
// activation on this thread when the object belongs to another.
template <typename Call>
int CallHelper(Call call, int logComponent, const CAnsiString& callLog, const char* failureFormat) {
    for (int attempt = 0;; ++attempt) {
        if (!GetCoFileInterface()) {
            Log(kCompStorage, "GetCoFileInterface Find Error");
            return -1;
        }
        Log(logComponent, callLog);
        const HRESULT result = call(g_helper);
        if (SUCCEEDED(result)) return 0;
        if (result == kWrongThread && attempt == 0) {
            Log(kCompStorage, " CoCreateInstance Retry the other thread Com init 0x8001010E ");
            g_activation = kNotActivated;
            continue;
        }
        Log(kCompStorage, failureFormat, static_cast<unsigned>(result));
        return -1;
    }
}

} // namespace

int GetCoFileInterface() {
    if (!g_comInitialised.IsSet()) {
        const HRESULT init = ::CoInitialize(nullptr);
        if (FAILED(init)) {
            Log(kCompStorage, "CoInitialize error [%d] [%X] == 0  ", static_cast<int>(init),
                static_cast<unsigned>(init));
            return 0;
        }
        Log(kCompStorage, "CoInitialize success [%X] == 0  ", static_cast<unsigned>(::GetCurrentThreadId()));
        g_comInitialised.Set(true);
    }
    if (g_activation >= 0) return 1;

    HRESULT lookup;
    if (!LookUpHelperClass(&lookup)) {
        Log(kCompStorage, "Com Object registry information is not exist [%X] == 0  ",
            static_cast<unsigned>(lookup));
        if (RegisterElevationServer() != 0) return 0;
        ::Sleep(kLookupRetryMs);
        if (!LookUpHelperClass(&lookup)) {
            Log(kCompInterface, " Com Object registry information is not exist too! what's wrong");
            ::Sleep(kLookupLastRetryMs);
            if (!LookUpHelperClass(&lookup)) return 0;
        }
    }

    if (Activate() >= 0) {
        Log(kCompStorage, " CoCreateInstanceAsAdmin SUCCESS : CoCreateInstance ");
        return 1;
    }
    Log(kCompStorage, "CoCreateInstanceAsAdmin ERROR [%X] == 0  ", static_cast<unsigned>(g_activation));
    if (IsRegistrationFailure(g_activation)) {
        const int registered = RegisterElevationServer();
        if (registered == 0 || registered == 1) {
            if (registered == 1) ::Sleep(kActivationRetryMs);
            if (Activate() >= 0) {
                Log(kCompStorage, " CoCreateInstanceAsAdmin try after TARVOTM SUCCESS  ");
                return 1;
            }
            Log(kCompStorage, "CoCreateInstanceAsAdmin error retry two  [%X] == 0  ",
                static_cast<unsigned>(g_activation));
            if (IsRegistrationFailure(g_activation)) {
                ::Sleep(kActivationRetryMs);
                if (Activate() >= 0) {
                    Log(kCompStorage, " CoCreateInstanceAsAdmin retry sleep(5000) after TARVOTM SUCCESS  ");
                    return 1;
                }
            }
        }
    }
    return 0;
}

int InitElevationHelper() {
    return GetCoFileInterface() == 1 ? 0 : -1;
}

int CheckAdminHelper() {
    if (ProcessIntegrityClass < kIntegrityMedium) return 0;
    return InitElevationHelper();
}

HRESULT CoCreateInstanceAsAdmin(HWND owner, REFCLSID classId, REFIID interfaceId, void** out) {
    wchar_t classText[64];
    if (!::StringFromGUID2(classId, classText, 64)) return -1;
    wchar_t moniker[kMonikerMax + 1];
    if (std::swprintf(moniker, kMonikerMax + 1, L"Elevation:Administrator!new:%ls", classText) < 0) return -1;
    char narrow[kMonikerLogMax + 1] = {};
    ::WideCharToMultiByte(CP_ACP, 0, moniker, -1, narrow, kMonikerLogMax, nullptr, nullptr);
    Log(kCompStorage, narrow);

    BIND_OPTS3 options;
    ZeroMemory(&options, sizeof options);
    options.cbStruct = sizeof options;
    options.dwClassContext = CLSCTX_LOCAL_SERVER;
    options.hwnd = owner;
    return ::CoGetObject(moniker, &options, interfaceId, out);
}

int RegisterElevationServer() {
    char tool[MAX_PATH * 2] = {};
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    std::snprintf(tool, sizeof tool, "%s\\%s", system, outside::kTarvoTmFileName);
    if (!FileExists(tool)) {
        Log(kCompStorage, "TarvoTM is not exist in %s", tool);
        // Then beside this library, where the suite installs its parts; never
        // the host's current folder, whose content nobody vouches for.
        char own[MAX_PATH] = {};
        ::GetModuleFileNameA(ModuleInstance, own, MAX_PATH);
        if (char* slash = std::strrchr(own, '\\')) *slash = '\0';
        std::snprintf(tool, sizeof tool, "%s\\%s", own, outside::kTarvoTmFileName);
        if (!FileExists(tool)) {
            Log(kCompStorage, "TarvoTM is not exist in %s", tool);
            return -1;
        }
    }
    const auto started = reinterpret_cast<INT_PTR>(
        ::ShellExecuteA(nullptr, "open", tool, outside::kTarvoTmRegister, nullptr, SW_SHOWNORMAL));
    if (started <= kShellExecuteFailed) {
        Log(kCompStorage, "ShellExecute regsvr Error code %d", static_cast<int>(started));
        return -2;
    }
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    char server[MAX_PATH * 2];
    std::snprintf(server, sizeof server, "%s\\%s", windows, outside::kTarvoAdFileName);
    for (int poll = 0; poll < kRegisterPolls; ++poll) {
        ::Sleep(kRegisterPollMs);
        if (FileExists(server)) {
            Log(kCompStorage, "ShellExecute regsvr TarvoTM OK");
            return 0;
        }
    }
    Log(kCompStorage, "ShellExecute regsvr TarvoTM OK but not confirm");
    return 1;
}

int MakeDirectoryAsAdminCom(const char* folder) {
    CAnsiString callLog;
    callLog.Format("raw_MakeDirectoryAsAdmin(Com) Call: [%s] ", folder);
    return CallHelper([&](ITarvo* helper) { return helper->MakeDirectoryAsAdmin(folder); }, kCompInterface,
                      callLog, " raw_MakeDirectoryAsAdmin is FAILED : CoCreateInstance ");
}

int RemoveDirAsAdminCom(const char* folder) {
    CAnsiString callLog;
    callLog.Format("raw_RemoveDirAsAdmin(Com) Call: [%s] ", folder);
    return CallHelper([&](ITarvo* helper) { return helper->RemoveDirAsAdmin(folder); }, kCompStorage, callLog,
                      " raw_RemoveDirAsAdmin is FAILED : CoCreateInstance ");
}

int CopyAsAdminCom(const char* source, const char* target) {
    CAnsiString callLog;
    callLog.Format("CopyAsAdmin(Com) Call: [%s] -> [%s]", source, target);
    return CallHelper([&](ITarvo* helper) { return helper->CopyAsAdmin(source, target); }, kCompStorage,
                      callLog, " pITarvo->raw_CopyAsAdmin FAILED  code = 0x8001010E [%X]");
}

void ComUninitialize() {
    if (!g_comInitialised.IsSet()) return;
    ::CoUninitialize();
    Log(kCompStorage, " CoUninitialize is called called  [%X]",
        static_cast<unsigned>(::GetCurrentThreadId()));
    g_comInitialised.Set(false);
}

} // namespace tarvo
