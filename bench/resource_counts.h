// What the process holds, for telling whether repeated work leaks: kernel
// handles, GDI objects, top-level windows and the heap bytes that the
// watched modules hold.
#pragma once

#include <windows.h>

#include <functional>

namespace bench {

struct ResourceCounts {
    long handles = 0;
    long gdiObjects = 0;     // in use, counted by filling the table where the platform keeps no count
    long windows = 0;        // visible top-level windows of the process
    long long heapBytes = 0; // held by the modules given to WatchAllocations
};
ResourceCounts CountResources();

// Counts from now on what `module` takes from and gives back to the C
// runtime's and the system's heaps; gives the number of import entries
// redirected. Blocks taken before are uncounted, so watch before warming up.
int WatchAllocations(HMODULE module);

// Runs work `rounds` times after a few warm-up rounds and prints the growth
// of each count; true when none grew beyond a small allowance.
bool ReportFlat(const char* work, int rounds, const std::function<bool()>& once);

} // namespace bench
