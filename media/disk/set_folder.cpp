#include "media/disk/set_folder.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/files.h"

#include <windows.h>

#include <cstring>

namespace tarvo {

bool IsPlainFolderName(const char* name) {
    if (!name || !*name) return false;
    bool onlyDotsAndBlanks = true;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        // Byte by byte is right for Korean texts too: no trail byte of the
        // code page is a separator, colon, wildcard, dot or blank.
        if (*p < 0x20 || std::strchr("\\/:*?\"<>|", *p)) return false;
        if (*p != '.' && *p != ' ') onlyDotsAndBlanks = false;
    }
    return !onlyDotsAndBlanks;
}

bool CheckSetFolderName(const char* name, const char* who) {
    if (IsPlainFolderName(name)) return true;
    CAnsiString text;
    text.Format("%s, not a plain folder name", who);
    ReportFailure(kCompStorage, kErrBadName, text);
    return false;
}

namespace {

constexpr char kRemovedSuffix[] = ".tvdel";
const char* const kKeyFiles[] = {"signPri.key", "kmPri.key"};

bool Exists(const char* path) {
    return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

int NotRemoved(const char* folder) {
    CAnsiString text;
    text.Format("RemoveSetFolder, not removed [%s]", folder);
    return ReportFailure(kCompStorage, kErrFileNotWritten, text), -1;
}

} // namespace

int RemoveSetFolder(const char* folder, int elevate) {
    if (!folder || !*folder) return -1;
    if (elevate == 1 && NeedsElevatedWrite(folder))
        return RemoveDirEx(folder, elevate) == 0 ? 0 : NotRemoved(folder);
    if (!Exists(folder)) return 0;
    CAnsiString removed(folder);
    removed += kRemovedSuffix;
    // What an earlier removal left there is no set: it makes way.
    if (Exists(removed)) RemoveDirEx(removed, 0);
    if (!::MoveFileExA(folder, removed, MOVEFILE_WRITE_THROUGH)) return NotRemoved(folder);
    bool anyGone = false;
    for (const char* key : kKeyFiles) {
        CAnsiString path(removed);
        path += "\\";
        path += key;
        if (!Exists(path)) continue;
        if (DeleteFileForce(path) == 0) {
            anyGone = true;
            continue;
        }
        // Nothing lost yet: the set goes back whole under its name.
        if (!anyGone) ::MoveFileExA(removed, folder, MOVEFILE_WRITE_THROUGH);
        return NotRemoved(folder);
    }
    return RemoveDirEx(removed, 0) == 0 ? 0 : NotRemoved(folder);
}

} // namespace tarvo
