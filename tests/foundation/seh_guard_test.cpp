#include "foundation/seh_guard.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

void Fault(void* address) {
    *static_cast<volatile int*>(address) = 1;
}

TEST(SehGuard, AFaultEndsOnlyTheGuardedCall) {
    EXPECT_FALSE(RunGuarded(&Fault, nullptr));
    // The frame chain is whole again: a second fault is caught the same way,
    // and a call that does not fault runs to its end.
    EXPECT_FALSE(RunGuarded(&Fault, reinterpret_cast<void*>(8)));
    int value = 0;
    EXPECT_TRUE(RunGuarded(&Fault, &value));
    EXPECT_EQ(value, 1);
    auto divide = [&] { value = 7; };
    EXPECT_TRUE(RunGuarded(divide));
    EXPECT_EQ(value, 7);
}

} // namespace
} // namespace tarvo
