// What the dialogs need from the layers below: the settings, the module
// that holds the templates and the Windows family.
#pragma once

#include "foundation/ansi_string.h"
#include "foundation/language.h"
#include "foundation/ptr_stack.h"
#include "foundation/environment.h"
#include "foundation/settings.h"

#include <windows.h>

namespace tarvo::ui {

inline bool IsEnglish() {
    return CurrentLanguage() != 0;
}

// The module whose resources the dialogs use: the library's, or the program
// this code is linked into when no library entry function ran.
HINSTANCE DialogModule();

// Windows Vista or later, as the start-up probe classed it.
inline bool IsVistaOrLater() {
    return OsVersionCode == kOsVistaOrLater;
}

// A string's text, "" for the empty string.
inline const char* TextOf(const CAnsiString& text) {
    return text.GetBuffer() ? text.GetBuffer() : "";
}

} // namespace tarvo::ui
