// Selection and certification-authority exports: each is one runner call
// with its operation word, media flags and callback.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "operations/keys/keys.h"
#include "operations/runner/pending.h"
#include "operations/runner/runner.h"
#include "operations/scan/window_export.h"
#include "outside/TarvoCM.h"

#include <cstring>

using namespace tarvo;

namespace {

constexpr std::uint32_t kFlagsOne = 0x100f0001;
constexpr std::uint32_t kFlagsEvery = 0x100f0002;
constexpr std::uint32_t kFlagsBackup = 0x10050002;
constexpr std::uint32_t kFlagsRecover = 0x00020000;
constexpr std::uint32_t kWordChangePassword = 0x40010080;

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
    return RunBlock("tv_if_CertSetSelect", block, 0x20000000, kFlagsOne);
}

int TV_IF_CALL tv_if_CertSetSelectV2(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertSetSelectV2", block, 0x20020000, kFlagsOne);
}

int TV_IF_CALL tv_if_CertSetListing(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertSetListing", block, 0x10010000, kFlagsEvery);
}

int TV_IF_CALL tv_if_CertSetListingV2(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertSetListingV2", block, 0x10030000, kFlagsEvery);
}

int TV_IF_CALL tv_if_CertManager_Issue(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_Issue", block, 0x40000001, 0, Ca(CMP_CertManager_Issue));
}

int TV_IF_CALL tv_if_CertManager_KeyNew(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_KeyNew", block, 0x44010002, kFlagsEvery, Ca(CMP_CertManager_KeyNew));
}

int TV_IF_CALL tv_if_CertManager_CertNew(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_CertNew", block, 0x44010004, kFlagsOne, Ca(CMP_CertManager_CertNew));
}

int TV_IF_CALL tv_if_CertManager_Suspend(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_Suspend", block, 0x40030008, kFlagsEvery, Ca(CMP_CertManager_Suspend));
}

int TV_IF_CALL tv_if_CertManager_Revoke(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_Revoke", block, 0x40030010, kFlagsEvery, Ca(CMP_CertManager_Revoke));
}

int TV_IF_CALL tv_if_CertManager_Backup(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_Backup", block, 0x40030020, kFlagsBackup, Local(CopyToDiskette));
}

int TV_IF_CALL tv_if_CertManager_Recover(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_Recover", block, 0x40030040, kFlagsRecover, Local(RecoverCertSet));
}

int TV_IF_CALL tv_if_CertManager_ChangePWD(CertKeySetBlock* block) {
    return RunBlock("tv_if_CertManager_ChangePWD", block, kWordChangePassword, kFlagsEvery,
                    Local(ChangePasswordCallback));
}

int TV_IF_CALL tv_if_ChangePasswd(const PasswordValue* oldValue, const PasswordValue* newValue) {
    return WindowExport("tv_if_ChangePasswd", 0, [&](CStatusBar& progress) {
        CertKeySetBlock block;
        std::memset(&block, 0, sizeof(block));
        ScopedWipe wipe(block);
        if (IsPasswordValueValid(oldValue)) CopyPasswordValue(&block.password, oldValue);
        if (IsPasswordValueValid(newValue)) CopyPasswordValue(&block.newPassword, newValue);
        return CermanagerCALL(&progress, &block, kWordChangePassword, kFlagsEvery,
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
        std::uint32_t flags = kFlagsEvery;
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
            flags = kFlagsBackup;
            break;
        case kOpRecover:
            callback = Local(RecoverCertSet);
            flags = kFlagsRecover;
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
