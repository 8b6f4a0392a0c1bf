#include "operations/settings/pending_hooks.h"

#include "foundation/settings.h"

namespace tarvo {

// No kit module can be loaded before the adapter exists; the kits that the
// probe never tests answer 0 as they will then.
int ProbeKeySaferKit(int kit) {
    constexpr int kUntestedKits[] = {4, 6};
    if (kit < 1 || kit > kKeySaferKitCount) return 0;
    for (int untested : kUntestedKits)
        if (kit == untested) return 0;
    return -1;
}

int RegisterThreadHostWindow(HWND) {
    return 0;
}


} // namespace tarvo
