#include "bench/resource_counts.h"

#include "tests/support/allocation_watch.h"
#include "tests/support/window_closer.h"

#include <cstdio>

namespace bench {
namespace {

long GdiInUse() {
    if (const DWORD count = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS)) return count;
    // No count kept: what no longer fits in the handle table is held.
    return static_cast<long>(tarvo::test::kGdiSlotsProbed - tarvo::test::FreeGdiSlots());
}

} // namespace

ResourceCounts CountResources() {
    ResourceCounts c;
    c.handles = tarvo::test::OpenHandles();
    c.gdiObjects = GdiInUse();
    c.windows = static_cast<long>(tarvo::test::VisibleProcessWindows().size());
    c.heapBytes = tarvo::test::WatchedHeapBytes();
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
    const bool flat = handles <= 2 && gdi <= 2 && windows == 0 && heap < 1024;
    std::printf("%-46s %5d rounds  handles %+ld  GDI %+ld  windows %+ld  heap %+lld bytes  ", work, rounds,
                handles, gdi, windows, heap);
    if (failed)
        std::printf("%d rounds MISSED%s\n", failed, flat ? "" : ", GREW");
    else
        std::printf("%s\n", flat ? "flat" : "GREW");
    return flat && failed == 0;
}

} // namespace bench
