// OpenSSL registers its clean-up with the process's exit list by default; in
// a module that hosts can unload, that entry would outlive the code it
// points to. The module initialises OpenSSL without it and cleans up itself
// when it is unloaded.
#include <openssl/crypto.h>
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH)
        return OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) ? TRUE : FALSE;
    // At process exit (reserved non-null) the process takes everything with it.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) OPENSSL_cleanup();
    return TRUE;
}
