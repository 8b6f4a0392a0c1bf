// What every cloud path shares around the outside cloud client: making the
// one client object ready, the secure-data provider through which every
// secret handed to the client passes, the configuration block, the wait box
// around client calls, the mapping of client codes to the library's, and the
// moves of a certificate set between a context and the store.
#pragma once

#include "outside/ZizodIDOZ.h"
#include "tarvoif.h"

#include <cstddef>
#include <cstdint>

namespace tarvo::cloud {

// The block whose address the client keeps from Init on: it and its text
// buffers stay in place for the whole process.
struct CloudConfigBlock {
    std::uint32_t option;     // the configuration's last flag word, as given
    std::uint32_t timeoutMs;  // clamped to 1000..10000, 5000 when too small
    std::uint32_t reserved08; // 0
    wchar_t* customerId;      // at most 127 characters
    std::uint32_t reserved10; // 0
    wchar_t* text12;          // at most 1,023 characters
    std::uint32_t reserved18; // 0
    wchar_t* text14;          // at most 49 characters
    wchar_t* text13;          // at most 1,023 characters
    std::uint32_t reserved24; // 0
    wchar_t* reserved28;      // null
    wchar_t* texts[10];       // the first ten configuration texts; null when empty
    std::uint32_t reserved54; // 0, never written
    std::uint32_t configured; // 1 once configured
    std::uint8_t reserved5C;  // 0
};
static_assert(offsetof(CloudConfigBlock, timeoutMs) == 0x04);
static_assert(offsetof(CloudConfigBlock, customerId) == 0x0C);
static_assert(offsetof(CloudConfigBlock, text12) == 0x14);
static_assert(offsetof(CloudConfigBlock, text14) == 0x1C);
static_assert(offsetof(CloudConfigBlock, text13) == 0x20);
static_assert(offsetof(CloudConfigBlock, reserved28) == 0x28);
static_assert(offsetof(CloudConfigBlock, texts) == 0x2C);
static_assert(offsetof(CloudConfigBlock, reserved54) == 0x54);
static_assert(offsetof(CloudConfigBlock, configured) == 0x58);
static_assert(offsetof(CloudConfigBlock, reserved5C) == 0x5C);

// The process-wide switches the hosts set.
struct CloudSwitches {
    std::uint32_t showOnlyValid = 0;   // the list drops expired certificates
    std::uint32_t keypad = 0;          // PIN entry on the on-screen keypad even under a kit
    std::uint32_t offlineCheck = 0;    // the PIN may be proved without the cloud
    std::uint32_t hideAutoConnect = 0; // the user-data dialog hides its auto-connect box
    std::uint32_t abroad = 0;          // 0: no button for a phone abroad
};
CloudSwitches& Switches();

// The client, or null until InitCloudClient succeeded.
ICCWClient* Client();
// The narrow customer id of the configuration (for the operations' texts).
const char* CustomerId();

// 0 or 20500 ready; 30003 module file missing; 30004 module not loadable or
// without a client; any other code of Init.
int InitCloudClient();
void SetCloudOwnerWindow();
// The opening of every cloud entry point: LastErrorCode := 0, the client made
// ready (or given the current owner window). 0 when ready; otherwise the
// failure is reported and returned.
int MakeCloudClientReady();

ICCWSecureData* GetSecureData();
void ReleaseSecureData();
// Protects a secret for the client; null for a failed protection.
CloudBlob* ProtectSecret(const void* data, std::uint32_t length);
// Unprotects a blob the client handed out; null when it fails.
CloudBlob* UnprotectSecret(const CloudBlob* sealed);
// Wipes length + 1 bytes, releases the blob and nulls the pointer.
void FreeSecureBlob(CloudBlob** blob);

// The wait box around client calls that may take time.
void ShowCloudStatus(HWND parent, bool show);
// The wait box's window while it is shown, else null.
HWND CloudStatusWindow();
// The library's code for the code of a client refusal; a refusal without a
// code gives 30002.
int MapCloudError(int clientCode);
// The client's reason for its last refusal: GetErrorCode, else GetErrorCode2.
int ClientErrorCode();

// Puts a fetched set into the context: the key password as the current
// password (encrypted in password-encryption mode), certificates and keys,
// the DNs and medium 7. The five data buffers are the caller's std::malloc
// blocks; on success they are wiped (password and keys), freed and nulled.
// -1 with nothing changed and the buffers left to the caller: a value longer
// than its field in the context (30201 reported) or a password that could
// not be encrypted (30200 reported).
int SetContextFromCloudCert(SD_API_CONTEXT_NEW* context, CertBlob* password, CertBlob* signCert,
                            CertBlob* signKey, CertBlob* kmCert, CertBlob* kmKey);
void CopyCertAndKeys(SD_API_CONTEXT_NEW* target, const SD_API_CONTEXT_NEW* source);
// holder and organisation buffers of 256 bytes, date of 40, zero-filled by
// the caller; texts longer than the buffers are cut on a character boundary.
void GetCloudCertIdentity(ICCWCertInfo* entry, char* holder, char* date, char* organisation);
// 0 stored, -1 refused (the reason from ClientErrorCode; 20011 already stored).
int StoreCertToCloud(SD_API_CONTEXT_NEW* context);

int ConnectedCloudUserConfirm(int mode);
int CloudGetCurrentUserID(char* out);

} // namespace tarvo::cloud
