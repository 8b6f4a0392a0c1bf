#include "cloud/pin/kit_check.h"

#include "foundation/settings.h"
#include "ui/keysafer/keysafer_kit.h"

namespace tarvo::cloud {

int LastProbedKit = kKitNone;

void CheckCloudKeySaferKit() {
    int& kit = Settings.keySaferKit;
    if (kit == kKit2 || kit == kKit4 || kit == kKit6 || kit == kKit8) {
        kit = kKitNone;
        LastProbedKit = kKitNone;
        return;
    }
    if (kit == kKitNone || kit == LastProbedKit) return;
    LastProbedKit = kKitNone;
    if (ProbeKeySaferKit(kit) != 0) {
        kit = kKitNone;
        return;
    }
    LastProbedKit = kit;
}

} // namespace tarvo::cloud
