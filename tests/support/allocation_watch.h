// What a module takes from and gives back to the C runtime's and the
// system's heaps, seen from inside the process: the bytes it holds, and
// whether a block it gives back still holds a secret. The platform's heap
// walk here reports none of the C runtime's blocks, so the allocation
// entries of each watched module's import table are pointed at wrappers
// that count and look before the real calls. Header-only: the benchmark,
// built without the test support library, uses it too.
//
// A program may watch its own module: the wrappers call the real functions
// by their addresses, never through an import entry. Every block the
// watched module gives back is looked at, the test's own copies included,
// so a test keeps its secrets in its own literals or short strings. A heap
// record of the test's own that held them is wiped before it is freed: the
// watched modules may be given that memory next and free it again with the
// stale bytes still in it.
#pragma once

#include "tests/support/import_table.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace tarvo::test {

namespace allocation_watch {

inline volatile LONG64 heldBytes = 0;

inline void Count(LONG64 delta) {
    ::InterlockedExchangeAdd64(&heldBytes, delta);
}

// The secrets looked for in every block given back, before it goes.
inline constexpr int kSecretsMax = 4;
inline constexpr std::size_t kSecretMax = 64;
struct Secret {
    char bytes[kSecretMax];
    std::size_t length;
    volatile LONG blocks;
};
inline Secret secrets[kSecretsMax] = {};
inline volatile LONG secretCount = 0;

inline bool Holds(const Secret& s, const void* block, LONG64 size) {
    const auto length = static_cast<LONG64>(s.length);
    if (!length || !block || size < length) return false;
    const char* bytes = static_cast<const char*>(block);
    for (LONG64 i = 0; i + length <= size; ++i)
        if (bytes[i] == s.bytes[0] && std::memcmp(bytes + i, s.bytes, s.length) == 0) return true;
    return false;
}
// Which secrets the block holds, a bit each.
inline unsigned SecretsIn(const void* block, LONG64 size) {
    unsigned held = 0;
    for (int i = 0; i < secretCount; ++i)
        if (Holds(secrets[i], block, size)) held |= 1u << i;
    return held;
}
inline void Note(unsigned held) {
    for (int i = 0; i < secretCount; ++i)
        if (held & (1u << i)) ::InterlockedIncrement(&secrets[i].blocks);
}

using MallocFn = void*(__cdecl*)(size_t);
using CallocFn = void*(__cdecl*)(size_t, size_t);
using ReallocFn = void*(__cdecl*)(void*, size_t);
using FreeFn = void(__cdecl*)(void*);
using StrdupFn = char*(__cdecl*)(const char*);
using MsizeFn = size_t(__cdecl*)(void*);
using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
using HeapReAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T);
using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
using HeapSizeFn = SIZE_T(WINAPI*)(HANDLE, DWORD, LPCVOID);
using LocalAllocFn = HLOCAL(WINAPI*)(UINT, SIZE_T);
using LocalFreeFn = HLOCAL(WINAPI*)(HLOCAL);
using LocalSizeFn = SIZE_T(WINAPI*)(HLOCAL);
struct Real {
    MallocFn malloc_;
    CallocFn calloc_;
    ReallocFn realloc_;
    FreeFn free_;
    StrdupFn strdup_;
    MsizeFn msize_;
    HeapAllocFn heapAlloc;
    HeapReAllocFn heapReAlloc;
    HeapFreeFn heapFree;
    HeapSizeFn heapSize;
    LocalAllocFn localAlloc;
    LocalFreeFn localFree;
    LocalSizeFn localSize;
};
inline const Real& Calls() {
    static const Real real = [] {
        HMODULE crt = ::GetModuleHandleA("msvcrt.dll");
        HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
        return Real{ProcAt<MallocFn>(crt, "malloc"),
                    ProcAt<CallocFn>(crt, "calloc"),
                    ProcAt<ReallocFn>(crt, "realloc"),
                    ProcAt<FreeFn>(crt, "free"),
                    ProcAt<StrdupFn>(crt, "_strdup"),
                    ProcAt<MsizeFn>(crt, "_msize"),
                    ProcAt<HeapAllocFn>(kernel, "HeapAlloc"),
                    ProcAt<HeapReAllocFn>(kernel, "HeapReAlloc"),
                    ProcAt<HeapFreeFn>(kernel, "HeapFree"),
                    ProcAt<HeapSizeFn>(kernel, "HeapSize"),
                    ProcAt<LocalAllocFn>(kernel, "LocalAlloc"),
                    ProcAt<LocalFreeFn>(kernel, "LocalFree"),
                    ProcAt<LocalSizeFn>(kernel, "LocalSize")};
    }();
    return real;
}

inline LONG64 CrtSize(void* p) {
    return p ? static_cast<LONG64>(Calls().msize_(p)) : 0;
}
inline LONG64 HeapBlockSize(HANDLE heap, LPCVOID p) {
    return p ? static_cast<LONG64>(Calls().heapSize(heap, 0, p)) : 0;
}
inline LONG64 LocalBlockSize(HLOCAL p) {
    return p ? static_cast<LONG64>(Calls().localSize(p)) : 0;
}

inline void* __cdecl Malloc(size_t n) {
    void* p = Calls().malloc_(n);
    Count(CrtSize(p));
    return p;
}
inline void* __cdecl Calloc(size_t n, size_t size) {
    void* p = Calls().calloc_(n, size);
    Count(CrtSize(p));
    return p;
}
inline void* __cdecl Realloc(void* old, size_t n) {
    const LONG64 before = CrtSize(old);
    // A block that moves leaves its old bytes behind, as a free would.
    const unsigned held = SecretsIn(old, before);
    void* p = Calls().realloc_(old, n);
    if (p || n == 0) Count(CrtSize(p) - before);
    if (p != old) Note(held);
    return p;
}
inline void __cdecl Free(void* p) {
    const LONG64 size = CrtSize(p);
    Note(SecretsIn(p, size));
    Count(-size);
    Calls().free_(p);
}
inline char* __cdecl Strdup(const char* text) {
    char* p = Calls().strdup_(text);
    Count(CrtSize(p));
    return p;
}
inline LPVOID WINAPI HeapAllocCounted(HANDLE heap, DWORD flags, SIZE_T n) {
    LPVOID p = Calls().heapAlloc(heap, flags, n);
    Count(HeapBlockSize(heap, p));
    return p;
}
inline LPVOID WINAPI HeapReAllocCounted(HANDLE heap, DWORD flags, LPVOID old, SIZE_T n) {
    const LONG64 before = HeapBlockSize(heap, old);
    const unsigned held = SecretsIn(old, before);
    LPVOID p = Calls().heapReAlloc(heap, flags, old, n);
    if (p) Count(HeapBlockSize(heap, p) - before);
    if (p && p != old) Note(held);
    return p;
}
inline BOOL WINAPI HeapFreeCounted(HANDLE heap, DWORD flags, LPVOID p) {
    const LONG64 size = HeapBlockSize(heap, p);
    Note(SecretsIn(p, size));
    Count(-size);
    return Calls().heapFree(heap, flags, p);
}
inline HLOCAL WINAPI LocalAllocCounted(UINT flags, SIZE_T n) {
    HLOCAL p = Calls().localAlloc(flags, n);
    Count(LocalBlockSize(p));
    return p;
}
inline HLOCAL WINAPI LocalFreeCounted(HLOCAL p) {
    const LONG64 size = LocalBlockSize(p);
    // A movable block's handle is no address: its bytes are where it locks.
    if (void* bytes = p ? ::LocalLock(p) : nullptr) {
        Note(SecretsIn(bytes, size));
        ::LocalUnlock(p);
    }
    Count(-size);
    return Calls().localFree(p);
}

inline const ImportWrapper kWrappers[] = {
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(&Malloc)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(&Calloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(&Realloc)},
    {"msvcrt.dll", "free", reinterpret_cast<void*>(&Free)},
    {"msvcrt.dll", "_strdup", reinterpret_cast<void*>(&Strdup)},
    {"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(&HeapAllocCounted)},
    {"kernel32.dll", "HeapReAlloc", reinterpret_cast<void*>(&HeapReAllocCounted)},
    {"kernel32.dll", "HeapFree", reinterpret_cast<void*>(&HeapFreeCounted)},
    {"kernel32.dll", "LocalAlloc", reinterpret_cast<void*>(&LocalAllocCounted)},
    {"kernel32.dll", "LocalFree", reinterpret_cast<void*>(&LocalFreeCounted)},
};

} // namespace allocation_watch

// Counts from now on what `module` takes from and gives back to the C
// runtime's and the system's heaps; gives the number of import entries
// redirected. Blocks taken before are uncounted, so watch before warming up.
// The entries stay redirected for the module's life.
inline int WatchAllocations(HMODULE module) {
    using namespace allocation_watch;
    Calls();
    return RedirectImports(module, kWrappers);
}

// The heap bytes the watched modules hold now.
inline long long WatchedHeapBytes() {
    return allocation_watch::heldBytes;
}

// From now on, looks in every block the watched modules give back for each
// secret's bytes (none stops looking); FreedBlocksWithSecret counts the
// blocks that still held them when they went. False when the look fails its
// own check, a block freed with each secret in it, or a secret is empty or
// too long.
inline bool LookInFreedBlocksFor(std::initializer_list<const char*> texts) {
    using namespace allocation_watch;
    secretCount = 0;
    if (texts.size() > static_cast<std::size_t>(kSecretsMax)) return false;
    int n = 0;
    for (const char* text : texts) {
        const std::size_t length = text ? std::strlen(text) : 0;
        if (length == 0 || length >= kSecretMax) return false;
        std::memcpy(secrets[n].bytes, text, length);
        secrets[n].length = length;
        secrets[n].blocks = 0;
        ++n;
    }
    secretCount = n;
    bool sees = true;
    for (int i = 0; i < n; ++i) {
        char* probe = static_cast<char*>(Malloc(secrets[i].length + 8));
        if (!probe) return false;
        std::memcpy(probe + 4, secrets[i].bytes, secrets[i].length);
        Free(probe);
        sees &= secrets[i].blocks >= 1;
    }
    for (int i = 0; i < n; ++i) secrets[i].blocks = 0;
    return sees;
}
inline bool LookInFreedBlocksFor(const char* secret) {
    if (!secret) return LookInFreedBlocksFor(std::initializer_list<const char*>{});
    return LookInFreedBlocksFor(std::initializer_list<const char*>{secret});
}
// The blocks given back that held the secret at that place in the look's
// list since it began; -1: all of them together.
inline long FreedBlocksWithSecret(int which = -1) {
    using namespace allocation_watch;
    long blocks = 0;
    for (int i = 0; i < secretCount; ++i)
        if (which < 0 || which == i) blocks += secrets[i].blocks;
    return blocks;
}

} // namespace tarvo::test
