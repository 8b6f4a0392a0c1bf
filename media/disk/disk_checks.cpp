#include "media/disk/disk_checks.h"

#include "foundation/records.h"
#include "foundation/error_report.h"
#include "foundation/files.h"
#include "media/disk/set_folder.h"
#include "media/module_bridge.h"
#include "media/request/media_request.h"
#include "outside/TarvoCM.h"

#include <windows.h>

#include <cstring>
#include <memory>

namespace tarvo {

namespace {

int FolderCheck(std::uint32_t medium, CAnsiString& folder, std::uint32_t caId, std::uint32_t position,
                int create, bool diskette) {
    folder.Assign(nullptr);
    TakeModuleFault();
    MediaRequest request;
    MEDIA_init_request(&request, medium);
    request.caId = caId;
    request.position = position;
    request.operation = create ? kMediaFolderCreate : kMediaCheck;
    const int result = MEDIA_dispatch(&request);
    if (result == 0) {
        request.area[kMediumAreaSize - 1] = 0;
        folder.Assign(reinterpret_cast<const char*>(request.area));
        return 0;
    }
    return diskette && request.driverError == kErrMediumNotReady ? -2 : -1;
}

} // namespace

int FDCheck(CAnsiString& folder, std::uint32_t caId, std::uint32_t position, int create) {
    return CheckResultOrFault("FDCheck",
                              FolderCheck(TV_MEDIUM_DISKETTE, folder, caId, position, create, true), -1);
}

int HDCheck(CAnsiString& folder, std::uint32_t caId, std::uint32_t position, int create) {
    return CheckResultOrFault("HDCheck",
                              FolderCheck(TV_MEDIUM_HARDDISK, folder, caId, position, create, false), -1);
}

int RDCheck(CAnsiString& folder, std::uint32_t medium, std::uint32_t caId, std::uint32_t position,
            int create) {
    if (medium < TV_MEDIUM_REMOVABLE_FIRST || medium > 255) {
        folder.Assign(nullptr);
        return -1;
    }
    return CheckResultOrFault("RDCheck", FolderCheck(medium, folder, caId, position, create, false), -1);
}

void CheckMediaByType(CAnsiString& folder, std::uint32_t medium, std::uint32_t caId, std::uint32_t position) {
    switch (medium) {
    case TV_MEDIUM_SMARTCARD:
    case TV_MEDIUM_HARDDISK:
    case TV_MEDIUM_PKCS11:
    case TV_MEDIUM_USBKEY:
        HDCheck(folder, caId, position, 0);
        return;
    case TV_MEDIUM_DISKETTE:
        FDCheck(folder, caId, position, 0);
        return;
    default:
        if (medium > TV_MEDIUM_REMOVABLE && medium <= 255) RDCheck(folder, medium, caId, position, 0);
        return;
    }
}

int IsWantedDriveType(const char* root, int withCdRom, int withOtherTypes) {
    switch (::GetDriveTypeA(root)) {
    case DRIVE_REMOVABLE:
    case DRIVE_FIXED:
        return 1;
    case DRIVE_CDROM:
        return withCdRom ? 1 : 0;
    case DRIVE_UNKNOWN:
    case DRIVE_REMOTE:
        return withOtherTypes ? 1 : 0;
    default:
        return 0;
    }
}

int GetDriveList(char* out, int withCdRom, int withOtherTypes, int withAandB) {
    DWORD mask = ::GetLogicalDrives();
    char windows[MAX_PATH] = {};
    char windowsLetter = 'C';
    if (::GetWindowsDirectoryA(windows, MAX_PATH) && windows[0])
        windowsLetter = static_cast<char>(AsciiToUpper(windows[0]));
    const int first = withAandB ? 0 : 2;
    int count = 0;
    for (int i = first; i < 26; ++i) {
        if (!(mask & (1u << i))) continue;
        const char letter = static_cast<char>('A' + i);
        if (letter == windowsLetter) continue;
        const char root[4] = {letter, ':', '\\', 0};
        if (!IsWantedDriveType(root, withCdRom, withOtherTypes)) continue;
        if (out) std::memcpy(out + count * 4, root, 4);
        ++count;
    }
    if (out) out[count * 4] = 0;
    return count;
}

int IsDiskMedia(std::uint32_t medium) {
    return medium == TV_MEDIUM_DISKETTE || medium == TV_MEDIUM_HARDDISK || medium > TV_MEDIUM_REMOVABLE ? 1
                                                                                                        : 0;
}

int IsTooLargeForCard(const void*, std::uint32_t length) {
    return length > kOldCardCertificateMax ? 1 : 0;
}

int RemoveCertFolder(const SD_API_CONTEXT_NEW* context) {
    if (!context) return -1;
    if (context->caId != TV_CA_OWN) {
        LogErrorReport(kCompInterface, kErrRetired, "Kestrelia 인증서가 아닙니다.");
        return -1;
    }
    CAnsiString folder;
    CheckMediaByType(folder, context->sign.medium, TV_CA_OWN, context->position);
    if (folder.IsEmpty()) return -1;
    CAnsiString name;
    if (context->sign.location[0]) {
        char location[sizeof(context->sign.location)] = {};
        std::memcpy(location, context->sign.location, sizeof(location) - 1);
        name.Assign(location);
    } else {
        auto info = std::make_unique<CertificateInfo>();
        std::memset(info.get(), 0, sizeof(CertificateInfo));
        if (context->sign.certificateLength &&
            ReadCertificateInfo(context->sign.certificate, context->sign.certificateLength, info.get(),
                                TV_CERTINFO_TEXTS) == 1) {
            info->subjectDn[sizeof(info->subjectDn) - 1] = 0;
            name.Assign(info->subjectDn);
        }
        if (name.IsEmpty()) return -1;
    }
    if (!CheckSetFolderName(name, "RemoveCertFolder")) return -1;
    folder += "\\";
    folder += name;
    return RemoveSetFolder(folder, 1);
}

} // namespace tarvo
