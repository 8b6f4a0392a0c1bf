// The cloud certificate selection into a host's context: signs the user in,
// finds the stored certificate the host named by DN, asks the cloud PIN and
// fills the context with the set, so that signing uses it like a local one.
// On the way it offers the check of the PIN without the cloud, renewal of a
// certificate close to its end, the upload of a PC certificate when nothing
// matches, switching the user, and the cloud list.
#pragma once

#include "media/status_bar.h"
#include "tarvoif.h"

#include <cstdint>

namespace tarvo::cloud {

enum CloudSelectOption : std::uint32_t {
    kSelectListOnNoMatch = 0x01,
    kSelectNoFallback = 0x04,
    kSelectDisconnectOnEmpty = 0x08,
    kSelectRenewalOffer = 0x10,
    kSelectLockToCaller = 0x20,
};

// 0 selected; -1 failed (LastErrorCode); -3 the user asked for renewal.
inline constexpr int kSelectRenewalRequested = -3;
int SetContextInfo_CloudCert(CStatusBar* progress, SD_API_CONTEXT_NEW* context, std::uint32_t options);

} // namespace tarvo::cloud
