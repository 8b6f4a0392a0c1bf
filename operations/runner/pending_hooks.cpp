/*
 * Leaves each cloud renewal disarmed, so the runner skips the store step, which only wipes the
 * PIN.
 */
#include "operations/runner/pending.h"

#include "foundation/error_report.h"
#include "foundation/secret.h"

namespace tarvo {

void PrepareCloudRenewal(CloudRenewal& renewal) {
    renewal.armed = false;
}

void StoreRenewalInCloud(CloudRenewal& renewal, SD_API_CONTEXT_NEW*) {
    SecureZero(&renewal.pin, sizeof(renewal.pin));
}

} // namespace tarvo
