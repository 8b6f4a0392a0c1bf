#include "foundation/seh_guard.h"

#include <windows.h>

namespace tarvo {

namespace {

struct GuardFrame {
    EXCEPTION_REGISTRATION_RECORD record; // must come first: the frame is found by its address
    void* resume[5];                      // __builtin_setjmp buffer
};

// The thread's information block, whose first field heads the chain of
// exception frames.
NT_TIB* ThreadInformation() {
    NT_TIB* tib;
    asm volatile("movl %%fs:0x18, %0" : "=r"(tib));
    return tib;
}

EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* exception, void* frame, CONTEXT*, void*) {
    if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    // Back to RunGuarded, abandoning the faulting call and the dispatcher's
    // frames above it; RunGuarded unlinks our frame again.
    __builtin_longjmp(static_cast<GuardFrame*>(frame)->resume, 1);
}

} // namespace

__attribute__((noinline)) bool RunGuarded(void (*call)(void*), void* argument) noexcept {
    volatile GuardFrame guard{};
    GuardFrame& frame = const_cast<GuardFrame&>(guard);
    EXCEPTION_REGISTRATION_RECORD* const previous = ThreadInformation()->ExceptionList;
    frame.record.Next = previous;
    frame.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&GuardHandler);
    if (__builtin_setjmp(frame.resume)) {
        ThreadInformation()->ExceptionList = previous;
        return false;
    }
    ThreadInformation()->ExceptionList = &frame.record;
    call(argument);
    ThreadInformation()->ExceptionList = previous;
    return true;
}

} // namespace tarvo
