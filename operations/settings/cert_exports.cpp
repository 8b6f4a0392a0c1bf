// Two small certificate exports: the expiry state of a block's certificate,
// and a renewal whose result the library does not store.
#include "tarvoif.h"

#include "foundation/records.h"
#include "foundation/dpi_bracket.h"
#include "foundation/error_report.h"
#include "foundation/expiry.h"
#include "foundation/export_barrier.h"
#include "foundation/secret.h"
#include "outside/TarvoCM.h"

#include <memory>

namespace tarvo {

namespace {

int CheckBlockExpiry(const CertKeySetBlock* block) {
    if (!block || block->certificateLength == 0 || block->certificateLength > sizeof block->certificate) {
        ReportFailure(kCompInterface, kErrMissingArgument,
                      "tv_if_cert_preset_context, information insufficient(null data)");
        return kExpiryUnreadable;
    }
    auto info = std::make_unique<CertificateInfo>();
    if (ReadCertificateInfo(block->certificate, block->certificateLength, info.get(), TV_CERTINFO_TEXTS) !=
        1) {
        LogErrorReport(kCompInterface, LastErrorCode, "tv_if_cert_preset_context, invalid certinfo");
        return kExpiryUnreadable;
    }
    info->validTo[sizeof info->validTo - 1] = '\0';
    return CheckExpire(info->validTo);
}

constexpr int kConfirmCommit = 1;
constexpr int kConfirmRelease = 1;
constexpr int kKeepOnHardDisk = 1;

int RenewWithoutSaving(SD_API_CONTEXT_NEW* context, int flag) {
    if (!context) {
        ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_CertNew_DirectCM_NoSave, context is null");
        return 0;
    }
    auto copy = MakeContextCopy(*context);
    ScopedWipe wipeCopy(*copy);
    copy->sign.medium = TV_MEDIUM_HARDDISK;
    copy->sign.targetMedium = TV_MEDIUM_HARDDISK;
    int confirmed = 0;
    {
        // The authority's exchange may show the core's windows.
        DpiUnawareScope dpi;
        const std::uint32_t handle = CMP_CertManager_CertNew(copy.get(), nullptr);
        copy->sign.targetMedium = flag == kKeepOnHardDisk ? TV_MEDIUM_HARDDISK : TV_MEDIUM_CLOUD;
        if (handle != 0) confirmed = CMP_CertManagerConfirm(handle, kConfirmCommit, kConfirmRelease);
    }
    SecureZero(context, sizeof *context);
    if (confirmed == 0) return 0;
    *context = *copy;
    return 1;
}

} // namespace

} // namespace tarvo

using namespace tarvo;

extern "C" {

int TV_IF_CALL tv_if_cert_checkexpire(const CertKeySetBlock* block) {
    return ExportBarrier("tv_if_cert_checkexpire", static_cast<int>(kExpiryUnreadable),
                         [&] { return CheckBlockExpiry(block); });
}

int TV_IF_CALL tv_if_CertNew_DirectCM_NoSave(SD_API_CONTEXT_NEW* context, int flag) {
    return ExportBarrier("tv_if_CertNew_DirectCM_NoSave", 0,
                         [&] { return RenewWithoutSaving(context, flag); });
}

} // extern "C"
