// Elevation helper stand-in: development only. The helper object does its
// file work in the calling process (the test process already has the rights
// a real helper would gain), and answers calls from a thread other than the
// one that activated it as a proxy of an out-of-process server does.
#include "outside/TarvoAD.h"
#include "standins/TarvoAD/registration.h"

#include <objbase.h>
#include <objidl.h>

#include <cstdio>
#include <new>
#include <cstring>
#include <cwchar>
#include <string>

using tarvo::outside::ITarvo;
using tarvo::outside::kTarvoAdClassId;
using tarvo::outside::kTarvoInterfaceId;
using tarvo::standin::kElevationMonikerClassId;
using tarvo::standin::kElevationUnmarshalClassId;

namespace {

HINSTANCE g_module = nullptr;
LONG g_objects = 0;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

HRESULT LastError() {
    return HRESULT_FROM_WIN32(::GetLastError());
}

bool MakeTree(const std::string& path) {
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) continue;
        const std::string prefix = path.substr(0, i);
        if (prefix.size() <= 2 && prefix.back() == ':') continue;
        if (::GetFileAttributesA(prefix.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !::CreateDirectoryA(prefix.c_str(), nullptr))
            return false;
    }
    return true;
}

bool RemoveTree(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (!std::strcmp(found.cFileName, ".") || !std::strcmp(found.cFileName, "..")) continue;
            const std::string path = folder + "\\" + found.cFileName;
            ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            const bool ok = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                                ? RemoveTree(path)
                                : ::DeleteFileA(path.c_str()) != 0;
            if (!ok) {
                ::FindClose(find);
                return false;
            }
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    return ::RemoveDirectoryA(folder.c_str()) != 0;
}

// Copies beside the target and moves over it, so a failed copy leaves the
// target as it was.
bool CopyWhole(const char* source, const char* target) {
    const std::string staged = std::string(target) + ".tvcopy";
    if (!::CopyFileA(source, staged.c_str(), FALSE)) return false;
    ::SetFileAttributesA(target, FILE_ATTRIBUTE_NORMAL);
    if (!::MoveFileExA(staged.c_str(), target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileA(staged.c_str());
        return false;
    }
    return true;
}

bool CopyTree(const std::string& source, const std::string& target) {
    if (!MakeTree(target)) return false;
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((source + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return true;
    bool ok = true;
    do {
        if (!std::strcmp(found.cFileName, ".") || !std::strcmp(found.cFileName, "..")) continue;
        const std::string from = source + "\\" + found.cFileName, to = target + "\\" + found.cFileName;
        ok = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CopyTree(from, to)
                                                                 : CopyWhole(from.c_str(), to.c_str());
    } while (ok && ::FindNextFileA(find, &found));
    ::FindClose(find);
    return ok;
}

template <typename Interface> class RefCounted : public Interface {
public:
    RefCounted() { ::InterlockedIncrement(&g_objects); }
    virtual ~RefCounted() { ::InterlockedDecrement(&g_objects); }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = ::InterlockedDecrement(&refs_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

private:
    LONG refs_ = 1;
};

class Helper final : public RefCounted<ITarvo> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == kTarvoInterfaceId) {
            *out = static_cast<ITarvo*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ReservedSlot1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReservedSlot3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MakeDirectoryAsAdmin(const char* folder) override {
        if (!OnOwnThread()) return RPC_E_WRONG_THREAD;
        if (!folder || !*folder) return E_INVALIDARG;
        return MakeTree(folder) ? S_OK : LastError();
    }
    HRESULT STDMETHODCALLTYPE RemoveDirAsAdmin(const char* folder) override {
        if (!OnOwnThread()) return RPC_E_WRONG_THREAD;
        if (!folder || !*folder) return E_INVALIDARG;
        return RemoveTree(folder) ? S_OK : LastError();
    }
    HRESULT STDMETHODCALLTYPE CopyAsAdmin(const char* source, const char* target) override {
        if (!OnOwnThread()) return RPC_E_WRONG_THREAD;
        if (!source || !target) return E_INVALIDARG;
        return CopyWhole(source, target) ? S_OK : LastError();
    }
    HRESULT STDMETHODCALLTYPE CopyDirAsAdmin(const char* source, const char* target) override {
        if (!OnOwnThread()) return RPC_E_WRONG_THREAD;
        if (!source || !target) return E_INVALIDARG;
        return CopyTree(source, target) ? S_OK : LastError();
    }

private:
    bool OnOwnThread() const { return ::GetCurrentThreadId() == thread_; }
    DWORD thread_ = ::GetCurrentThreadId();
};

// Stored path of a class's server file, or "" when not registered.
std::string RegisteredServer(REFCLSID classId) {
    wchar_t text[64];
    ::StringFromGUID2(classId, text, 64);
    char key[128];
    std::snprintf(key, sizeof key, "CLSID\\%ls\\InprocServer32", text);
    char value[MAX_PATH] = {};
    LONG size = sizeof value;
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, key, value, &size) != ERROR_SUCCESS) return {};
    return value;
}

// "Elevation:Administrator!new:{class id}" bound to an object: the named
// class is created in this process.
class ElevationMoniker final : public RefCounted<IMoniker> {
public:
    explicit ElevationMoniker(const CLSID& target) : target_(target) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMoniker || iid == IID_IPersistStream || iid == IID_IPersist) {
            *out = static_cast<IMoniker*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx*, IMoniker*, REFIID iid, void** out) override {
        // A class whose server file has gone is answered as the platform
        // answers it: the module was not found.
        const std::string server = RegisteredServer(target_);
        if (server.empty()) return REGDB_E_CLASSNOTREG;
        if (::GetFileAttributesA(server.c_str()) == INVALID_FILE_ATTRIBUTES)
            return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
        return ::CoCreateInstance(target_, nullptr, CLSCTX_INPROC_SERVER, iid, out);
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override {
        *id = kElevationMonikerClassId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx*, IMoniker*, REFIID, void**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Reduce(IBindCtx*, DWORD, IMoniker**, IMoniker** reduced) override {
        *reduced = this;
        AddRef();
        return MK_S_REDUCED_TO_SELF;
    }
    HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker*, BOOL, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Enum(BOOL, IEnumMoniker** out) override {
        *out = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsEqual(IMoniker* other) override { return other == this ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE Hash(DWORD* hash) override {
        *hash = target_.Data1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Inverse(IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker*, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG*, IMoniker**) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD* kind) override {
        *kind = MKSYS_NONE;
        return S_FALSE;
    }

private:
    CLSID target_;
};

// The class object of the helper, and of the moniker (which parses display
// names through it).
class ClassObject final : public IClassFactory, public IParseDisplayName {
public:
    explicit ClassObject(bool moniker) : moniker_(moniker) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) *out = static_cast<IClassFactory*>(this);
        if (moniker_ && iid == IID_IParseDisplayName) *out = static_cast<IParseDisplayName*>(this);
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        if (moniker_) return E_NOINTERFACE;
        auto* helper = new (std::nothrow) Helper;
        if (!helper) return E_OUTOFMEMORY;
        const HRESULT result = helper->QueryInterface(iid, out);
        helper->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        lock ? ::InterlockedIncrement(&g_objects) : ::InterlockedDecrement(&g_objects);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, LPOLESTR name, ULONG* eaten,
                                               IMoniker** out) override {
        *out = nullptr;
        const wchar_t* marker = std::wcsstr(name, L"!new:");
        if (!marker || std::wcsncmp(name, L"Elevation:Administrator", 23) != 0) return MK_E_SYNTAX;
        CLSID target;
        if (FAILED(::CLSIDFromString(const_cast<LPOLESTR>(marker + 5), &target))) return MK_E_SYNTAX;
        *out = new (std::nothrow) ElevationMoniker(target);
        if (!*out) return E_OUTOFMEMORY;
        *eaten = static_cast<ULONG>(std::wcslen(name));
        return S_OK;
    }

private:
    bool moniker_;
};

ClassObject g_helperClass(false);
ClassObject g_monikerClass(true);

// Receives the moniker's class object from the local server: nothing comes
// across but the fact, and the caller gets the in-process class object.
class Unmarshaler final : public RefCounted<IMarshal> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IMarshal) {
            *out = static_cast<IMarshal*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE UnmarshalInterface(IStream*, REFIID iid, void** out) override {
        return g_monikerClass.QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE ReleaseMarshalData(IStream*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DisconnectObject(DWORD) override { return S_OK; }
};

class UnmarshalerClass final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* unmarshaler = new (std::nothrow) Unmarshaler;
        if (!unmarshaler) return E_OUTOFMEMORY;
        const HRESULT result = unmarshaler->QueryInterface(iid, out);
        unmarshaler->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
UnmarshalerClass g_unmarshalerClass;

bool SetKey(const char* path, const char* name, const char* value) {
    HKEY key;
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG result = ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                         static_cast<DWORD>(std::strlen(value) + 1));
    ::RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// progId may be null.
bool RegisterClass(REFCLSID classId, const char* progId, const char* description) {
    char module[MAX_PATH];
    ::GetModuleFileNameA(g_module, module, MAX_PATH);
    wchar_t wide[64];
    ::StringFromGUID2(classId, wide, 64);
    char text[64];
    std::snprintf(text, sizeof text, "%ls", wide);
    char path[160];
    std::snprintf(path, sizeof path, "CLSID\\%s", text);
    bool ok = SetKey(path, nullptr, description);
    std::snprintf(path, sizeof path, "CLSID\\%s\\InprocServer32", text);
    ok = ok && SetKey(path, nullptr, module) && SetKey(path, "ThreadingModel", "Apartment");
    if (!progId) return ok;
    std::snprintf(path, sizeof path, "CLSID\\%s\\ProgID", text);
    ok = ok && SetKey(path, nullptr, progId);
    std::snprintf(path, sizeof path, "%s\\CLSID", progId);
    return ok && SetKey(progId, nullptr, description) && SetKey(path, nullptr, text);
}

void UnregisterClass(REFCLSID classId, const char* progId) {
    wchar_t wide[64];
    ::StringFromGUID2(classId, wide, 64);
    char path[160];
    std::snprintf(path, sizeof path, "CLSID\\%ls", wide);
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, path);
    if (progId) ::RegDeleteTreeA(HKEY_CLASSES_ROOT, progId);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID classId, REFIID iid, void** out) {
    if (classId == kTarvoAdClassId) return g_helperClass.QueryInterface(iid, out);
    if (classId == kElevationMonikerClassId) return g_monikerClass.QueryInterface(iid, out);
    if (classId == kElevationUnmarshalClassId) return g_unmarshalerClass.QueryInterface(iid, out);
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() {
    return g_objects == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
    // The moniker's own class is registered by the tool, its local server.
    const bool ok =
        RegisterClass(kTarvoAdClassId, tarvo::outside::kTarvoAdProgId, "Tarvo elevation helper") &&
        RegisterClass(kElevationUnmarshalClassId, nullptr, "Elevation moniker receiver");
    return ok ? S_OK : E_FAIL;
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
    UnregisterClass(kTarvoAdClassId, tarvo::outside::kTarvoAdProgId);
    UnregisterClass(kElevationUnmarshalClassId, nullptr);
    return S_OK;
}
