// Owner types: every handle the library opens has exactly one owner that
// closes it, so no function needs a clean-up ladder.
#pragma once

#include <windows.h>
#include <commctrl.h>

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

// Each closes with the platform's own call.
using KernelHandle = Owner<HANDLE, &::CloseHandle>;
// Files and finds use INVALID_HANDLE_VALUE for "none".
using FileHandle = Owner<HANDLE, &::CloseHandle, InvalidHandleValue>;
using FindHandle = Owner<HANDLE, &::FindClose, InvalidHandleValue>;
using RegKey = Owner<HKEY, &::RegCloseKey>;
using ModuleHandle = Owner<HMODULE, &::FreeLibrary>;
// A GDI object of a known type, and the untyped one a dialog keeps.
template <typename T> using GdiHandle = Owner<T, &::DeleteObject>;
using GdiObject = GdiHandle<HGDIOBJ>;
// A memory DC: whatever was selected into it must be selected out first.
using MemoryDc = Owner<HDC, &::DeleteDC>;
using ImageListHandle = Owner<HIMAGELIST, &::ImageList_Destroy>;

} // namespace tarvo
