// Outside modules (the smart-card module, USB-key modules) are other
// vendors' code in our host's process. Each function is looked up by name at
// every call, and every call runs under an exception frame so that a fault
// inside the module fails the call instead of ending the host.
#pragma once

#include "foundation/seh_guard.h"

#include <windows.h>

namespace tarvo {

// What a bridge answers for a missing module or function.
inline constexpr int kModuleMissing = 2;
// What a bridge answers when the module raised an exception.
inline constexpr int kModuleFaulted = -1;

// Set when a module call raised an exception; the checks that must tell a
// fault apart read and clear it.
void NoteModuleFault();
bool TakeModuleFault();

// A check's result, or faultResult when an outside call inside it raised an
// exception; the fault is logged as "<check>, EXCEPTION_EXECUTE_HANDLER".
// The check clears the mark (TakeModuleFault) before it starts.
int CheckResultOrFault(const char* check, int result, int faultResult);

// Calls name in module with args under the exception frame.
template <typename Fn, typename... Args> int CallModule(HMODULE module, const char* name, Args... args) {
    if (!module) return kModuleMissing;
    const Fn function = reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    if (!function) return kModuleMissing;
    int result = kModuleFaulted;
    // The guarded call stays a leaf: nothing in it owns anything.
    auto call = [&] { result = function(args...); };
    if (!RunGuarded(call)) {
        NoteModuleFault();
        return kModuleFaulted;
    }
    return result;
}

// Releases a module until the platform refuses, so that no reference stays.
void ReleaseModuleFully(HMODULE module);

} // namespace tarvo
