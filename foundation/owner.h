// Owner types: every handle the library opens has exactly one owner that
// closes it, so no function needs a clean-up ladder.
#pragma once

#include <windows.h>

#include <utility>

namespace tarvo {

// Owns a value of type T and closes it with Close unless it equals Invalid.
template <typename T, auto Close, T Invalid = T{}> class Owner {
public:
    Owner() = default;
    explicit Owner(T value) : value_(value) {}
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;
    Owner(Owner&& other) noexcept : value_(other.release()) {}
    Owner& operator=(Owner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~Owner() { reset(); }

    T get() const { return value_; }
    explicit operator bool() const { return value_ != Invalid; }
    // For out parameters: closes what is held and hands out the slot.
    T* put() {
        reset();
        return &value_;
    }
    T release() { return std::exchange(value_, Invalid); }
    void reset(T value = Invalid) {
        T old = std::exchange(value_, value);
        if (old != Invalid) Close(old);
    }

private:
    T value_ = Invalid;
};

namespace detail {
inline void CloseKernelHandle(HANDLE h) {
    ::CloseHandle(h);
}
inline void CloseRegKey(HKEY k) {
    ::RegCloseKey(k);
}
inline void FreeModule(HMODULE m) {
    ::FreeLibrary(m);
}
inline void DeleteGdiObject(HGDIOBJ o) {
    ::DeleteObject(o);
}
inline void CloseFind(HANDLE h) {
    ::FindClose(h);
}
inline void DestroyWindowHandle(HWND w) {
    ::DestroyWindow(w);
}
inline void DeleteDc(HDC dc) {
    ::DeleteDC(dc);
}
} // namespace detail

using KernelHandle = Owner<HANDLE, detail::CloseKernelHandle>;
// Files and finds use INVALID_HANDLE_VALUE for "none".
using FileHandle = Owner<HANDLE, detail::CloseKernelHandle, INVALID_HANDLE_VALUE>;
using FindHandle = Owner<HANDLE, detail::CloseFind, INVALID_HANDLE_VALUE>;
using RegKey = Owner<HKEY, detail::CloseRegKey>;
using ModuleHandle = Owner<HMODULE, detail::FreeModule>;
using GdiObject = Owner<HGDIOBJ, detail::DeleteGdiObject>;
using WindowHandle = Owner<HWND, detail::DestroyWindowHandle>;
using MemoryDc = Owner<HDC, detail::DeleteDc>;

} // namespace tarvo
