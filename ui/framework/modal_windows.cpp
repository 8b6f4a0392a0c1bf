#include "ui/framework/modal_windows.h"

#include <cstdio>

namespace tarvo {

PtrStack& ModalWindowStack() {
    static PtrStack stack;
    return stack;
}

bool PerThreadModalMode() {
    return Settings.modalMode != 0;
}

ThreadParentWindowManager::ThreadParentWindowManager() {
    char name[96];
    std::snprintf(name, sizeof name, "TarvoIFThreadParentWindowManager_%p_on_%d", static_cast<void*>(this),
                  static_cast<int>(::GetCurrentProcessId()));
    semaphore_.reset(::CreateSemaphoreA(nullptr, 1, 1, name));
}

ThreadParentWindowManager::~ThreadParentWindowManager() {
    for (ThreadParentRecord* r = first_; r;) {
        ThreadParentRecord* next = r->next;
        delete r;
        r = next;
    }
}

void ThreadParentWindowManager::Lock() {
    if (semaphore_) ::WaitForSingleObject(semaphore_.get(), INFINITE);
}

void ThreadParentWindowManager::Unlock() {
    if (semaphore_) ::ReleaseSemaphore(semaphore_.get(), 1, nullptr);
}

int ThreadParentWindowManager::AddThreadWindow(HWND hostWindow) {
    const DWORD thread = ::GetWindowThreadProcessId(hostWindow, nullptr);
    if (!thread) return 0;
    Lock();
    // One record per thread: the pushes and the owner lookup must meet in the
    // same window stack, so a second registration replaces the host window.
    for (ThreadParentRecord* r = first_; r; r = r->next) {
        if (r->threadId != thread) continue;
        r->hostWindow = hostWindow;
        Unlock();
        return 1;
    }
    auto* record = new ThreadParentRecord;
    record->threadId = thread;
    record->hostWindow = hostWindow;
    record->previous = last_;
    if (last_)
        last_->next = record;
    else
        first_ = record;
    last_ = record;
    Unlock();
    return 1;
}

ThreadParentRecord* ThreadParentWindowManager::FindCurrentThread() {
    const DWORD me = ::GetCurrentThreadId();
    Lock();
    ThreadParentRecord* found = nullptr;
    for (ThreadParentRecord* r = first_; r && !found; r = r->next)
        if (r->threadId == me) found = r;
    Unlock();
    return found;
}

void ThreadParentWindowManager::Unlink(ThreadParentRecord* record) {
    if (record->previous)
        record->previous->next = record->next;
    else
        first_ = record->next;
    if (record->next)
        record->next->previous = record->previous;
    else
        last_ = record->previous;
    delete record;
}

HWND ThreadParentWindowManager::GetParentWindow() {
    const DWORD me = ::GetCurrentThreadId();
    Lock();
    HWND answer = nullptr;
    ThreadParentRecord* r = last_;
    bool hostOnly = false;
    while (r) {
        if (r->threadId != me) {
            r = r->previous;
            hostOnly = false;
            continue;
        }
        HWND top = hostOnly ? nullptr : static_cast<HWND>(r->windows.Top());
        HWND candidate = top ? top : r->hostWindow;
        if (::IsWindow(candidate)) {
            answer = candidate;
            break;
        }
        while (r->windows.Pop()) {
        }
        if (candidate == r->hostWindow) {
            ThreadParentRecord* before = r->previous;
            Unlink(r);
            r = before;
            hostOnly = false;
        } else {
            // A dead dialog window: look at the same record again, now with
            // its host window.
            hostOnly = true;
        }
    }
    Unlock();
    return answer;
}

ThreadParentWindowManager& ThreadParentWindows() {
    static ThreadParentWindowManager manager;
    return manager;
}

int RegisterThreadHostWindow(HWND window) {
    return ThreadParentWindows().AddThreadWindow(window);
}

void PushModalWindow(HWND window) {
    if (PerThreadModalMode()) {
        if (ThreadParentRecord* r = ThreadParentWindows().FindCurrentThread()) r->windows.Push(window);
    } else {
        ModalWindowStack().Push(window);
    }
}

void PopModalWindow() {
    if (PerThreadModalMode()) {
        if (ThreadParentRecord* r = ThreadParentWindows().FindCurrentThread()) r->windows.Pop();
    } else {
        ModalWindowStack().Pop();
    }
}

} // namespace tarvo
