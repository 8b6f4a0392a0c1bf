// The operations that put certificate sets into the cloud store and manage
// what it holds. Each runs from start to end on the calling thread: it makes
// the client ready and a user signed in, shows the library's dialogs, calls
// the client, and returns 0 for success or -1 with LastErrorCode set.
#pragma once

#include "media/status_bar.h"
#include "operations/runner/upcalls.h"
#include "outside/ZizodIDOZ.h"
#include "tarvoif.h"

#include <cstddef>
#include <cstdint>

namespace tarvo::cloud {

// Set to kSelectionCallMark by the cloud selection just before it runs the
// renewal or the upload on its own work context; those two put it back to 0
// when they end.
inline constexpr std::int32_t kSelectionCallMark = -1090;
std::int32_t& CloudSelectionCallMark();

// A new certificate issued by the authority straight into the store. 0
// issued and stored, -1 failure.
int IssueCerttoCloud(CStatusBar* progress, SD_API_CONTEXT_NEW* context);
// Renewal of a cloud certificate, the renewed set stored back. The context
// may be null (the user then picks from the list).
int CertNewtoCloud(CStatusBar* progress, SD_API_CONTEXT_NEW* context);
// A set from the PC's disks copied into the store; the context may be null.
int UploadCerttoCloud(CStatusBar* progress, SD_API_CONTEXT_NEW* context);

// The store management operations.
int DeleteCertinCloud();
// Only the operation text of the context is read: a subject DN there picks
// the certificate without the list dialog. The context may be null.
int CertChangePininCloud(const SD_API_CONTEXT_NEW* context);
int DownloadCloudCert();
int CloudConnectedDeviceCheck(int unused);
int CloudUserDeleteAccount(int unused);

// The user's name as the withdrawal question shows it: more than 16 bytes
// become the first 14 and "...", or 13 when byte 15 would be the second half
// of a double-byte character. out holds size bytes and is zero-filled.
void ShortenNameForQuestion(const char* name, char* out, std::size_t size);

// The cloud copy of a renewal, which the runner calls around the authority.
void PrepareCloudRenewal(CloudRenewal& renewal);
void StoreRenewalInCloud(CloudRenewal& renewal, SD_API_CONTEXT_NEW* result);

} // namespace tarvo::cloud
