// The error report: one process-wide last-error word, the Error Report
// registry key shared with the crypto core and the suite's other modules, and
// the optional log file.
#pragma once

#include <windows.h>

#include <string>

namespace tarvo {

// Reporting modules, as they appear in the Error Report key.
enum Component : int {
    kCompInterface = 0, // "interface": most of the library
    kCompCertManager = 1,
    kCompStorage = 3, // "storageif": the media layer and the elevation client
    kCompAppLog = 4,
    kCompActivePfx = 12, // smartphone transfer
    kCompSmartCard = 14,
    kCompAppLog100 = 100,
};

// Error codes shared across the library.
enum ErrorCode : int {
    kErrNone = 0,
    kErrMissingArgument = 3,
    kErrBadName = 4,
    kErrPasswordCancelled = 1000,
    kErrRetired = 1007,
    kErrTooLong = 1008,
    kErrMediumNotReady = 1011,
    kErrRecorded = 1015,
    kErrMediumOff = 1024,
    kErrCertExpired = 2001,
    kErrFileMissing = 2019,
    kErrFileNotOpened = 2020,
    kErrFileNotRead = 2021,
    kErrFileNotWritten = 2022,
    kErrBadSetting = 2023,
    kErrNoMemory = 2024,
    kErrWrongPassword = 2032,
    kErrNotCreated = 2301,
    kErrPasswordLimit = 2417,
    kErrNoCertificate = 2500,
    kErrCancelled = 2501,
    kErrNoSpace = 3999,
    kErrTokenSourceRefused = 7103,    // a token or USIM set cannot move: its key never leaves the medium
    kErrSession = 1028,               // the session service failed
    kErrSessionFile = 9900,           // a session file was not deleted
    kErrKeySafer = 9999,              // the keyboard-security kit is off or failed
    kErrHashAlgorithm = 2208,         // a hash algorithm value the export does not take
    kErrCertificateUnreadable = 2205, // no certificate, or one that does not parse
    // The cloud store.
    kErrCloudServerBusy = 20013,     // the client's 5400
    kErrCloudMacroGuard = 20704,     // the client's 5210: too many tries in a row
    kErrCloudNotConnected = 30001,   // nobody is signed in to the cloud
    kErrCloudRefused = 30002,        // the client refused without giving a code
    kErrCloudModuleMissing = 30003,  // the client module's file is missing
    kErrCloudModuleUnusable = 30004, // present but not loadable, or without a client
    kErrCloudKeyEncrypt = 30200,     // a fetched key could not be protected again
    kErrCloudKeyDecrypt = 30201,     // a fetched key or certificate did not open or fit
};

// The process-wide last-error word; 0 at load, never reset by success.
extern int LastErrorCode;

// Records a report (any code; 0 writes only the log line). Never fails its
// caller; returns the close result of the key.
long LogErrorReport(int component, int code, const char* message);

// The code of the last report with a non-zero code recorded by any module of
// the user's session; fills message (size bytes, terminator included) when
// given.
int ReadLastErrorReport(char* message, unsigned size);

// Stores code in LastErrorCode and reports it: the one way a failing step
// records its failure. Returns code.
int ReportFailure(int component, int code, const char* message);

// The error-text library's text for a code in the current language; the text
// belongs to that library: copy or format it at once.
const char* GetErrorMessage(int code);

// The name a component's values carry in the Error Report key ("unknownid"
// for an id without one).
const char* ComponentName(int component);
// One line of the log file, line feed included.
std::string FormatLogLine(const SYSTEMTIME& time, int component, int code, const char* message);

// The log file's path value in the Error Report key, and its longest path.
inline constexpr char kLogFileValue[] = "LOG_FILE";
inline constexpr unsigned long kLogPathMax = 512;

} // namespace tarvo
