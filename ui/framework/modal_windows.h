// Where the windows of running modal dialogs are kept, so that a new dialog
// finds its owner: one process-wide stack in the global mode, one stack per
// registered host thread in the per-thread mode.
#pragma once

#include "ui/framework/ui_environment.h"

#include <windows.h>

namespace tarvo {

// The windows of the dialogs running modally in the global mode.
PtrStack& ModalWindowStack();

// Non-zero: the per-thread mode (set by the modal-mode setting).
bool PerThreadModalMode();

struct ThreadParentRecord {
    DWORD threadId = 0;
    HWND hostWindow = nullptr;
    PtrStack windows;
    ThreadParentRecord* previous = nullptr;
    ThreadParentRecord* next = nullptr;
};

class ThreadParentWindowManager {
public:
    ThreadParentWindowManager();
    ~ThreadParentWindowManager();
    ThreadParentWindowManager(const ThreadParentWindowManager&) = delete;
    ThreadParentWindowManager& operator=(const ThreadParentWindowManager&) = delete;

    // 1 when the window is now its thread's host window (a new record, or
    // the thread's record given this window), 0 when it has no owning thread.
    int AddThreadWindow(HWND hostWindow);
    // The record of the calling thread, or null.
    ThreadParentRecord* FindCurrentThread();
    // The owner for a new dialog of the calling thread; drops records whose
    // host window has gone.
    HWND GetParentWindow();
    void Lock();
    void Unlock();

private:
    void Unlink(ThreadParentRecord* record);
    ThreadParentRecord* first_ = nullptr;
    ThreadParentRecord* last_ = nullptr;
    KernelHandle semaphore_;
};

ThreadParentWindowManager& ThreadParentWindows();

// Registers the calling thread's host window for the per-thread mode (the
// modal-mode setting's export): 1 when a record was added, 0 when the window
// has no owning thread.
int RegisterThreadHostWindow(HWND window);

// Pushes or pops a modal dialog's window on the stack of the current mode.
void PushModalWindow(HWND window);
void PopModalWindow();

} // namespace tarvo
