#include "operations/lifecycle/clock.h"

#include <ctime>

namespace tarvo {

namespace {

std::int64_t SystemClock() {
    return static_cast<std::int64_t>(_time64(nullptr));
}
ClockFunction Clock = SystemClock;

} // namespace

std::int64_t LifecycleNow() {
    return Clock();
}

void SetLifecycleClock(ClockFunction clock) {
    Clock = clock ? clock : SystemClock;
}

} // namespace tarvo
