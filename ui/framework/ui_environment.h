// What the dialogs need from the layers below: the settings, the module
// that holds the templates and the Windows family.
#pragma once

#include "foundation/ansi_string.h"
#include "foundation/language.h"
#include "foundation/ptr_stack.h"
#include "foundation/registry.h"
#include "foundation/settings.h"

#include <windows.h>

namespace tarvo::ui {

inline bool IsEnglish() {
    return CurrentLanguage() != 0;
}

// The module whose resources the dialogs use: the one this code is linked into.
HINSTANCE DialogModule();

// Windows Vista or later (the version code 1 of the start-up probe).
inline bool IsVistaOrLater() {
    return GetOsFamily() == 1;
}
// A 32-bit process on 64-bit Windows (or on ARM64).
bool IsWindows64();

// A string's text, "" for the empty string.
inline const char* TextOf(const CAnsiString& text) {
    return text.GetBuffer() ? text.GetBuffer() : "";
}

} // namespace tarvo::ui
