#include "media/card/card_module.h"

#include "foundation/registry.h"
#include "media/module_bridge.h"

namespace tarvo {

namespace {

constexpr char kUseSmartCardValue[] = "USE_SMARTCARD";
constexpr char kCardModuleValue[] = "IC_INTERFACE";
constexpr char kCardModuleDefault[] = "TarvoIC.dll";
constexpr DWORD kModuleNameMax = 256;
constexpr DWORD kSwitchMax = 5;

HMODULE cardModule = nullptr;

} // namespace

bool SmartCardsEnabled() {
    return ReadConfigSwitch(kUseSmartCardValue, "t");
}

void LoadSmartCardModule() {
    if (cardModule) return;
    char name[kModuleNameMax + 1] = {};
    const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey);
    if (!key) return;
    char use[kSwitchMax + 1] = "t";
    RegGetString(key.get(), kUseSmartCardValue, use, "t", kSwitchMax);
    const LONG got = RegGetString(key.get(), kCardModuleValue, name, kCardModuleDefault, kModuleNameMax);
    if (use[0] != 't' || got != ERROR_SUCCESS || !name[0]) return;
    cardModule = ::LoadLibraryA(name);
}

HMODULE GetSmartCardModule() {
    LoadSmartCardModule();
    return cardModule;
}

void UnloadSmartCardModule() {
    if (!cardModule) return;
    if (::GetProcAddress(cardModule, "scard_CleanUp"))
        CallModule<scard_CleanUp_fn>(cardModule, "scard_CleanUp");
    ReleaseModuleFully(cardModule);
    cardModule = nullptr;
}

int scard_CheckCardExist() {
    return CallModule<scard_CheckCardExist_fn>(GetSmartCardModule(), "scard_CheckCardExist");
}

int scard_Verify_Pin(const char* pin) {
    return CallModule<scard_Verify_Pin_fn>(GetSmartCardModule(), "scard_Verify_Pin", pin);
}

int scard_GetLastErrorCode() {
    return CallModule<scard_GetLastErrorCode_fn>(GetSmartCardModule(), "scard_GetLastErrorCode");
}

int scard_GetFile_Multi_Ex(const CardFileSpec* fileSpec, void** buffers, uint32_t* lengths) {
    return CallModule<scard_GetFile_Multi_Ex_fn>(GetSmartCardModule(), "scard_GetFile_Multi_Ex", fileSpec,
                                                 buffers, lengths);
}

int scard_PutFile_Multi_Ex(const CardFileSpec* fileSpec, void** buffers, uint32_t* lengths) {
    return CallModule<scard_PutFile_Multi_Ex_fn>(GetSmartCardModule(), "scard_PutFile_Multi_Ex", fileSpec,
                                                 buffers, lengths);
}

int scard_Available_2048Key(const CardFileSpec* fileSpec) {
    return CallModule<scard_Available_2048Key_fn>(GetSmartCardModule(), "scard_Available_2048Key", fileSpec);
}

} // namespace tarvo
