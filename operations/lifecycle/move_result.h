// The set a CA operation produced, moved to the target medium.
#pragma once

#include "media/sets/set_io.h"

#include <cstdint>

namespace tarvo {

// 0 when placed.
int MoveCertManagerResult(MediaIoTarget* target, std::uint32_t operationWord);

} // namespace tarvo
