// The library's configuration lives in the current user's registry. Readers
// write a missing value's default back at once; writes and deletions from
// every process of the session are serialised by one named mutex.
#pragma once

#include "foundation/owner.h"

#include <windows.h>

namespace tarvo {

// Key paths and subkeys.
inline constexpr const char kConfigKeyPath[] = "SoftWare\\Kestrelia\\Configuration";
inline constexpr const char kConfigSubkey[] = "pkiclient";
inline constexpr const char kReportKeyPath[] = "SoftWare\\Kestrelia";
inline constexpr const char kReportSubkey[] = "Error Report";

// RegGetString's result for a stored text or default longer than the maximum.
inline constexpr LONG kRegTextTooLong = 0xBF00;
// The readers' result for a value of the wrong type.
inline constexpr LONG kRegWrongType = 1606;

// Opens or creates HKCU\path[\subkey], with the Vista-and-later redirect of
// paths holding "Kestrelia" to "Software\AppDataLow\". The key is empty on
// failure; *result, when asked, is the platform's result (0 on success).
RegKey RegOpenConfigKey(const char* path, const char* subkey, LONG* result = nullptr);
// The same under a root key the caller names.
RegKey RegOpenKeyUnder(HKEY root, const char* path, const char* subkey, LONG* result = nullptr);
// Closes the key now and empties it; the close result.
LONG RegCloseKeyPair(RegKey& key);

// Typed readers; a missing value gets the default, which is written back.
LONG RegGetDword(HKEY key, const char* name, DWORD* out, DWORD defaultValue);
// out holds at least maximum + 1 bytes.
LONG RegGetString(HKEY key, const char* name, char* out, const char* defaultText, DWORD maximum);

// Writers, under the registry lock.
LONG RegSetDword(HKEY key, const char* name, DWORD value);
LONG RegSetString(HKEY key, const char* name, const char* text);
LONG RegDeleteValueLocked(HKEY key, const char* name);

// A configuration switch of the client settings: on when its text begins
// with 't'; a missing one gets its default, which is written back.
bool ReadConfigSwitch(const char* name, const char* defaultText);
// A number of the client settings: the default when the key cannot be had;
// a missing one gets its default, which is written back.
DWORD ReadConfigDword(const char* name, DWORD defaultValue);
// One value of the client settings; the platform's result (0 on success).
LONG WriteConfigText(const char* name, const char* text);
LONG WriteConfigDword(const char* name, DWORD value);

// The registry lock: the handle, or null when the write goes ahead without it.
HANDLE LockRegistry();
void UnlockRegistry(HANDLE lock);

// 1 Windows Vista or later, 2 older, 0 the version query failed.
int GetOsFamily();

} // namespace tarvo
