// The bridge to the smart-card module: loaded by the name in the
// configuration when smart cards are on, each function looked up by name at
// every call; a missing module or function answers 2.
#pragma once

#include "outside/TarvoIC.h"

#include <windows.h>

namespace tarvo {

void LoadSmartCardModule();
HMODULE GetSmartCardModule();
// Calls the module's clean-up when it has one, then releases it fully.
void UnloadSmartCardModule();

// True when "USE_SMARTCARD" allows smart cards.
bool SmartCardsEnabled();

int scard_CheckCardExist();
int scard_Verify_Pin(const char* pin);
int scard_GetLastErrorCode();
int scard_GetFile_Multi_Ex(const CardFileSpec* fileSpec, void** buffers, uint32_t* lengths);
int scard_PutFile_Multi_Ex(const CardFileSpec* fileSpec, void** buffers, uint32_t* lengths);
int scard_Available_2048Key(const CardFileSpec* fileSpec);

} // namespace tarvo
