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

// From now on, looks in every block the watched modules give back for the
// secret's bytes (null stops looking); FreedBlocksWithSecret counts the
// blocks that still held them when they went. False when the look fails its
// own check, a block freed with the secret in it.
bool LookInFreedBlocksFor(const char* secret);
long FreedBlocksWithSecret();

// Runs work `rounds` times after `warmUp` rounds and prints the growth of
// each count; true when none grew beyond a small allowance. Windows need a
// long warm-up: the platform's GDI use grows for the first few dozen windows
// opened and closed (by 24 to 70 objects here), then stays where it is.
bool ReportFlat(const char* work, int rounds, const std::function<bool()>& once, int warmUp = 5);

} // namespace bench
