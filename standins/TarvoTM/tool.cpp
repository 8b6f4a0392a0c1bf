// The suite's tool, stand-in for development. "invoke=regsvr" places the
// elevation helper's server in the Windows folder and registers it;
// "invoke=config" opens a small configuration window; "-Embedding" serves
// the elevation moniker's class as a local server. Every other run
// records its command line under HKCU\Software\TarvoTM ("LastInvoke", and a
// count in "Runs") so that a test can tell that the tool was started and how.
#include "outside/TarvoAD.h"
#include "standins/TarvoAD/registration.h"

#include <windows.h>
#include <objbase.h>
#include <objidl.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kRecordKey[] = "Software\\TarvoTM";
constexpr int kCloseButton = 1;
// The local server ends this long after it last handed out its class object.
constexpr DWORD kServerIdleMs = 10000;
constexpr UINT_PTR kIdleTimer = 1;

bool SetClassesValue(const char* path, const char* value) {
    HKEY key;
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != 0)
        return false;
    const LONG result = ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                         static_cast<DWORD>(std::strlen(value) + 1));
    ::RegCloseKey(key);
    return result == 0;
}

// The elevation moniker's class: this program as its local server.
bool RegisterMonikerServer() {
    wchar_t wide[64];
    ::StringFromGUID2(tarvo::standin::kElevationMonikerClassId, wide, 64);
    char id[64], path[160], command[MAX_PATH + 2];
    std::snprintf(id, sizeof id, "%ls", wide);
    char self[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::snprintf(command, sizeof command, "\"%s\"", self);
    std::snprintf(path, sizeof path, "CLSID\\%s\\LocalServer32", id);
    bool ok = SetClassesValue(path, command);
    std::snprintf(path, sizeof path, "CLSID\\%s\\ProgID", id);
    ok = ok && SetClassesValue(path, tarvo::standin::kElevationProgId);
    std::snprintf(path, sizeof path, "%s\\CLSID", tarvo::standin::kElevationProgId);
    return ok && SetClassesValue(path, id);
}

DWORD g_lastServed = 0;

// The moniker's class object as the local server holds it: it is only ever
// sent to a caller, by value, and received there as the in-process class of
// the helper's server.
class MonikerClassObject final : public IMarshal, public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IClassFactory || iid == IID_IParseDisplayName)
            *out = static_cast<IClassFactory*>(this);
        if (iid == IID_IMarshal) *out = static_cast<IMarshal*>(this);
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** out) override {
        *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID* id) override {
        *id = tarvo::standin::kElevationUnmarshalClassId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD* size) override {
        *size = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override {
        g_lastServed = ::GetTickCount();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return S_OK; }
};

void CALLBACK CheckIdle(HWND, UINT, UINT_PTR, DWORD) {
    if (::GetTickCount() - g_lastServed > kServerIdleMs) ::PostQuitMessage(0);
}

int ServeMonikerClass() {
    if (FAILED(::CoInitialize(nullptr))) return 6;
    static MonikerClassObject classObject;
    DWORD cookie = 0;
    g_lastServed = ::GetTickCount();
    if (FAILED(::CoRegisterClassObject(tarvo::standin::kElevationMonikerClassId,
                                       static_cast<IClassFactory*>(&classObject), CLSCTX_LOCAL_SERVER,
                                       REGCLS_MULTIPLEUSE, &cookie))) {
        ::CoUninitialize();
        return 7;
    }
    ::SetTimer(nullptr, kIdleTimer, 1000, CheckIdle);
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) ::DispatchMessageA(&message);
    ::CoRevokeClassObject(cookie);
    ::CoUninitialize();
    return 0;
}

void RecordInvocation(const char* commandLine) {
    HKEY key;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kRecordKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                          nullptr) != 0)
        return;
    ::RegSetValueExA(key, "LastInvoke", 0, REG_SZ, reinterpret_cast<const BYTE*>(commandLine),
                     static_cast<DWORD>(std::strlen(commandLine) + 1));
    DWORD runs = 0, size = sizeof runs;
    ::RegQueryValueExA(key, "Runs", nullptr, nullptr, reinterpret_cast<BYTE*>(&runs), &size);
    ++runs;
    ::RegSetValueExA(key, "Runs", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&runs), sizeof runs);
    ::RegCloseKey(key);
}

int RegisterHelper() {
    char source[MAX_PATH];
    ::GetModuleFileNameA(nullptr, source, MAX_PATH);
    if (char* slash = std::strrchr(source, '\\')) slash[1] = '\0';
    std::strncat(source, tarvo::outside::kTarvoAdFileName, MAX_PATH - std::strlen(source) - 1);
    char windows[MAX_PATH], target[MAX_PATH * 2];
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    std::snprintf(target, sizeof target, "%s\\%s", windows, tarvo::outside::kTarvoAdFileName);
    if (!::CopyFileA(source, target, FALSE) && ::GetFileAttributesA(target) == INVALID_FILE_ATTRIBUTES)
        return 2;
    HMODULE server = ::LoadLibraryA(target);
    if (!server) return 3;
    using RegisterFn = HRESULT(STDAPICALLTYPE*)();
    auto doRegister =
        reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(::GetProcAddress(server, "DllRegisterServer")));
    const HRESULT result = doRegister ? doRegister() : E_FAIL;
    ::FreeLibrary(server);
    if (FAILED(result)) return 4;
    return RegisterMonikerServer() ? 0 : 5;
}

LRESULT CALLBACK ConfigProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        HWND text = ::CreateWindowExA(
            0, "STATIC", "인증서 프로그램 환경 설정 (개발용)\r\nCertificate program settings (development)",
            WS_CHILD | WS_VISIBLE, 16, 16, 400, 48, window, nullptr, nullptr, nullptr);
        HWND close =
            ::CreateWindowExA(0, "BUTTON", "닫기 / Close", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 296, 76,
                              120, 28, window, reinterpret_cast<HMENU>(kCloseButton), nullptr, nullptr);
        const WPARAM font = reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT));
        ::SendMessageA(text, WM_SETFONT, font, FALSE);
        ::SendMessageA(close, WM_SETFONT, font, FALSE);
        return 0;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kCloseButton) ::DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcA(window, message, wParam, lParam);
    }
}

int ShowConfiguration(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ConfigProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = "TarvoTMConfig";
    ::RegisterClassA(&windowClass);
    HWND window =
        ::CreateWindowExA(0, "TarvoTMConfig", "TarvoTM 환경 설정", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                          CW_USEDEFAULT, CW_USEDEFAULT, 448, 160, nullptr, nullptr, instance, nullptr);
    if (!window) return 5;
    ::ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    if (std::strstr(commandLine, "Embedding")) return ServeMonikerClass();
    RecordInvocation(commandLine);
    if (std::strstr(commandLine, "invoke=regsvr")) return RegisterHelper();
    if (std::strstr(commandLine, "invoke=config")) return ShowConfiguration(instance);
    return 1;
}
