#include "bench/resource_counts.h"

#include <cstdio>
#include <vector>

namespace bench {
namespace {

BOOL CALLBACK CountWindow(HWND window, LPARAM count) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window)) ++*reinterpret_cast<long*>(count);
    return TRUE;
}

BOOL CALLBACK CancelWindow(HWND window, LPARAM) {
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window))
        ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

long GdiInUse() {
    if (const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS)) return count;
    // No count kept: what still fits in the handle table tells what is held.
    std::vector<HBRUSH> brushes;
    brushes.reserve(70000);
    while (brushes.size() < 70000) {
        HBRUSH b = ::CreateSolidBrush(RGB(1, 2, 3));
        if (!b) break;
        brushes.push_back(b);
    }
    for (HBRUSH b : brushes) ::DeleteObject(b);
    return 70000 - static_cast<long>(brushes.size());
}

long long HeapBytesInUse() {
    HANDLE heaps[64];
    const DWORD count = ::GetProcessHeaps(64, heaps);
    long long total = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        if (!::HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry{};
        while (::HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        ::HeapUnlock(heaps[i]);
    }
    return total;
}

} // namespace

ResourceCounts CountResources() {
    ResourceCounts c;
    DWORD handles = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &handles);
    c.handles = static_cast<long>(handles);
    c.gdiObjects = GdiInUse();
    ::EnumWindows(&CountWindow, reinterpret_cast<LPARAM>(&c.windows));
    c.heapBytes = HeapBytesInUse();
    return c;
}

bool ReportFlat(const char* work, int rounds, const std::function<bool()>& once) {
    for (int i = 0; i < 5; ++i) once(); // caches and first-use allocations settle
    const ResourceCounts before = CountResources();
    int failed = 0;
    for (int i = 0; i < rounds; ++i) failed += once() ? 0 : 1;
    ::Sleep(200);
    const ResourceCounts after = CountResources();
    const long handles = after.handles - before.handles;
    const long gdi = after.gdiObjects - before.gdiObjects;
    const long windows = after.windows - before.windows;
    const long long heap = after.heapBytes - before.heapBytes;
    // A leak grows with the rounds; allow what a cache or the heap's own
    // bookkeeping may add once.
    const bool flat = handles <= 2 && gdi <= 2 && windows == 0 && heap < 64 * 1024 && failed == 0;
    std::printf("%-46s %5d rounds  handles %+ld  GDI %+ld  windows %+ld  heap %+lld bytes%s  %s\n", work, rounds,
                handles, gdi, windows, heap, failed ? "  (some rounds failed)" : "", flat ? "flat" : "GREW");
    return flat;
}

DialogCanceller::DialogCanceller() : thread_(::CreateThread(nullptr, 0, &DialogCanceller::Run, this, 0, nullptr)) {}

DialogCanceller::~DialogCanceller() {
    ::InterlockedExchange(&stop_, 1);
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
}

DWORD WINAPI DialogCanceller::Run(void* self) {
    auto* canceller = static_cast<DialogCanceller*>(self);
    while (!canceller->stop_) {
        ::EnumWindows(&CancelWindow, 0);
        ::Sleep(20);
    }
    return 0;
}

} // namespace bench
