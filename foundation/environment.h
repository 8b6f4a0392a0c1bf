// What the library learns about the machine when it is loaded, and keeps for
// the rest of the process: the Windows version class, the integrity class,
// the per-user data and cache folders. Written only at load and unload.
#pragma once

#include "foundation/ansi_string.h"

#include <windows.h>

namespace tarvo {

// Windows version classes of OsVersionCode.
enum OsVersion : int {
    kOsOther = 0,        // 5.2, anything unknown, or the query failed
    kOsVistaOrLater = 1, // the class nearly every rule tests for
    kOsXp = 2,           // 5.1
    kOs2000 = 3,         // 5.0
    kOs98 = 5,           // 4.x of the non-NT platform, minor below 90
    kOsMe = 6,           // 4.90 and above of the non-NT platform
    kOs95 = 7,           // 4.0 or older, non-NT platform
    kOsNt4 = 8,          // 4.0 or older, NT platform
};

// Integrity classes of ProcessIntegrityClass (failures of the query give 0,
// -1 or -3).
enum IntegrityClass : int {
    kIntegrityHigh = 1,
    kIntegrityMedium = 2,
    kIntegrityLow = 3,
};

extern HINSTANCE ModuleInstance;
extern int OsVersionCode;
extern int ProcessIntegrityClass;
// The per-user data folder followed by "\cache" on Vista and later, the
// staging folder of elevated writes; empty on older systems and when the
// profile folder is unknown.
extern CAnsiString CacheFolder;

// Folder names under the profile and under Program Files.
inline constexpr char kLocalLowFolder[] = "AppData\\LocalLow\\Kestrelia";
inline constexpr char kProgramFilesCertFolder[] = "NPKI\\Kestrelia";
inline constexpr char kLogFileName[] = "tvapi.log";

// The version class from the version query (the extended record first).
int QueryOsVersionCode();
// The class for one reported version; exposed for its table.
int OsVersionCodeFor(DWORD platform, DWORD major, DWORD minor);

// Load steps, in the order the entry function runs them.
void MigrateIcConfig();
void InitEnvironment();
void LoadDpiFunctions();
// Unload: removes the cache folder with everything in it (Vista and later).
void CleanupCacheDir();

// The integrity class of a process (null: the current one).
int GetIntegrityLevel(HANDLE process);
// USERPROFILE followed by "\AppData\LocalLow\Kestrelia", cut to maximum
// characters (out holds maximum + 1 bytes). The number of characters stored,
// or -1 for a null buffer or a missing USERPROFILE.
int GetLocalLowDir(char* out, int maximum);
// The per-user certificate folder with a trailing backslash, cut to fit
// size bytes. Its length, or 0 with *error 1002 when shell32 is not to be had.
int GetUserCertDir(char* out, int size, int* error);
// The Program Files folder: "ProgramFiles", else the system folder's drive
// followed by "\Program Files".
void GetProgramFilesDir(char* out, int size);
// 1 for 32-bit code on a 64-bit Windows (x64 or ARM64), else 0.
int IsWindows64();
// Starts a program detached from this process and lets it run on its own;
// false when it could not be started. The command line may be written to.
bool StartDetached(const char* application, char* commandLine);

} // namespace tarvo
