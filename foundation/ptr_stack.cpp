#include "foundation/ptr_stack.h"

#include <cstdio>
#include <cstring>

namespace tarvo {

namespace {

// Holds the stack's semaphore for one operation.
class StackLock {
public:
    explicit StackLock(PtrStack& stack) : stack_(stack) { stack_.Lock(); }
    ~StackLock() { stack_.Unlock(); }
    StackLock(const StackLock&) = delete;
    StackLock& operator=(const StackLock&) = delete;

private:
    PtrStack& stack_;
};

} // namespace

PtrStack::PtrStack() {
    std::memset(&first_, 0, sizeof first_);
    // Named from the object's address and the process id: no two stacks, in
    // this process or another, ever share a semaphore.
    char name[64];
    std::snprintf(name, sizeof name, "TarvoIFPtrStack_%p_on_%d", static_cast<void*>(this),
                  static_cast<int>(::GetCurrentProcessId()));
    semaphore_.reset(::CreateSemaphoreA(nullptr, 1, 1, name));
}

PtrStack::~PtrStack() {
    for (PtrStackBlock* block = first_.next; block;) {
        PtrStackBlock* next = block->next;
        delete block;
        block = next;
    }
    first_.next = nullptr;
}

int PtrStack::Lock() {
    ::WaitForSingleObject(semaphore_.get(), INFINITE);
    return 1;
}

int PtrStack::Unlock() {
    ::ReleaseSemaphore(semaphore_.get(), 1, nullptr);
    return 1;
}

void* PtrStack::Push(void* pointer) {
    StackLock lock(*this);
    PtrStackBlock* last = &first_;
    while (last->next) last = last->next;
    if (last->count == PtrStackBlock::kSlots) {
        last->next = new PtrStackBlock{};
        last = last->next;
    }
    last->slot[last->count++] = pointer;
    return pointer;
}

void* PtrStack::Pop() {
    StackLock lock(*this);
    PtrStackBlock* before = nullptr;
    PtrStackBlock* last = &first_;
    while (last->next) before = last, last = last->next;
    if (last->count == 0) return nullptr; // only the first block can be empty
    void* pointer = last->slot[--last->count];
    last->slot[last->count] = nullptr;
    if (last->count == 0 && before) {
        delete last;
        before->next = nullptr;
    }
    return pointer;
}

void* PtrStack::Top(unsigned* count) {
    StackLock lock(*this);
    unsigned total = 0;
    PtrStackBlock* last = &first_;
    while (last->next) total += PtrStackBlock::kSlots, last = last->next;
    total += last->count;
    if (count) *count = total;
    return last->count ? last->slot[last->count - 1] : nullptr;
}

} // namespace tarvo
