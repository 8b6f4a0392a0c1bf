// Proving a cloud PIN again without the cloud store, against the signing key
// that the host's context still holds from an earlier cloud selection.
#pragma once

#include "tarvoif.h"

#include <cstddef>
#include <cstdint>

namespace tarvo::cloud {

// Kept in the signing block's smart-card PIN field (a cloud set has none):
// the encrypted seed text, then '$' and the wrong tries so far as a digit.
struct OfflinePinSeedRecord {
    std::uint8_t encryptedSeed[17]; // the core's short encrypted PasswordValue form
    char separator;                 // '$'
    char wrongTries;                // '0' to '4'
    std::uint8_t rest[14];          // the remaining bytes of the encrypted value
};
static_assert(sizeof(OfflinePinSeedRecord) == sizeof(CertKeySetBlock::cardPin));
static_assert(offsetof(OfflinePinSeedRecord, separator) == 17);
static_assert(offsetof(OfflinePinSeedRecord, wrongTries) == 18);

inline constexpr std::uint32_t kSelectOptionLockToCaller = 0x20;

// Results of NotCloudConnectPinCheck.
inline constexpr int kOfflineProved = 0;
inline constexpr int kOfflineNotProved = -1; // the caller may go online
inline constexpr int kOfflineStop = -2;

// Five wrong PINs without the cloud, when the caller asked to be told.
inline constexpr int kOfflineCheckFailed = 30100;

// Writes LastPinSeed into the record of the context's signing block and
// clears LastPinSeed.
void WriteOfflinePinSeedRecord(SD_API_CONTEXT_NEW* context);

// The seed and wrong tries of a record; false when it cannot be read.
bool ReadOfflinePinSeedRecord(const CertKeySetBlock& block, std::uint32_t& seed, int& wrongTries);

// Asks the PIN and proves it against the context's cached signing key. On
// success the derived password is the context's current password.
int NotCloudConnectPinCheck(SD_API_CONTEXT_NEW* context, std::uint32_t options);

// Holder (after "cn=" up to ",ou="), date (the first 10 characters of the
// validity end) and organisation (after "o=" up to ",c=") of a certificate,
// into zero-filled buffers of 256, 40 and 256 bytes; a part whose markers are
// missing is left alone.
void GetCertIdentity(const std::uint8_t* certificate, std::uint32_t length, char* holder, char* date,
                     char* organisation);

} // namespace tarvo::cloud
