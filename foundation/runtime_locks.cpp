// The C++ runtime this module links statically gives each of its internal
// locks (the exception tables' lock among them) a semaphore that it never
// closes: harmless in a program, but a host that loads and unloads the
// module would keep one more handle at every load. The module's own import
// of the two calls involved is answered here: the semaphores the runtime
// makes are noted, one that somebody closes is forgotten, and the rest are
// closed after everything else has run at unload.
//
// The runtime only waits on such a semaphore when two threads want its lock
// at once, which cannot happen while the module is being unloaded.
#include <windows.h>

#include <cstdlib>

namespace {

using CreateSemaphoreWFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCWSTR);
using CloseHandleFn = BOOL(WINAPI*)(HANDLE);

// Nothing here may take a lock of the runtime's (a function-level static
// would): that lock's semaphore would come back here. So: plain slots,
// filled and emptied by interlocked exchanges.
constexpr int kSlots = 16;
void* volatile g_runtimeLocks[kSlots] = {};

template <typename Fn> Fn Kernel32(const char* name) {
    return reinterpret_cast<Fn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name)));
}
// Looked up once; two threads that race here find the same address.
CreateSemaphoreWFn g_createSemaphore = nullptr;
CloseHandleFn g_closeHandle = nullptr;
CreateSemaphoreWFn RealCreateSemaphoreW() {
    if (!g_createSemaphore) g_createSemaphore = Kernel32<CreateSemaphoreWFn>("CreateSemaphoreW");
    return g_createSemaphore;
}
CloseHandleFn RealCloseHandle() {
    if (!g_closeHandle) g_closeHandle = Kernel32<CloseHandleFn>("CloseHandle");
    return g_closeHandle;
}

HANDLE WINAPI NotingCreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum,
                                     LPCWSTR name) {
    HANDLE semaphore = RealCreateSemaphoreW()(attributes, initial, maximum, name);
    // The runtime's locks are unnamed, unshared semaphores of this shape; the
    // library's own code makes its semaphores with the ANSI call.
    if (semaphore && !attributes && !name)
        for (void* volatile& slot : g_runtimeLocks)
            if (!::InterlockedCompareExchangePointer(&slot, semaphore, nullptr)) break;
    return semaphore;
}

BOOL WINAPI ForgettingCloseHandle(HANDLE handle) {
    if (handle)
        for (void* volatile& slot : g_runtimeLocks)
            if (::InterlockedCompareExchangePointer(&slot, nullptr, handle) == handle) break;
    return RealCloseHandle()(handle);
}

void CloseRuntimeLocks() {
    for (void* volatile& slot : g_runtimeLocks)
        if (HANDLE semaphore = ::InterlockedExchangePointer(&slot, nullptr)) RealCloseHandle()(semaphore);
}

// Registered before any other start-up work of the module, so that it runs
// after every clean-up the runtime registers later, the exception tables'
// deregistration among them.
struct CloseAtUnload {
    CloseAtUnload() { std::atexit(CloseRuntimeLocks); }
} closeAtUnload __attribute__((init_priority(101)));

} // namespace

// The module's import slots of the two calls.
extern "C" void* importedCreateSemaphoreW __asm__("__imp__CreateSemaphoreW@16");
extern "C" void* importedCloseHandle __asm__("__imp__CloseHandle@4");
void* importedCreateSemaphoreW = reinterpret_cast<void*>(&NotingCreateSemaphoreW);
void* importedCloseHandle = reinterpret_cast<void*>(&ForgettingCloseHandle);
