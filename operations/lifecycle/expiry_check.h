// The expiry state of a certificate set, with the notice and warning a user
// gets: 0 fine (or a renewal under way), 1 inside the last 60 days, 2 expired
// (2001 recorded, the warning shown whatever show says), 2508 the user chose
// renewal at the notice, -1 unreadable.
#pragma once

#include "media/status_bar.h"
#include "tarvoif.h"

#include <cstdint>

namespace tarvo {

// Result of the expiry check when the user chose renewal at the warning.
inline constexpr int kErrRenewalChosen = 2508;

// info, when given, stands for the block's certificate; show 0 never shows
// the notice.
int CheckBlockExpiration(std::uint32_t operationWord, const CertKeySetBlock* block,
                         const CertificateInfo* info, int show);

// The expiry check after a successful selection: 0 to go on, 2508 when the
// user asked for renewal.
int CheckExpiration(CStatusBar* progress, std::uint32_t operationWord, SD_API_CONTEXT_NEW* work,
                    const CertificateInfo* info, int interactive);

} // namespace tarvo
