// Outside modules are other vendors' code running in our host's process: a
// fault inside one of their calls must end that call, not the host. The
// compiler has no structured-exception syntax, so a guarded call is a leaf
// function run under an exception frame of our own.
#pragma once

namespace tarvo {

// Runs call(argument) under a structured-exception frame. Returns false when
// the call raised an exception (an access violation, say); the call was then
// abandoned where it faulted, so it must own nothing that needs a
// destructor: keep it a plain call into the outside module.
bool RunGuarded(void (*call)(void*), void* argument) noexcept;

// The same for any callable; the callable itself must be a leaf.
template <typename F> bool RunGuarded(F& call) noexcept {
    return RunGuarded([](void* p) { (*static_cast<F*>(p))(); }, &call);
}

} // namespace tarvo
