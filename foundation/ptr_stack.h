// A stack of untyped pointers in chained blocks of 20 slots, guarded by a
// named semaphore of its own so that several host threads may share it. The
// stack never owns what its pointers designate.
#pragma once

#include "foundation/owner.h"

#include <windows.h>

namespace tarvo {

struct PtrStackBlock {
    static constexpr unsigned kSlots = 20;
    unsigned count;
    void* slot[kSlots];
    PtrStackBlock* next;
};

class PtrStack {
public:
    PtrStack();
    ~PtrStack();
    PtrStack(const PtrStack&) = delete;
    PtrStack& operator=(const PtrStack&) = delete;

    // Waits without a time-out; the operations below lock for themselves.
    int Lock();
    int Unlock();

    void* Push(void* pointer);
    // The removed top pointer; null when empty.
    void* Pop();
    // The top pointer (null when empty) and, when asked, the number stacked.
    void* Top(unsigned* count = nullptr);

private:
    KernelHandle semaphore_;
    PtrStackBlock first_;
};

} // namespace tarvo
