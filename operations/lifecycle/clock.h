// The current time of the lifecycle checks as a 64-bit time value (seconds
// since 1970 UTC), which tests may replace to stand on either side of a date.
#pragma once

#include <cstdint>

namespace tarvo {

using ClockFunction = std::int64_t (*)();
std::int64_t LifecycleNow();
// Null restores the system clock.
void SetLifecycleClock(ClockFunction clock);

} // namespace tarvo
