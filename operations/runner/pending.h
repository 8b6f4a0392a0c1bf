// Calls of the operation runner into the layers above it: placing a CA
// result on the target medium, the recovery callback, and the cloud copy of
// a renewed cloud-class certificate. The lifecycle, storage and cloud
// folders define them.
#pragma once

#include "media/sets/set_io.h"
#include "tarvoif.h"

#include <cstdint>

namespace tarvo {

// Moves the set a CA operation produced to the target medium: 0 when
// placed (the lifecycle operations define it).
int MoveCertManagerResult(MediaIoTarget* target, std::uint32_t operationWord);

// The recovery callback (the storage family's): 1 when the set was recovered.
int RecoverCertSet(MediaIoTarget* target, int unused);

// The cloud copy of a renewal. Prepare runs before the CA call and arms the
// cloud storage (the encrypted cloud PIN in pin) when the user signed in and
// gave a new PIN; Store runs after a successful renewal and never changes
// the runner's result.
struct CloudRenewal {
    bool armed = false;
    PasswordValue pin{};
};
void PrepareCloudRenewal(CloudRenewal& renewal);
void StoreRenewalInCloud(CloudRenewal& renewal, SD_API_CONTEXT_NEW* result);

} // namespace tarvo
