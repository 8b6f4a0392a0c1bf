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
    long long heapBytes = 0; // held by the modules given to tarvo::test::WatchAllocations
};
ResourceCounts CountResources();

// Runs work `rounds` times after `warmUp` rounds and prints the growth of
// each count; true when none grew beyond a small allowance and every round
// did its work (a round that gives false is missed). Windows need a
// long warm-up: the platform's GDI use grows over the first windows of a
// kind opened and closed (by 24 to 70 objects here, for the selection window
// past its hundredth), then stays where it is.
bool ReportFlat(const char* work, int rounds, const std::function<bool()>& once, int warmUp = 5);

} // namespace bench
