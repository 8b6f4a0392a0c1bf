// Where each kit's module is found, and the entry points and kit objects the
// adapter calls. Internal to the adapter.
#pragma once

#include "ui/keysafer/keysafer_kit.h"

#include <windows.h>

#include <cstdint>

namespace tarvo::keysafer {

// Entry points, as the adapter calls them.
struct KitEntryPoints {
    // kit 1
    int(__stdcall* kdfAddEditCtrl)(HWND edit, HWND dialog);
    int(__stdcall* kdfFree)(HWND dialog);
    int(__stdcall* kdfInitialize)(HWND dialog);
    int(__stdcall* kdfGetPassword)(HWND edit, char* buffer, int size);
    int(__stdcall* kdfApiOption)(int parameter);
    // kits 2 and 8
    int(__stdcall* NPKOpenDriver)();
    int(__stdcall* NPKRegCryptMsg)(int handle, HWND edit, UINT message);
    int(__stdcall* NPKSetSecOpt)(int handle, HWND edit, int option);
    int(__stdcall* NPKGetWindowEditText)(int handle, HWND edit, const char* windowText, int windowSize,
                                         char* buffer, int size);
    int(__stdcall* NPKCloseDriver)(int handle);
    // kit 10: the object getter (ordinal 3)
    void*(__stdcall* kit10GetObject)();
    // kit 3 and kit 9 object getters
    void*(__stdcall* Mkd25Sdk_GetObjectA)();
    void*(__stdcall* StSdk_GetMkd8ObjectA)(uint32_t* error);
    // kit 4
    int(__stdcall* ConnectEx)(HWND edit, int mode, uint32_t connection);
    int(__stdcall* Disconnect)(HWND edit);
    int(__stdcall* OnceAccess)(HWND edit, uint32_t connection);
    FARPROC Connect;
    // kit 5
    int(__stdcall* LoadSCSK)();
    int(__stdcall* InitEditSCSK)(HWND edit);
    int(__stdcall* InitEditSCSKEx)(HWND edit, int mode);
    int(__stdcall* UnloadEditSCSK)(HWND edit);
    int(__stdcall* GetEditTextSCSK)(HWND edit, char* buffer, int size);
    // kit 6
    int(__stdcall* EasyKeytec_Initialize)(HWND dialog, int reserved);
    int(__stdcall* EasyKeytec_Uninitialize)();
    int(__stdcall* EasyKeytec_UnmapData)(char* out, const char* mapped);
    int(__stdcall* EasyKeytec_AddHandle)(HWND edit);
    int(__stdcall* EasyKeytec_RemoveHandle)(HWND edit);
    // kit 7
    int(__stdcall* RegisterWithCertClientProtector)(KitEditRegistration* registration);
    int(__stdcall* GetClientCertPassword)(KitEditRegistration* registration);
    int(__stdcall* ClearPassword)(HWND edit);
};

// Methods of the kit 3 and kit 9 objects, by slot; each takes the object first.
struct ObjectKitMethods {
    static constexpr int kInitialise = 0, kUninitialise = 1, kProtect = 2, kGetText = 4, kSetText = 5;
};
using ObjectKitInitialise = int(__stdcall*)(void* object, uint32_t a, uintptr_t b);
using ObjectKitUninitialise = int(__stdcall*)(void* object);
using ObjectKitProtect = int(__stdcall*)(void* object, HWND edit);
using ObjectKitGetText = int(__stdcall*)(void* object, HWND edit, char* buffer, uint32_t* length);
using ObjectKitSetText = int(__stdcall*)(void* object, HWND edit, const char* text);

// Methods of the kit 10 object, by slot.
struct Kit10Methods {
    static constexpr int kOpen = 1, kClose = 3, kAddEdit = 4, kSetMode = 6, kPrepare = 8, kSetEditOption = 13,
                         kGetText = 17;
};
using Kit10Open = int(__stdcall*)(uint32_t* handle, const char* folder);
using Kit10Close = int(__stdcall*)(uint32_t handle);
using Kit10AddEdit = int(__stdcall*)(uint32_t handle, HWND edit);
using Kit10SetMode = int(__stdcall*)(int mode);
using Kit10Prepare = int(__stdcall*)();
using Kit10SetEditOption = int(__stdcall*)(uint32_t handle, HWND edit, int option);
using Kit10GetText = int(__stdcall*)(uint32_t handle, HWND edit, char* buffer, int size);

template <typename F> F Method(void* object, int slot) {
    void** table = *static_cast<void***>(object);
    return reinterpret_cast<F>(table[slot]);
}

// Kit 7 hands the texts back into these, slot i for the i-th registered edit.
struct KitTextSlots {
    static constexpr int kSlots = 3;
    char text[kSlots][33] = {}; // at most 32 bytes and the terminating zero
    uint32_t count = 0;         // slots filled
};

// The process-wide kit state: one attachment (or probe) at a time.
struct KitState {
    KitEntryPoints entry{};
    int driverHandle = 0;        // kits 2 and 8, usable above 0
    void* kit10Object = nullptr; // kit 10
    uint32_t kit10Handle = 0;
    void* kit3Object = nullptr;
    void* kit9Object = nullptr;
    HWND registeredWindows[KeySaferKit::kMaxEdits + 2] = {};
    KitEditRegistration registration{};
    KitTextSlots slots;
};
KitState& State();

// The folder of kit 10 with its trailing backslash ("" when unknown).
void Kit10Folder(char (&folder)[MAX_PATH]);

// Loads a kit's module from where that kit is found; null when it does not load.
HMODULE LoadKitModule(int kit);

// Looks up an entry point into a typed slot; false when missing.
template <typename F> bool Bind(HMODULE module, const char* name, F& slot) {
    slot = reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    return slot != nullptr;
}

} // namespace tarvo::keysafer
