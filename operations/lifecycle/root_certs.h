// The accredited roots in the shared CA folder: installed after the user
// trusted their fingerprint, and looked for when compatibility mode is left.
#pragma once

#include "foundation/error_report.h"
#include "tarvoif.h"

#include <cstdint>

namespace tarvo {

// The second accredited root, one PEM text without line breaks; the first is
// NationalRootCertificate.
extern const char SecondRootCertificate[];

inline constexpr char kFirstRootFile[] = "bfb627d8035a76654c6101415631e58b7b3ad9cc_4.der";
inline constexpr char kSecondRootFile[] = "c8d08ec749ae1f2042b24b7f13c977580ca1cdc1_1.der";
// 2012-01-01 00:00:01 Korean standard time: from then on the second root is
// installed too and fingerprints are shown as SHA-256.
inline constexpr std::int64_t kSecondRootEpoch = 1325343600;

inline constexpr int kErrRootUnreadable = kErrCertificateUnreadable;
inline constexpr int kErrRootRefused = 2062;

// Mode 2 also installs the second root (from the date above).
inline constexpr int kRootWithSecond = 2;

// 0 installed or already present; -1 no or unreadable certificate, or a root
// file that could not be written (the writer's code in LastErrorCode); -2
// the user refused.
int VerifyRootCert(const CertBlob* root, int mode);

// 1 when every root file was there (or compatibility mode is on), 0 after an
// installation attempt.
int CheckRootCertFiles();

// The fingerprint text the confirmation shows: "%02X" bytes, a blank after
// every second byte, "\r\n   " after every 24th, at most 255 characters.
void FormatFingerprint(const std::uint8_t* digest, std::uint32_t length, char* out, unsigned size);

} // namespace tarvo
