#include "ui/framework/ui_environment.h"

#include "foundation/secret.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarvo::ui {

DialogSettings& Settings() {
    static DialogSettings settings;
    return settings;
}

HINSTANCE DialogModule() {
    static HINSTANCE module = [] {
        HMODULE m = nullptr;
        ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCSTR>(&DialogModule), &m);
        return m;
    }();
    return module;
}

bool IsVistaOrLater() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExA(&info)) return false;
#pragma GCC diagnostic pop
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 6;
}

bool IsWindows64() {
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    if (!kernel) return false;
    if (auto wow = reinterpret_cast<IsWow64ProcessFn>(
            reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")))) {
        BOOL emulated = FALSE;
        if (wow(::GetCurrentProcess(), &emulated) && emulated) return true;
    }
    if (auto wow2 = reinterpret_cast<IsWow64Process2Fn>(
            reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process2")))) {
        USHORT process = 0, native = 0;
        if (wow2(::GetCurrentProcess(), &process, &native)) return native == 0xAA64;
    }
    return false;
}

DialogText& DialogText::Assign(const char* text) {
    if (text == buffer_) return *this;
    const std::size_t n = text ? std::strlen(text) : 0;
    char* fresh = nullptr;
    if (n) {
        fresh = static_cast<char*>(std::calloc(n + 1, 1));
        if (!fresh) throw std::bad_alloc();
        std::memcpy(fresh, text, n);
    }
    Release();
    buffer_ = fresh;
    length_ = static_cast<int>(n);
    return *this;
}

void DialogText::SecureEmpty() {
    if (buffer_) SecureZero(buffer_, static_cast<std::size_t>(length_));
    Release();
}

void DialogText::Release() {
    std::free(buffer_);
    buffer_ = nullptr;
    length_ = 0;
}

struct WindowStack::Lock {
    explicit Lock(HANDLE s) : s_(s) {
        if (s_) ::WaitForSingleObject(s_, INFINITE);
    }
    ~Lock() {
        if (s_) ::ReleaseSemaphore(s_, 1, nullptr);
    }
    HANDLE s_;
};

WindowStack::WindowStack() {
    char name[64];
    std::snprintf(name, sizeof name, "TarvoIFPtrStack_%p_on_%d", static_cast<void*>(this),
                  static_cast<int>(::GetCurrentProcessId()));
    semaphore_ = ::CreateSemaphoreA(nullptr, 1, 1, name);
}

WindowStack::~WindowStack() {
    std::free(slots_);
    if (semaphore_) ::CloseHandle(semaphore_);
}

void WindowStack::Push(HWND window) {
    Lock lock(semaphore_);
    if (count_ == capacity_) {
        const unsigned grown = capacity_ ? capacity_ * 2 : 20;
        auto* fresh = static_cast<HWND*>(std::realloc(slots_, grown * sizeof(HWND)));
        if (!fresh) return;
        slots_ = fresh;
        capacity_ = grown;
    }
    slots_[count_++] = window;
}

HWND WindowStack::Pop() {
    Lock lock(semaphore_);
    return count_ ? slots_[--count_] : nullptr;
}

HWND WindowStack::Top(unsigned* count) {
    Lock lock(semaphore_);
    if (count) *count = count_;
    return count_ ? slots_[count_ - 1] : nullptr;
}

void WindowStack::Clear() {
    Lock lock(semaphore_);
    count_ = 0;
}

} // namespace tarvo::ui
