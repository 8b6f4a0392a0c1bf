// A smart-card and USB-key module whose every function faults: development
// only, not shipped. It shows that a fault inside an outside module fails
// the library's call instead of ending the host.
#include <cstdint>

namespace {

int Crash() {
    volatile int* nowhere = nullptr;
    return *nowhere;
}

} // namespace

extern "C" {
int __cdecl scard_CheckCardExist(void) {
    return Crash();
}
int __cdecl scard_Verify_Pin(const char*) {
    return Crash();
}
int __cdecl scard_GetLastErrorCode(void) {
    return Crash();
}
int __cdecl scard_GetFile_Multi_Ex(const void*, void**, uint32_t*) {
    return Crash();
}
int __cdecl scard_PutFile_Multi_Ex(const void*, void**, uint32_t*) {
    return Crash();
}
int __cdecl scard_Available_2048Key(const void*) {
    return Crash();
}
int __cdecl usbkey_check(void*) {
    return Crash();
}
int __cdecl usbkey_open(void*, const char*) {
    return Crash();
}
int __cdecl usbkey_close(void*) {
    return Crash();
}
int __cdecl usbkey_init(void*) {
    return Crash();
}
int __cdecl usbkey_getmap(void*, int, int) {
    return Crash();
}
int __cdecl usbkey_read(void*, int, const char* const*, void**, uint32_t*) {
    return Crash();
}
int __cdecl usbkey_write(void*, int, const char* const*, void**, uint32_t*) {
    return Crash();
}
int __cdecl usbkey_delete(void*, int) {
    return Crash();
}
}
