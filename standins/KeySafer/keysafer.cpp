// Keyboard-security stand-in: development only. One module that offers the
// entry points of every kit; tests copy it under each kit's file name. It
// keeps the typed text "protected" by handing back the window text reversed,
// so a dialog that silently falls back to the window text shows it.
//
// Environment, read at every call:
//   KEYSAFER_LOG   a file each call is appended to, one "name(args)" a line
//   KEYSAFER_FAIL  comma-separated failure points: init, protect, uninit,
//                  unmap, object, read; "fault-POINT" makes the call at
//                  that point fault instead, "fault" every entry point
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool Listed(const std::string& point) {
    char list[256] = {};
    if (!::GetEnvironmentVariableA("KEYSAFER_FAIL", list, sizeof list)) return false;
    const std::string all = std::string(",") + list + ",";
    return all.find("," + point + ",") != std::string::npos;
}

void Crash() {
    volatile int* nowhere = nullptr;
    *nowhere = 0;
}

bool Fails(const char* point) {
    if (Listed(std::string("fault-") + point)) Crash();
    return Listed(point);
}

// Every entry point logs first, so "fault" reaches each of them.
void Log(const char* format, ...) {
    if (Listed("fault")) Crash();
    char path[MAX_PATH] = {};
    if (!::GetEnvironmentVariableA("KEYSAFER_LOG", path, sizeof path)) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
}

std::string Reversed(const char* text) {
    std::string s = text ? text : "";
    return std::string(s.rbegin(), s.rend());
}

std::string WindowText(HWND edit) {
    char text[256] = {};
    ::GetWindowTextA(edit, text, sizeof text);
    return text;
}

// Copies the protected text (the window's, reversed) into a caller's buffer.
int ProtectedText(HWND edit, char* buffer, int size) {
    const std::string text = Reversed(WindowText(edit).c_str());
    if (!buffer || size <= 0) return -1;
    const int n = static_cast<int>(text.size()) < size - 1 ? static_cast<int>(text.size()) : size - 1;
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

unsigned Id(HWND w) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(w));
}

} // namespace

#define STANDIN extern "C"

// ---- kit 1
STANDIN int __stdcall kdfApiOption(int parameter) {
    Log("kdfApiOption(%d)", parameter);
    return 1;
}
STANDIN int __stdcall kdfInitialize(HWND dialog) {
    Log("kdfInitialize(%s)", dialog ? "dialog" : "null");
    return Fails("init") ? 0 : 1;
}
STANDIN int __stdcall kdfAddEditCtrl(HWND edit, HWND) {
    Log("kdfAddEditCtrl(%u)", Id(edit));
    return 1;
}
STANDIN int __stdcall kdfGetPassword(HWND edit, char* buffer, int size) {
    Log("kdfGetPassword(%d)", size);
    if (Fails("read")) return -1;
    return ProtectedText(edit, buffer, size + 1);
}
STANDIN int __stdcall kdfFree(HWND dialog) {
    Log("kdfFree(%s)", dialog ? "dialog" : "null");
    return 1;
}

// ---- kits 2 and 8
STANDIN int __stdcall NPKOpenDriver() {
    Log("NPKOpenDriver");
    return Fails("init") ? 0 : 7;
}
STANDIN int __stdcall NPKRegCryptMsg(int handle, HWND, UINT message) {
    Log("NPKRegCryptMsg(%d,0x%x)", handle, message);
    return 0;
}
STANDIN int __stdcall NPKSetSecOpt(int handle, HWND, int option) {
    Log("NPKSetSecOpt(%d,%d)", handle, option);
    return 0;
}
STANDIN int __stdcall NPKGetWindowEditText(int handle, HWND, const char* windowText, int windowSize,
                                           char* buffer, int size) {
    Log("NPKGetWindowEditText(%d,%d,%d)", handle, windowSize, size);
    const std::string text = Reversed(windowText);
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text.c_str());
    return 0;
}
STANDIN int __stdcall NPKCloseDriver(int handle) {
    Log("NPKCloseDriver(%d)", handle);
    return 0;
}

// ---- kit 10: an object whose method table takes no object argument
namespace kit10 {
uint32_t handle = 0;
int __stdcall Unused() {
    return 0;
}
int __stdcall Open(uint32_t* h, const char* folder) {
    Log("kit10.open(%s)", folder ? folder : "");
    *h = Fails("init") ? 0 : 0x1010;
    handle = *h;
    return 0;
}
int __stdcall Close(uint32_t h) {
    Log("kit10.close(0x%x)", h);
    return 0;
}
int __stdcall AddEdit(uint32_t h, HWND edit) {
    Log("kit10.add(0x%x,%u)", h, Id(edit));
    return 0;
}
int __stdcall SetMode(int mode) {
    Log("kit10.mode(%d)", mode);
    return 0;
}
int __stdcall Prepare() {
    Log("kit10.prepare");
    return 0;
}
int __stdcall SetEditOption(uint32_t h, HWND, int option) {
    Log("kit10.option(0x%x,%d)", h, option);
    return 0;
}
int __stdcall GetText(uint32_t h, HWND edit, char* buffer, int size) {
    Log("kit10.text(0x%x,%d)", h, size);
    return ProtectedText(edit, buffer, size);
}
void* table[18] = {
    reinterpret_cast<void*>(&Unused),  reinterpret_cast<void*>(&Open),
    reinterpret_cast<void*>(&Unused),  reinterpret_cast<void*>(&Close),
    reinterpret_cast<void*>(&AddEdit), reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&SetMode), reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Prepare), reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),  reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),  reinterpret_cast<void*>(&SetEditOption),
    reinterpret_cast<void*>(&Unused),  reinterpret_cast<void*>(&Unused),
    reinterpret_cast<void*>(&Unused),  reinterpret_cast<void*>(&GetText),
};
struct Object {
    void** methods = table;
} object;
} // namespace kit10

STANDIN void* __stdcall Kit10GetObject() {
    Log("kit10.get");
    return Fails("object") ? nullptr : &kit10::object;
}

// ---- kits 3 and 9: an object whose methods take the object first
namespace objectkit {
int __stdcall Initialise(void*, uint32_t a, uintptr_t b) {
    Log("obj.init(0x%x,%s)", a, b == 1 ? "1" : "callback");
    return Fails("init") ? 0x55 : 0;
}
int __stdcall Uninitialise(void*) {
    Log("obj.uninit");
    return Fails("uninit") ? 0x99 : 0;
}
int __stdcall Protect(void*, HWND edit) {
    Log("obj.protect(%u)", Id(edit));
    return Fails("protect") ? 0x77 : 0;
}
int __stdcall Unused(void*) {
    return 0;
}
int __stdcall GetText(void*, HWND edit, char* buffer, uint32_t* length) {
    Log("obj.text(%u)", *length);
    if (Fails("read")) return 1;
    const int n = ProtectedText(edit, buffer, static_cast<int>(*length));
    *length = static_cast<uint32_t>(n);
    return 0;
}
int __stdcall SetText(void*, HWND edit, const char* text) {
    Log("obj.set(\"%s\")", text);
    ::SetWindowTextA(edit, text);
    return 0;
}
void* table[6] = {reinterpret_cast<void*>(&Initialise), reinterpret_cast<void*>(&Uninitialise),
                  reinterpret_cast<void*>(&Protect),    reinterpret_cast<void*>(&Unused),
                  reinterpret_cast<void*>(&GetText),    reinterpret_cast<void*>(&SetText)};
struct Object {
    void** methods = table;
} object;
} // namespace objectkit

STANDIN void* __stdcall Mkd25Sdk_GetObjectA() {
    Log("Mkd25Sdk_GetObjectA");
    return Fails("object") ? nullptr : &objectkit::object;
}
STANDIN void* __stdcall StSdk_GetMkd8ObjectA(uint32_t* error) {
    Log("StSdk_GetMkd8ObjectA(%u)", *error);
    if (Fails("object")) {
        *error = 0x1234;
        return nullptr;
    }
    return &objectkit::object;
}

// ---- kit 4: the protected text is put into the window for one read
STANDIN int __stdcall ConnectEx(HWND edit, int mode, uint32_t) {
    Log("ConnectEx(%u,0x%x)", Id(edit), mode);
    return Fails("protect") ? 1 : 0;
}
STANDIN int __stdcall Connect(HWND) {
    Log("Connect");
    return 0;
}
STANDIN int __stdcall Disconnect(HWND edit) {
    Log("Disconnect(%u)", Id(edit));
    return 0;
}
STANDIN int __stdcall OnceAccess(HWND edit, uint32_t) {
    Log("OnceAccess(%u)", Id(edit));
    ::SetWindowTextA(edit, Reversed(WindowText(edit).c_str()).c_str());
    return 0;
}

// ---- kit 5
STANDIN int __stdcall LoadSCSK() {
    Log("LoadSCSK");
    return Fails("init") ? 0 : 1;
}
STANDIN int __stdcall InitEditSCSK(HWND) {
    Log("InitEditSCSK");
    return 1;
}
STANDIN int __stdcall InitEditSCSKEx(HWND edit, int mode) {
    Log("InitEditSCSKEx(%u,%d)", Id(edit), mode);
    return 1;
}
STANDIN int __stdcall UnloadEditSCSK(HWND edit) {
    Log("UnloadEditSCSK(%u)", Id(edit));
    return 1;
}
STANDIN int __stdcall GetEditTextSCSK(HWND edit, char* buffer, int size) {
    Log("GetEditTextSCSK(%d)", size);
    if (Fails("read")) return 0;
    ProtectedText(edit, buffer, size + 1);
    return 1;
}

// ---- kit 6: the window holds a mapped text that only the module unmaps
STANDIN int __stdcall EasyKeytec_Initialize(HWND, int reserved) {
    Log("EasyKeytec_Initialize(%d)", reserved);
    return Fails("init") ? 1 : 0;
}
STANDIN int __stdcall EasyKeytec_Uninitialize() {
    Log("EasyKeytec_Uninitialize");
    return 0;
}
STANDIN int __stdcall EasyKeytec_UnmapData(char* out, const char* mapped) {
    Log("EasyKeytec_UnmapData");
    if (Fails("unmap")) return 1;
    const std::string text = Reversed(mapped);
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}
STANDIN int __stdcall EasyKeytec_AddHandle(HWND edit) {
    Log("EasyKeytec_AddHandle(%u)", Id(edit));
    return Fails("protect") ? 1 : 0;
}
STANDIN int __stdcall EasyKeytec_RemoveHandle(HWND edit) {
    Log("EasyKeytec_RemoveHandle(%u)", Id(edit));
    return 0;
}

// ---- kit 7: texts come back through the registered callback
struct Registration {
    uint32_t size, reserved0, one, reserved1, count;
    HWND* windows;
    void(__stdcall* collect)(uint32_t, const wchar_t*, uint32_t);
};
STANDIN int __stdcall RegisterWithCertClientProtector(Registration* r) {
    Log("Register(%u,%u,%u,%u,%u)", r->size, r->reserved0, r->one, r->reserved1, r->count);
    return 0;
}
STANDIN int __stdcall GetClientCertPassword(Registration* r) {
    Log("GetClientCertPassword(%u)", r->count);
    for (uint32_t i = 0; i < r->count && r->windows[i]; ++i) {
        const std::string text = Reversed(WindowText(r->windows[i]).c_str());
        wchar_t wide[128] = {};
        ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 127);
        r->collect(0, wide, 0);
    }
    return 0;
}
STANDIN int __stdcall ClearPassword(HWND edit) {
    Log("ClearPassword(%u)", Id(edit));
    ::SetWindowTextA(edit, "");
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
