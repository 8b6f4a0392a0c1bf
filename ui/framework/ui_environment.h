// What the dialogs need from the layers below: the language word and the
// keyboard-security settings, the module that holds the templates, the
// Windows family, and a wiping text type and window stack.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace tarvo::ui {

// --- settings the dialogs read (process-wide, set through the settings exports)
struct DialogSettings {
    int language = 0;          // 0 Korean, anything else English
    int keySaferKit = 0;       // 0 none, 1 to 10 a kit
    int keySaferParameter = 0; // kits 1 and 4
    std::string keySaferFolder;
    int modalMode = 0;          // non-zero: per-thread owner windows
    int passwordEncryption = 0; // callers store prompted passwords encrypted
};
DialogSettings& Settings();
inline bool IsEnglish() {
    return Settings().language != 0;
}

// The module whose resources the dialogs use: the one this code is linked into.
HINSTANCE DialogModule();

// Windows Vista or later.
bool IsVistaOrLater();
// A 32-bit process on 64-bit Windows (or on ARM64).
bool IsWindows64();

// A text that owns its buffer and can be wiped: the dialogs' string type.
class DialogText {
public:
    DialogText() = default;
    explicit DialogText(const char* text) { Assign(text); }
    DialogText(const DialogText& other) { Assign(other.GetBuffer()); }
    DialogText& operator=(const DialogText& other) {
        if (this != &other) Assign(other.GetBuffer());
        return *this;
    }
    ~DialogText() { Release(); }

    DialogText& Assign(const char* text);
    DialogText& operator=(const char* text) { return Assign(text); }
    const char* GetBuffer() const { return buffer_; }
    const char* c_str() const { return buffer_ ? buffer_ : ""; }
    int GetLength() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    // Overwrites the text with zeros, then releases it.
    void SecureEmpty();

private:
    void Release();
    char* buffer_ = nullptr;
    int length_ = 0;
};

// A stack of windows guarded by a named semaphore of its own.
class WindowStack {
public:
    WindowStack();
    ~WindowStack();
    WindowStack(const WindowStack&) = delete;
    WindowStack& operator=(const WindowStack&) = delete;

    void Push(HWND window);
    HWND Pop();
    // The top window (null when empty) and, when count is given, the depth.
    HWND Top(unsigned* count = nullptr);
    void Clear();

private:
    struct Lock;
    HANDLE semaphore_ = nullptr;
    HWND* slots_ = nullptr;
    unsigned count_ = 0;
    unsigned capacity_ = 0;
};

} // namespace tarvo::ui
