// Failures on purpose that tests ask for, beyond the fault of the home folder.
#include "internal.h"

namespace cm {

namespace {
int g_hashesBeforeFault = -1; // -1: none asked for
} // namespace

bool HashFaultDue() {
    if (g_hashesBeforeFault < 0) return false;
    if (g_hashesBeforeFault-- > 0) return false;
    return true;
}

} // namespace cm

// The digest after n more good ones fails once; -1 takes the request back.
extern "C" void __cdecl dev_CoreFailHashAfter(int n) {
    cm::g_hashesBeforeFault = n;
}
