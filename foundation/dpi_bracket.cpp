#include "foundation/dpi_bracket.h"

#include "foundation/environment.h"

#include <windows.h>

#include <new>

namespace tarvo {

namespace {

using DpiContext = HANDLE;
using SetThreadDpiAwarenessContextFn = DpiContext(WINAPI*)(DpiContext);
const DpiContext kDpiUnaware = reinterpret_cast<DpiContext>(static_cast<INT_PTR>(-1));

SetThreadDpiAwarenessContextFn g_setThreadDpi = nullptr;

// Per thread: how deep the brackets are, and what the outermost replaced.
struct ThreadDpiState {
    unsigned depth;
    DpiContext saved;
};

class DpiStateSlot {
public:
    DpiStateSlot() : slot_(::TlsAlloc()) {}
    ~DpiStateSlot() {
        if (slot_ != TLS_OUT_OF_INDEXES) ::TlsFree(slot_);
    }
    ThreadDpiState* Get(bool create) {
        if (slot_ == TLS_OUT_OF_INDEXES) return nullptr;
        auto* state = static_cast<ThreadDpiState*>(::TlsGetValue(slot_));
        if (!state && create) {
            state = new (std::nothrow) ThreadDpiState{};
            if (state) ::TlsSetValue(slot_, state);
        }
        return state;
    }
    void Drop(ThreadDpiState* state) {
        ::TlsSetValue(slot_, nullptr);
        delete state;
    }

private:
    DWORD slot_;
};
DpiStateSlot g_dpiState;

} // namespace

void LoadDpiFunctions() {
    // Kept loaded for the life of the process.
    HMODULE user32 = ::LoadLibraryA("user32.dll");
    if (user32)
        g_setThreadDpi = reinterpret_cast<SetThreadDpiAwarenessContextFn>(
            reinterpret_cast<void*>(::GetProcAddress(user32, "SetThreadDpiAwarenessContext")));
}

void EnterDpiUnaware() {
    if (!g_setThreadDpi) return;
    ThreadDpiState* state = g_dpiState.Get(true);
    if (!state) return;
    if (state->depth++ == 0) state->saved = g_setThreadDpi(kDpiUnaware);
}

void LeaveDpiUnaware() {
    if (!g_setThreadDpi) return;
    ThreadDpiState* state = g_dpiState.Get(false);
    if (!state || state->depth == 0) return;
    if (--state->depth == 0) {
        if (state->saved) g_setThreadDpi(state->saved);
        g_dpiState.Drop(state);
    }
}

} // namespace tarvo
