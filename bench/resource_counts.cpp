#include "bench/resource_counts.h"

#include "tests/support/window_closer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace bench {
namespace {

long GdiInUse() {
    if (const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS)) return count;
    // No count kept: what no longer fits in the handle table is held.
    return static_cast<long>(tarvo::test::kGdiSlotsProbed - tarvo::test::FreeGdiSlots());
}

// The platform's heap walk here reports none of the C runtime's blocks, so
// the bytes are counted where they are asked for: the allocation entries of
// each watched module's import table are pointed at counting wrappers.
volatile LONG64 g_heldBytes = 0;

void Count(LONG64 delta) {
    ::InterlockedExchangeAdd64(&g_heldBytes, delta);
}

// A secret looked for in every block given back, before it goes.
char g_secret[64] = {};
std::size_t g_secretLength = 0;
volatile LONG g_blocksWithSecret = 0;

bool HoldsSecret(const void* block, LONG64 size) {
    const auto length = static_cast<LONG64>(g_secretLength);
    if (!length || !block || size < length) return false;
    const char* bytes = static_cast<const char*>(block);
    for (LONG64 i = 0; i + length <= size; ++i)
        if (bytes[i] == g_secret[0] && std::memcmp(bytes + i, g_secret, g_secretLength) == 0) return true;
    return false;
}
void NoteIfSecret(const void* block, LONG64 size) {
    if (HoldsSecret(block, size)) ::InterlockedIncrement(&g_blocksWithSecret);
}

using MallocFn = void*(__cdecl*)(size_t);
using CallocFn = void*(__cdecl*)(size_t, size_t);
using ReallocFn = void*(__cdecl*)(void*, size_t);
using FreeFn = void(__cdecl*)(void*);
using StrdupFn = char*(__cdecl*)(const char*);
using MsizeFn = size_t(__cdecl*)(void*);
struct Crt {
    MallocFn malloc_;
    CallocFn calloc_;
    ReallocFn realloc_;
    FreeFn free_;
    StrdupFn strdup_;
    MsizeFn msize_;
};
const Crt& RealCrt() {
    static const Crt crt = [] {
        HMODULE m = ::GetModuleHandleA("msvcrt.dll");
        auto at = [m](const char* name) { return reinterpret_cast<void*>(::GetProcAddress(m, name)); };
        return Crt{reinterpret_cast<MallocFn>(at("malloc")),   reinterpret_cast<CallocFn>(at("calloc")),
                   reinterpret_cast<ReallocFn>(at("realloc")), reinterpret_cast<FreeFn>(at("free")),
                   reinterpret_cast<StrdupFn>(at("_strdup")),  reinterpret_cast<MsizeFn>(at("_msize"))};
    }();
    return crt;
}
LONG64 CrtSize(void* p) {
    return p ? static_cast<LONG64>(RealCrt().msize_(p)) : 0;
}
void* __cdecl CountedMalloc(size_t n) {
    void* p = RealCrt().malloc_(n);
    Count(CrtSize(p));
    return p;
}
void* __cdecl CountedCalloc(size_t n, size_t size) {
    void* p = RealCrt().calloc_(n, size);
    Count(CrtSize(p));
    return p;
}
void* __cdecl CountedRealloc(void* old, size_t n) {
    const LONG64 before = CrtSize(old);
    // A block that moves leaves its old bytes behind, as a free would.
    const bool held = HoldsSecret(old, before);
    void* p = RealCrt().realloc_(old, n);
    if (p || n == 0) Count(CrtSize(p) - before);
    if (held && p != old) ::InterlockedIncrement(&g_blocksWithSecret);
    return p;
}
void __cdecl CountedFree(void* p) {
    NoteIfSecret(p, CrtSize(p));
    Count(-CrtSize(p));
    RealCrt().free_(p);
}
char* __cdecl CountedStrdup(const char* text) {
    char* p = RealCrt().strdup_(text);
    Count(CrtSize(p));
    return p;
}
LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T n) {
    LPVOID p = ::HeapAlloc(heap, flags, n);
    if (p) Count(static_cast<LONG64>(::HeapSize(heap, 0, p)));
    return p;
}
LPVOID WINAPI CountedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID old, SIZE_T n) {
    const LONG64 before = old ? static_cast<LONG64>(::HeapSize(heap, 0, old)) : 0;
    const bool held = HoldsSecret(old, before);
    LPVOID p = ::HeapReAlloc(heap, flags, old, n);
    if (p) Count(static_cast<LONG64>(::HeapSize(heap, 0, p)) - before);
    if (held && p && p != old) ::InterlockedIncrement(&g_blocksWithSecret);
    return p;
}
BOOL WINAPI CountedHeapFree(HANDLE heap, DWORD flags, LPVOID p) {
    if (p) {
        const auto size = static_cast<LONG64>(::HeapSize(heap, 0, p));
        NoteIfSecret(p, size);
        Count(-size);
    }
    return ::HeapFree(heap, flags, p);
}
HLOCAL WINAPI CountedLocalAlloc(UINT flags, SIZE_T n) {
    HLOCAL p = ::LocalAlloc(flags, n);
    if (p) Count(static_cast<LONG64>(::LocalSize(p)));
    return p;
}
HLOCAL WINAPI CountedLocalFree(HLOCAL p) {
    if (p) {
        const auto size = static_cast<LONG64>(::LocalSize(p));
        NoteIfSecret(p, size);
        Count(-size);
    }
    return ::LocalFree(p);
}

struct Wrapper {
    const char* dll;
    const char* name;
    void* wrapper;
};
const Wrapper kWrappers[] = {
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(&CountedMalloc)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(&CountedCalloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(&CountedRealloc)},
    {"msvcrt.dll", "free", reinterpret_cast<void*>(&CountedFree)},
    {"msvcrt.dll", "_strdup", reinterpret_cast<void*>(&CountedStrdup)},
    {"kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(&CountedHeapAlloc)},
    {"kernel32.dll", "HeapReAlloc", reinterpret_cast<void*>(&CountedHeapReAlloc)},
    {"kernel32.dll", "HeapFree", reinterpret_cast<void*>(&CountedHeapFree)},
    {"kernel32.dll", "LocalAlloc", reinterpret_cast<void*>(&CountedLocalAlloc)},
    {"kernel32.dll", "LocalFree", reinterpret_cast<void*>(&CountedLocalFree)},
};

} // namespace

bool LookInFreedBlocksFor(const char* secret) {
    g_secretLength = 0;
    g_blocksWithSecret = 0;
    if (!secret) return true;
    const std::size_t length = std::strlen(secret);
    if (length == 0 || length >= sizeof(g_secret)) return false;
    std::memcpy(g_secret, secret, length);
    g_secretLength = length;
    // The look's own check: a block given back with the secret in it shows.
    char* probe = static_cast<char*>(CountedMalloc(length + 8));
    if (probe) {
        std::memcpy(probe + 4, secret, length);
        CountedFree(probe);
    }
    const bool sees = g_blocksWithSecret == 1;
    g_blocksWithSecret = 0;
    return sees;
}

long FreedBlocksWithSecret() {
    return g_blocksWithSecret;
}

int WatchAllocations(HMODULE module) {
    RealCrt();
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!dir.VirtualAddress) return 0;
    int patched = 0;
    for (auto* desc = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); desc->Name;
         ++desc) {
        const char* dll = reinterpret_cast<const char*>(base + desc->Name);
        if (!desc->OriginalFirstThunk) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + desc->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char* name = reinterpret_cast<const char*>(
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name);
            for (const Wrapper& w : kWrappers) {
                if (::lstrcmpiA(dll, w.dll) != 0 || std::strcmp(name, w.name) != 0) continue;
                DWORD old = 0;
                ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old);
                slots->u1.Function = reinterpret_cast<ULONG_PTR>(w.wrapper);
                ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old, &old);
                ++patched;
            }
        }
    }
    return patched;
}

namespace {

long HandlesInUse() {
    DWORD count = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count) return static_cast<long>(count);
    // No count kept: probe the small handle values, where the table grows.
    long open = 0;
    DWORD flags = 0;
    for (std::uintptr_t value = 4; value < 0x40000; value += 4)
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
    return open;
}

} // namespace

ResourceCounts CountResources() {
    ResourceCounts c;
    c.handles = HandlesInUse();
    c.gdiObjects = GdiInUse();
    c.windows = static_cast<long>(tarvo::test::VisibleProcessWindows().size());
    c.heapBytes = g_heldBytes;
    return c;
}

bool ReportFlat(const char* work, int rounds, const std::function<bool()>& once, int warmUp) {
    for (int i = 0; i < warmUp; ++i) once(); // caches and first-use allocations settle
    const ResourceCounts before = CountResources();
    int failed = 0;
    for (int i = 0; i < rounds; ++i) failed += once() ? 0 : 1;
    ::Sleep(200);
    const ResourceCounts after = CountResources();
    const long handles = after.handles - before.handles;
    const long gdi = after.gdiObjects - before.gdiObjects;
    const long windows = after.windows - before.windows;
    const long long heap = after.heapBytes - before.heapBytes;
    // A leak grows with the rounds; allow what a cache may add once. The
    // bytes are counted exactly, so even a short text lost per round shows.
    const bool flat = handles <= 2 && gdi <= 2 && windows == 0 && heap < 1024 && failed == 0;
    std::printf("%-46s %5d rounds  handles %+ld  GDI %+ld  windows %+ld  heap %+lld bytes%s  %s\n", work,
                rounds, handles, gdi, windows, heap, failed ? "  (some rounds failed)" : "",
                flat ? "flat" : "GREW");
    return flat;
}

} // namespace bench
