// Owner types: every handle the library opens has exactly one owner that
// closes it, so no function needs a clean-up ladder.
#pragma once

#include <windows.h>

#include <utility>

namespace tarvo {

// The "none" value of a handle type; handles whose "none" is not a constant
// expression (INVALID_HANDLE_VALUE) name it through a type of their own.
template <typename T> struct NullHandle {
    static T Value() { return T{}; }
};
struct InvalidHandleValue {
    static HANDLE Value() { return INVALID_HANDLE_VALUE; }
};

// Owns a value of type T and closes it with Close unless it is "none".
template <typename T, auto Close, typename None = NullHandle<T>> class Owner {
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
    explicit operator bool() const { return value_ != None::Value(); }
    // For out parameters: closes what is held and hands out the slot.
    T* put() {
        reset();
        return &value_;
    }
    T release() { return std::exchange(value_, None::Value()); }
    void reset() { reset(None::Value()); }
    void reset(T value) {
        T old = std::exchange(value_, value);
        if (old != None::Value()) Close(old);
    }

private:
    T value_ = None::Value();
};

namespace detail {
inline void CloseKernelHandle(HANDLE h) {
    ::CloseHandle(h);
}
inline void CloseRegKey(HKEY k) {
    ::RegCloseKey(k);
}
inline void FreeModuleHandle(HMODULE m) {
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
using FileHandle = Owner<HANDLE, detail::CloseKernelHandle, InvalidHandleValue>;
using FindHandle = Owner<HANDLE, detail::CloseFind, InvalidHandleValue>;
using RegKey = Owner<HKEY, detail::CloseRegKey>;
using ModuleHandle = Owner<HMODULE, detail::FreeModuleHandle>;
using GdiObject = Owner<HGDIOBJ, detail::DeleteGdiObject>;
using WindowHandle = Owner<HWND, detail::DestroyWindowHandle>;
using MemoryDc = Owner<HDC, detail::DeleteDc>;

} // namespace tarvo
