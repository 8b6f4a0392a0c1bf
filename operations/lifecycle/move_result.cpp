// After the authority has answered, the new set goes to the medium the user
// chose, and a copy the crypto core left on the hard disk goes away.
#include "operations/lifecycle/move_result.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/files.h"
#include "foundation/records.h"
#include "media/disk/disk_checks.h"
#include "media/request/media_request.h"
#include "media/sets/set_io.h"

#include <cstring>
#include <memory>
#include <string>

namespace tarvo {

namespace {

constexpr int kWithProgress = 1;
constexpr char kFirstMap[] = "map00";
const char* const NoItems[] = {nullptr};

const char* const* ItemsOfKind(std::uint32_t kind) {
    switch (kind) {
    case TV_KEYSET_SIGN_ONLY:
        return SignItemList;
    case TV_KEYSET_KM_ONLY:
        return KmItemList;
    // A set read from a medium whose listing could not tell its kind holds
    // whatever pairs were there: the media layer moves both for it too.
    case TV_KEYSET_BOTH:
    case TV_KEYSET_UNKNOWN:
        return FullItemList;
    default:
        return nullptr;
    }
}

// The file of a set that holds the certificate of the block's kind.
const char* CertificateFile(std::uint32_t kind) {
    return kind == TV_KEYSET_KM_ONLY ? "\\kmCert.der" : "\\signCert.der";
}

bool HoldsCertificate(const std::string& folder, const SD_API_CONTEXT_NEW& result) {
    const CertKeySetBlock& block = result.keySetKind == TV_KEYSET_KM_ONLY ? result.km : result.sign;
    unsigned char* data = nullptr;
    unsigned long length = 0;
    if (ReadWholeFile((folder + CertificateFile(result.keySetKind)).c_str(), &data, &length) != 0)
        return false;
    const bool same = block.certificateLength <= sizeof(block.certificate) &&
                      length == block.certificateLength && std::memcmp(data, block.certificate, length) == 0;
    FreeFileBuffer(data);
    return same;
}

// A core may leave a copy of the new set in the own CA's hard-disk folder,
// named by the location it reports in the driver field or by the subject
// DN. Only a folder that holds the new certificate is such a copy: a set of
// the same DN that the user had there holds an older one and stays.
void RemoveHardDiskCopies(const SD_API_CONTEXT_NEW& result) {
    CAnsiString home;
    CheckMediaByType(home, TV_MEDIUM_HARDDISK, TV_CA_OWN, 0);
    if (home.IsEmpty()) return;
    for (const char* name : {result.sign.driverModule, result.sign.subjectDn}) {
        auto copy = MakeContext();
        copy->sign.medium = TV_MEDIUM_HARDDISK;
        std::strncpy(copy->sign.location, name, sizeof copy->sign.location - 1);
        if (copy->sign.location[0] &&
            HoldsCertificate(std::string(home.GetBuffer()) + "\\" + copy->sign.location, result))
            RemoveCertFolder(copy.get());
    }
}

int WriteAndClean(MediaIoTarget* target, const char* const* items, std::uint32_t operation) {
    const int written = WriteToMedia(target, items, operation, kWithProgress);
    if (written == 0) RemoveHardDiskCopies(*target->context);
    return written;
}

void AimAtFirstFreeMap(CertKeySetBlock& sign) {
    std::memset(sign.location, 0, sizeof sign.location);
    std::strcpy(sign.location, kFirstMap);
    sign.medium = sign.targetMedium;
}

} // namespace

int MoveCertManagerResult(MediaIoTarget* target, std::uint32_t operationWord) {
    if (!target || !target->context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "MoveCertManagerResult, context is null"),
               -1;
    SD_API_CONTEXT_NEW& context = *target->context;
    const char* const* items = ItemsOfKind(context.keySetKind);
    if (!items) return -1;
    CertKeySetBlock& sign = context.sign;
    switch (operationWord & kOpMask) {
    case kOpIssue:
        AimAtFirstFreeMap(sign);
        return WriteAndClean(target, items, kMediaWriteFirstFree);
    case kOpReissue:
    case kOpRenew:
        if (IsDiskMedia(sign.targetMedium)) return WriteToMedia(target, NoItems, kMediaDelete, kWithProgress);
        if (sign.medium != sign.targetMedium) {
            AimAtFirstFreeMap(sign);
            return WriteAndClean(target, items, kMediaWriteFirstFree);
        }
        return WriteAndClean(target, items, kMediaWriteNamed);
    case kOpRevoke:
        return WriteToMedia(target, NoItems, kMediaDelete, kWithProgress);
    default:
        return -1;
    }
}

} // namespace tarvo
