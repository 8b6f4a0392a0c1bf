// Calls the media layer makes into the layers above it: a driver that needs a
// PIN or a password asks the dialog layer, progress is shown in its window,
// and a private key is opened by the one routine that does so for the whole
// library.
#pragma once

#include "foundation/ansi_string.h"
#include "foundation/upcalls.h"
#include "media/token/driver_list.h"
#include "outside/TarvoCM.h"

#include <windows.h>

#include <cstdint>

namespace tarvo {

// Dialog results.
inline constexpr int kPromptAccepted = 1;
inline constexpr int kPromptCancelled = 2;

struct MediaUpcalls {
    int (*askCertificatePassword)(HWND parent, const char* caption, int pinMode, CAnsiString& out);
    int (*askMediaPin)(HWND parent, int tokenMode, CAnsiString& out);
    void* (*openProgressWindow)(const char* text, HWND parent);
    void (*closeProgressWindow)(void* window);
    HWND (*progressWindowHandle)(void* window);
    int (*runTokenDriverDialog)(HWND parent, HsmDriverList& list, TokenDriverChoice& choice);
    int (*decryptPriKey)(const uint8_t* key, uint32_t keyLength, const char* password, uint8_t* plain,
                         uint32_t* plainLength, KeyRandomInfo* r);
};

// The certificate password prompt; pinMode 1 asks a security token's PIN.
// caption (may be null) is the Korean caption the caller wants. On 1 out
// holds the typed text; the caller wipes it.
inline int AskCertificatePassword(HWND parent, const char* caption, int pinMode, CAnsiString& out) {
    return CallUpcall(&MediaUpcalls::askCertificatePassword, kPromptCancelled, parent, caption, pinMode, out);
}

// The media PIN prompt; tokenMode 1 for the security-token wording. On 1 out
// holds the PIN; the caller wipes it.
inline int AskMediaPin(HWND parent, int tokenMode, CAnsiString& out) {
    return CallUpcall(&MediaUpcalls::askMediaPin, kPromptCancelled, parent, tokenMode, out);
}

// The modeless please-wait window with text over parent; null when none
// could be made. Closed (destroyed and released) by CloseProgressWindow.
inline void* OpenProgressWindow(const char* text, HWND parent) {
    return CallUpcall(&MediaUpcalls::openProgressWindow, static_cast<void*>(nullptr), text, parent);
}
inline void CloseProgressWindow(void* window) {
    CallUpcall(&MediaUpcalls::closeProgressWindow, window);
}
// The window of an open please-wait window, for dialogs that sit over it.
inline HWND ProgressWindowHandle(void* window) {
    return CallUpcall(&MediaUpcalls::progressWindowHandle, HWND{}, window);
}

// The PKCS#11 driver choice dialog over a loaded list: 1 with the choice
// filled, 2 cancelled (the list's result code then tells why).
inline int RunTokenDriverDialog(HWND parent, HsmDriverList& list, TokenDriverChoice& choice) {
    return CallUpcall(&MediaUpcalls::runTokenDriverDialog, kPromptCancelled, parent, list, choice);
}

// Decrypts a private key with a password (a PasswordValue or plain text);
// the crypto core's result, 0 on success, which also marks the process as
// having proved a password, and -1 when nothing above can decrypt.
// *plainLength is plain's capacity on entry.
inline int DecryptPriKey(const uint8_t* key, uint32_t keyLength, const char* password, uint8_t* plain,
                         uint32_t* plainLength, KeyRandomInfo* r) {
    return CallUpcall(&MediaUpcalls::decryptPriKey, -1, key, keyLength, password, plain, plainLength, r);
}

} // namespace tarvo
