// Calls of the operation runner into the cloud: the cloud copy of a renewed
// cloud-class certificate.
#pragma once

#include "foundation/upcalls.h"
#include "tarvoif.h"

namespace tarvo {

// Prepare runs before the CA call and arms the cloud storage (the encrypted
// cloud PIN in pin) when the user signed in and gave a new PIN; Store runs
// after a successful renewal and never changes the runner's result.
struct CloudRenewal {
    bool armed = false;
    PasswordValue pin{};
};

struct RunnerUpcalls {
    void (*prepareCloudRenewal)(CloudRenewal& renewal);
    void (*storeRenewalInCloud)(CloudRenewal& renewal, SD_API_CONTEXT_NEW* result);
};

// Without the cloud the renewal stays unarmed and nothing is stored.
inline void PrepareCloudRenewal(CloudRenewal& renewal) {
    CallUpcall(&RunnerUpcalls::prepareCloudRenewal, renewal);
}
inline void StoreRenewalInCloud(CloudRenewal& renewal, SD_API_CONTEXT_NEW* result) {
    CallUpcall(&RunnerUpcalls::storeRenewalInCloud, renewal, result);
}

} // namespace tarvo
