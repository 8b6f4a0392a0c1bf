#include "media/disk/set_folder.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"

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

} // namespace tarvo
