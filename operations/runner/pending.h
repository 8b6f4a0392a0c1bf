// Calls of the operation runner into parts that are still to come: placing a
// CA result on the target medium, the recovery callback, and the cloud copy
// of a renewed cloud-class certificate. Each is defined for now in
// pending_hooks.cpp with the behaviour stated beside it; the part that brings
// the real one removes the definition there.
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

// The cloud copy of a renewal. Prepare runs before the CA call and returns
// true when the cloud storage is armed (the cloud PIN value in pin); Store
// runs after a successful renewal. Pending: never armed.
struct CloudRenewal {
    bool armed = false;
    PasswordValue pin{};
};
void PrepareCloudRenewal(CloudRenewal& renewal);
void StoreRenewalInCloud(CloudRenewal& renewal, SD_API_CONTEXT_NEW* result);

} // namespace tarvo
