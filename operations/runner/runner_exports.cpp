// Selection and certification-authority exports: each is one runner call
// with its operation word, media flags and callback.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "operations/keys/keys.h"
#include "operations/runner/runner.h"
#include "operations/scan/window_export.h"
#include "operations/storage/storage.h"
#include "outside/TarvoCM.h"

#include <cstring>

using namespace tarvo;

namespace {

int RunBlock(const char* where, CertKeySetBlock* block, std::uint32_t word, std::uint32_t flags,
             RunnerCallback callback = {}) {
    return WindowExport(where, 0, [&](CStatusBar& progress) {
        return CermanagerCALL(&progress, block, word, flags, callback);
    });
}

RunnerCallback Ca(CaCall call) {
    return RunnerCallback{call, nullptr};
}

RunnerCallback Local(LocalCall call) {
    return RunnerCallback{nullptr, call};
}

} // namespace

extern "C" {

int TV_IF_CALL tv_if_CertSetSelect(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertSetSelect", block, kOpSelectOrMatch, kScanFirstSet);
}

int TV_IF_CALL tv_if_CertSetSelectV2(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertSetSelectV2", block, kOpSelectWithPassword, kScanFirstSet);
}

int TV_IF_CALL tv_if_CertSetListing(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertSetListing", block, kOpListing, kScanEverySet);
}

int TV_IF_CALL tv_if_CertSetListingV2(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertSetListingV2", block, kOpListingWithPassword, kScanEverySet);
}

int TV_IF_CALL tv_if_CertManager_Issue(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_Issue", block, kOpIssueSet, 0, Ca(CMP_CertManager_Issue));
}

int TV_IF_CALL tv_if_CertManager_KeyNew(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_KeyNew", block, kOpReissueSet, kScanEverySet,
                    Ca(CMP_CertManager_KeyNew));
}

int TV_IF_CALL tv_if_CertManager_CertNew(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_CertNew", block, kOpRenewSet, kScanFirstSet,
                    Ca(CMP_CertManager_CertNew));
}

int TV_IF_CALL tv_if_CertManager_Suspend(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_Suspend", block, kOpSuspendSet, kScanEverySet,
                    Ca(CMP_CertManager_Suspend));
}

int TV_IF_CALL tv_if_CertManager_Revoke(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_Revoke", block, kOpRevokeSet, kScanEverySet,
                    Ca(CMP_CertManager_Revoke));
}

int TV_IF_CALL tv_if_CertManager_Backup(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_Backup", block, kOpBackupSet, kScanBackupSources,
                    Local(CopyToDiskette));
}

int TV_IF_CALL tv_if_CertManager_Recover(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_Recover", block, kOpRecoverSet, kScanRemovable, Local(RecoverCertSet));
}

int TV_IF_CALL tv_if_CertManager_ChangePWD(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_ChangePWD", block, kOpChangeSetPassword, kScanEverySet,
                    Local(ChangePasswordCallback));
}

int TV_IF_CALL tv_if_ChangePasswd(const PasswordValue* oldValue, const PasswordValue* newValue) {
    return WindowExport("tv_if_ChangePasswd", 0, [&](CStatusBar& progress) {
        CertKeySetBlock block;
        std::memset(&block, 0, sizeof(block));
        ScopedWipe wipe(block);
        if (IsPasswordValueValid(oldValue)) CopyPasswordValue(&block.password, oldValue);
        if (IsPasswordValueValid(newValue)) CopyPasswordValue(&block.newPassword, newValue);
        return CermanagerCALL(&progress, &block, kOpChangeSetPassword, kScanEverySet,
                              Local(ChangePasswordCallback));
    });
}

int TV_IF_CALL tv_if_ChangePasswdV2(SD_API_CONTEXT_NEW* context, const PasswordValue* oldValue,
                                    const PasswordValue* newValue) {
    return WindowExport("tv_if_ChangePasswdV2", 0, [&](CStatusBar& progress) {
        return ChangePasswdExt(&progress, context, oldValue, newValue);
    });
}

int TV_IF_CALL tv_if_CertSetSelectExt(SD_API_CONTEXT_NEW* context, uint32_t operationWord,
                                      uint32_t mediaFlags) {
    return WindowExport("tv_if_CertSetSelectExt", 0, [&](CStatusBar& progress) {
        return CertManagerCALL_V2(&progress, context, operationWord, mediaFlags);
    });
}

int TV_IF_CALL tv_if_CertManager(SD_API_CONTEXT_NEW* context, uint32_t operationWord) {
    return WindowExport("tv_if_CertManager", 0, [&](CStatusBar& progress) {
        if (!context)
            return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_CertManager, context is null"),
                   0;
        RunnerCallback callback;
        std::uint32_t flags = kScanEverySet;
        switch (operationWord & kOpMask) {
        case kOpIssue:
            callback = Ca(CMP_CertManager_Issue);
            flags = 0;
            break;
        case kOpReissue:
            callback = Ca(CMP_CertManager_KeyNew);
            break;
        case kOpRenew:
            callback = Ca(CMP_CertManager_CertNew);
            break;
        case kOpSuspend:
            callback = Ca(CMP_CertManager_Suspend);
            break;
        case kOpRevoke:
            callback = Ca(CMP_CertManager_Revoke);
            break;
        case kOpBackup:
            callback = Local(CopyToDiskette);
            flags = kScanBackupSources;
            break;
        case kOpRecover:
            callback = Local(RecoverCertSet);
            flags = kScanRemovable;
            break;
        case kOpChangePassword:
            callback = Local(ChangePasswordCallback);
            break;
        default:
            return ReportFailure(kCompInterface, kErrBadSetting, "context type is unknown"), 0;
        }
        return CertManagerCALL_V2(&progress, context, operationWord, flags, callback);
    });
}

} // extern "C"
