// What the dialogs need from the layers below: the keyboard-security and
// modal-mode settings, the module that holds the templates and the Windows
// family.
#pragma once

#include "foundation/ansi_string.h"
#include "foundation/language.h"
#include "foundation/ptr_stack.h"

#include <windows.h>

#include <cstddef>
#include <string>

namespace tarvo::ui {

// --- settings the dialogs read (process-wide, set through the settings exports)
struct DialogSettings {
    int keySaferKit = 0;       // 0 none, 1 to 10 a kit
    int keySaferParameter = 0; // kits 1 and 4
    std::string keySaferFolder;
    int modalMode = 0;          // non-zero: per-thread owner windows
    int passwordEncryption = 0; // callers store prompted passwords encrypted
};
DialogSettings& Settings();
inline bool IsEnglish() {
    return CurrentLanguage() != 0;
}

// The module whose resources the dialogs use: the one this code is linked into.
HINSTANCE DialogModule();

// Windows Vista or later.
bool IsVistaOrLater();
// A 32-bit process on 64-bit Windows (or on ARM64).
bool IsWindows64();

// A string's text, "" for the empty string.
inline const char* TextOf(const CAnsiString& text) {
    return text.GetBuffer() ? text.GetBuffer() : "";
}

} // namespace tarvo::ui
