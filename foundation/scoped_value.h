// A process-wide setting overridden for a while is restored by a guard.
#pragma once

#include <utility>

namespace tarvo {

template <typename T> class ScopedValue {
public:
    ScopedValue(T& target, T value) : target_(target), saved_(std::exchange(target, std::move(value))) {}
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    ~ScopedValue() { target_ = std::move(saved_); }

private:
    T& target_;
    T saved_;
};

} // namespace tarvo
