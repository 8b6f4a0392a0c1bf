// The exports of the storage family.
#include "tarvoif.h"

#include "foundation/records.h"
#include "foundation/dpi_bracket.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/secret.h"
#include "media/disk/disk_checks.h"
#include "operations/storage/storage.h"

#include <cstring>
#include <memory>

using namespace tarvo;

namespace {

// A whole context built from the host's block, which keeps its own contents.
ContextOwner CopyOfBlock(const CertKeySetBlock* block) {
    auto copy = MakeContext();
    copy->sign = *block;
    return copy;
}

} // namespace

extern "C" {

int TV_IF_CALL tv_if_StoreContext(SD_API_CONTEXT_NEW* context) {
    return ExportBarrier("tv_if_StoreContext", -1, [&] {
        DpiUnawareScope dpi;
        CStatusBar progress;
        return StoreContext(&progress, context);
    });
}

int TV_IF_CALL tv_if_CurrentCertSetRead(const CertSetNode* node, SD_API_CONTEXT_NEW* context) {
    return ExportBarrier("tv_if_CurrentCertSetRead", -1, [&] {
        DpiUnawareScope dpi;
        CStatusBar progress;
        return CurrentCertSetRead(&progress, node, context);
    });
}

int TV_IF_CALL tv_if_RemoveFromMedia(CertKeySetBlock* block) {
    return ExportBarrier("tv_if_RemoveFromMedia", 0, [&] {
        DpiUnawareScope dpi;
        CStatusBar progress;
        return RemoveFromMedia(block);
    });
}

int TV_IF_CALL tv_if_RemoveFromMediaExt(SD_API_CONTEXT_NEW* context) {
    return ExportBarrier("tv_if_RemoveFromMediaExt", 0, [&] {
        DpiUnawareScope dpi;
        CStatusBar progress;
        return RemoveExt(context);
    });
}

int TV_IF_CALL tv_if_ChangeStorageMedia(const CertKeySetBlock* block) {
    return ExportBarrier("tv_if_ChangeStorageMedia", 0, [&] {
        if (!block)
            return ReportFailure(kCompInterface, kErrMissingArgument, "context is null(ChangeMedia)"), 0;
        DpiUnawareScope dpi;
        CStatusBar progress;
        auto copy = CopyOfBlock(block);
        MediaIoTarget target = {&progress, copy.get()};
        const int result = ChangeMedia(&target) >= 0 ? 1 : 0;
        return result;
    });
}

int TV_IF_CALL tv_if_ChangeStorageMediaExt(SD_API_CONTEXT_NEW* context) {
    return ExportBarrier("tv_if_ChangeStorageMediaExt", 0, [&] {
        DpiUnawareScope dpi;
        CStatusBar progress;
        return ChangeMediaExt(&progress, context);
    });
}

int TV_IF_CALL tv_if_UpdateSignCert(const CertKeySetBlock* block) {
    return ExportBarrier("tv_if_UpdateSignCert", 0, [&] {
        if (!block)
            return ReportFailure(kCompInterface, kErrMissingArgument, "context is null(UpdateSignCert)"), 0;
        DpiUnawareScope dpi;
        CStatusBar progress;
        auto copy = CopyOfBlock(block);
        const int result = UpdateSignCert(&progress, copy.get());
        return result;
    });
}

int TV_IF_CALL tv_if_RestoreCertificateInfo(const CertKeySetBlock* block) {
    return ExportBarrier("tv_if_RestoreCertificateInfo", 0, [&] {
        DpiUnawareScope dpi;
        CStatusBar progress;
        return RestoreCertificateInfo(block);
    });
}

int TV_IF_CALL tv_if_SelectStorageCheck(uint8_t medium) {
    return ExportBarrier("tv_if_SelectStorageCheck", 0, [&] { return SelectStorageCheck(medium); });
}

int TV_IF_CALL tv_if_GetRemovableList(char* out, int withCdRom) {
    return ExportBarrier("tv_if_GetRemovableList", 0, [&] { return GetDriveList(out, withCdRom, 0, 1); });
}

} // extern "C"
