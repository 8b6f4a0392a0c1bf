// The result every identity reader gives when the caller passed no record to
// fill: the drive, adapter and PC identities answer it alike.
#pragma once

#include <cstdint>

namespace tarvo::relay {

inline constexpr std::uint32_t kIdentityNoRecord = 3;

} // namespace tarvo::relay
