#include "operations/runner/runner.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/policy.h"
#include "foundation/records.h"
#include "foundation/secret.h"
#include "media/disk/disk_checks.h"
#include "media/texts.h"
#include "media/token/token_read.h"
#include "operations/runner/upcalls.h"
#include "operations/keys/keys.h"
#include "operations/lifecycle/issue_prep.h"
#include "operations/lifecycle/move_result.h"
#include "operations/selection/handlers.h"
#include "outside/TarvoCM.h"

#include <cstring>
#include <memory>

namespace tarvo {

namespace {

constexpr int kDispatchRefused = -100;
constexpr int kCloudClassFirst = 3;
constexpr int kCloudClassLast = 6;

bool IsTokenMedium(std::uint8_t medium) {
    return medium == TV_MEDIUM_PKCS11 || medium == TV_MEDIUM_USIM;
}

bool IsCaOperation(std::uint32_t op) {
    return op == kOpIssue || op == kOpReissue || op == kOpRenew || op == kOpSuspend || op == kOpRevoke;
}

bool IsLocalOperation(std::uint32_t op) {
    return op == kOpBackup || op == kOpRecover || op == kOpChangePassword;
}

// A renewal of a certificate whose policy class is kept in the cloud store.
bool IsCloudClassRenewal(const SD_API_CONTEXT_NEW& work) {
    auto info = std::make_unique<CertificateInfo>();
    std::memset(info.get(), 0, sizeof(CertificateInfo));
    const std::uint32_t length =
        work.sign.certificateLength <= sizeof(work.sign.certificate) ? work.sign.certificateLength : 0;
    ReadCertificateExtensions(work.sign.certificate, length, info.get(), 1, TV_CERTEXT_POLICIES);
    const int policyClass = GetPolicyClass(info->policies);
    return policyClass >= kCloudClassFirst && policyClass <= kCloudClassLast;
}

void LogTokenDeletion(const SD_API_CONTEXT_NEW& context, int code, const char* text) {
    if (DeleteFromHSM(&context) != 0) LogErrorReport(kCompInterface, code, text);
}

// Where the set was before the CA call. The core gives the context back
// holding the new set, and may name in it where it put that one; what goes
// from the old medium, and how the new set is written there, depends on
// where the old one was.
struct FormerPlace {
    std::uint8_t medium = 0;
    char location[sizeof(CertKeySetBlock::location)] = {};
    // A token set's key field is the reference of its key object.
    std::uint8_t keyReference[sizeof(CertKeySetBlock::privateKey)] = {};
    std::uint32_t keyReferenceLength = 0;
};

FormerPlace TakeFormerPlace(const CertKeySetBlock& sign) {
    FormerPlace former;
    former.medium = sign.medium;
    std::memcpy(former.location, sign.location, sizeof(former.location));
    if (IsTokenMedium(sign.medium) && sign.privateKeyLength <= sizeof(former.keyReference)) {
        std::memcpy(former.keyReference, sign.privateKey, sign.privateKeyLength);
        former.keyReferenceLength = sign.privateKeyLength;
    }
    return former;
}

void PutBack(CertKeySetBlock& sign, const FormerPlace& former) {
    sign.medium = former.medium;
    std::memcpy(sign.location, former.location, sizeof(sign.location));
}

void DeleteFormerTokenSet(const FormerPlace& former, int code) {
    auto old = MakeContext();
    old->sign.medium = former.medium;
    std::memcpy(old->sign.privateKey, former.keyReference, former.keyReferenceLength);
    old->sign.privateKeyLength = former.keyReferenceLength;
    LogTokenDeletion(*old, code, "Delete Old Cert fail form Security Token");
}

// Puts the set a CA operation produced where the user wanted it: 1 placed, 0 failed.
int PlaceCaResult(CStatusBar* progress, SD_API_CONTEXT_NEW* result, const FormerPlace& former,
                  std::uint32_t operationWord, int confirmation) {
    const std::uint32_t op = operationWord & kOpMask;
    const std::uint8_t medium = former.medium;
    const std::uint8_t target = result->sign.targetMedium;
    // A suspension changes the certificate's state at the authority only: the
    // set stays where it is.
    if (op == kOpSuspend) return 1;
    if (IsTokenMedium(target)) {
        if (op == kOpRevoke)
            LogTokenDeletion(*result, confirmation, "Delete Revoked Cert fail form Security Token");
        return 1;
    }
    // The core wrote a set for a disk itself; the old token set can go. For
    // any other medium it goes only once the new set is written there, so
    // that a failed write leaves the user the old one.
    if (IsTokenMedium(medium) && IsDiskMedia(target)) {
        DeleteFormerTokenSet(former, confirmation);
        return 1;
    }
    if (IsDiskMedia(medium) && IsDiskMedia(target)) return 1;
    // Onto a disk the move only deletes the old set, which the context names
    // once more; onto any other medium it writes the new set in place of the
    // old one or into the first free place, as where the old one was decides.
    MediaIoTarget io{progress, result};
    auto old = IsDiskMedia(target) ? MakeContextCopy(*result) : ContextOwner{};
    if (old) {
        PutBack(old->sign, former);
        io.context = old.get();
    } else {
        PutBack(result->sign, former);
    }
    if (MoveCertManagerResult(&io, operationWord) == 0) {
        if (IsTokenMedium(medium)) DeleteFormerTokenSet(former, confirmation);
        return 1;
    }
    CAnsiString text;
    text.Format("save fail, but move to HARD. <old storage = %d, new storage = %d>", medium, target);
    LogErrorReport(kCompInterface, LastErrorCode, text.GetBuffer());
    return 0;
}

// A word whose low bits name no operation.
int RefuseOperation() {
    ReportFailure(kCompInterface, kErrBadSetting, "context type is unknown");
    return kDispatchRefused;
}

int RunStep(CStatusBar* progress, CertEngineContext* engine, std::uint32_t op) {
    const std::uint32_t word = engine->operationWord;
    switch (op) {
    case kOpSelect:
        if (word & kOpSelectOrMatch) return SelectForUse(progress, engine);
        if (word & kOpListOrSearch) return SelectForSearch(progress, engine);
        WipePasswords(engine->workCopy.sign);
        ReportFailure(kCompInterface, kErrRetired, "operation not found");
        return kDispatchRefused;
    case kOpIssue:
        return PrepareCertIssue(progress, engine);
    case kOpReissue:
        return SelectForReissue(progress, engine);
    case kOpRenew:
        return SelectForRenew(progress, engine);
    case kOpSuspend:
        return SelectForSuspend(progress, engine);
    case kOpRevoke:
        return SelectForRevoke(progress, engine);
    case kOpBackup:
        return SelectForBackup(progress, engine);
    case kOpRecover:
        return SelectForRecover(progress, engine);
    case kOpChangePassword:
        return SelectForChangePassword(progress, engine);
    default:
        return RefuseOperation();
    }
}

int StepFailure(std::uint32_t op) {
    switch (op) {
    case kOpSelect:
        return -8;
    case kOpIssue:
        return -1;
    case kOpReissue:
        return -2;
    case kOpRenew:
        return -3;
    case kOpSuspend:
        return -4;
    case kOpRevoke:
        return -5;
    case kOpBackup:
        return -6;
    case kOpRecover:
        return -7;
    case kOpChangePassword:
        return -10;
    default:
        return kDispatchRefused;
    }
}

void CopyGivenPassword(PasswordValue& field, const PasswordValue* value) {
    if (!IsPasswordValueValid(value)) return;
    SecureZero(&field, sizeof(field));
    CopyPasswordValue(&field, value);
}

} // namespace

// A USIM, and any medium no scan visits alone, is looked for as a token.
std::uint32_t MediaFlagsForMedium(std::uint8_t medium) {
    const std::uint32_t flags = ScanFlagsOfMedium(medium) & ~kScanUsim;
    return (flags ? flags : kScanPkcs11) | kScanMediumFixed;
}

int DispatchCertOperation(CStatusBar* progress, CertEngineContext* engine) {
    const std::uint32_t op = engine->operationWord & kOpMask;
    if (op > kOpChangePassword) return RefuseOperation();
    const int step = RunStep(progress, engine, op);
    if (step == kDispatchRefused) return step;
    if (step < 0) {
        WipePasswords(engine->workCopy.sign);
        return StepFailure(op);
    }
    std::memcpy(engine->result, &engine->workCopy, sizeof(SD_API_CONTEXT_NEW));
    if (engine->workCopy.keySetKind != TV_KEYSET_SIGN_ONLY)
        MirrorSigningBlock(*engine->result, engine->operationWord);
    WipePasswords(engine->workCopy.sign);
    return 0;
}

int ConfirmCertManager(std::uint32_t handle, std::uint32_t operationWord) {
    switch (operationWord & kOpMask) {
    case kOpIssue:
    case kOpReissue:
    case kOpRenew:
        return CMP_CertManagerConfirm(handle, 1, 1);
    case kOpSuspend:
    case kOpRevoke:
        CMP_CertManagerConfirm(handle, 0, 0);
        return 1;
    default:
        return 1;
    }
}

int CertManagerCALL_V2(CStatusBar* progress, SD_API_CONTEXT_NEW* context, std::uint32_t operationWord,
                       std::uint32_t mediaFlags, RunnerCallback callback) {
    if (!context)
        return ReportFailure(kCompInterface, kErrMissingArgument,
                             " SD_API_CONTEXT_NEW context is null(CermanagerCALL_V2)"),
               0;
    if (context->sign.medium == TV_MEDIUM_BROWSED) context->sign.medium = TV_MEDIUM_NONE;
    if (context->sign.medium) mediaFlags = MediaFlagsForMedium(context->sign.medium);
    auto engine = std::make_unique<CertEngineContext>(context, operationWord, mediaFlags);
    engine->progress = progress;
    std::memcpy(&engine->workCopy, context, sizeof(SD_API_CONTEXT_NEW));
    AdmitContext(engine->workCopy);

    if (DispatchCertOperation(progress, engine.get()) < 0) return 0;

    const std::uint32_t op = operationWord & kOpMask;
    CloudRenewal cloud;
    ScopedWipe wipeCloud(cloud.pin);
    if (op == kOpRenew && IsCloudClassRenewal(engine->workCopy)) PrepareCloudRenewal(cloud);
    if (callback.none()) return 1;

    int result = 0;
    if (IsLocalOperation(op) && callback.local) {
        MediaIoTarget target{progress, context};
        if (callback.local(&target, 0) == 0) return 0;
        result = ConfirmCertManager(1, operationWord) == 1 ? 1 : 0;
    } else if (callback.ca) {
        const bool showProgress = IsCaOperation(op);
        if (showProgress && progress)
            progress->Show(Pick({"Kestrelia 인증서생성관리시스템과 연결을 하고 있습니다...",
                                 "Connecting Kestrelia CA System..."}),
                           nullptr);
        // The core's CA dialogs sit over the progress window when one is up.
        HWND over = showProgress && progress ? progress->window() : nullptr;
        const FormerPlace former = TakeFormerPlace(engine->result->sign);
        const std::uint32_t handle = callback.ca(engine->result, over);
        if (showProgress && progress) progress->Close();
        if (handle == 0) return 0;
        const int confirmation = ConfirmCertManager(handle, operationWord);
        if (confirmation == 0) return 0;
        result = IsCaOperation(op)
                     ? PlaceCaResult(progress, engine->result, former, operationWord, confirmation)
                     : 1;
    } else {
        return 0;
    }
    if (result == 1 && cloud.armed) StoreRenewalInCloud(cloud, engine->result);
    return result;
}

int CermanagerCALL(CStatusBar* progress, CertKeySetBlock* block, std::uint32_t operationWord,
                   std::uint32_t mediaFlags, RunnerCallback callback) {
    if (!block)
        return ReportFailure(kCompInterface, kErrMissingArgument, "context is null(CermanagerCALL)"), 0;
    // The copy wipes itself as it goes: nothing of the block, its passwords
    // and card PIN included, stays in the freed bytes.
    auto copy = MakeContext();
    std::memcpy(&copy->sign, block, sizeof(CertKeySetBlock));
    AdmitBlock(copy->sign);
    if (copy->sign.certificateLength == 0 || copy->sign.privateKeyLength == 0)
        copy->keySetKind = TV_KEYSET_UNKNOWN;
    const int result = CertManagerCALL_V2(progress, copy.get(), operationWord, mediaFlags, callback);
    std::memcpy(block, &copy->sign, sizeof(CertKeySetBlock));
    return result;
}

int ChangePasswdExt(CStatusBar* progress, SD_API_CONTEXT_NEW* context, const PasswordValue* oldValue,
                    const PasswordValue* newValue) {
    if (context) {
        CopyGivenPassword(context->sign.password, oldValue);
        CopyGivenPassword(context->km.password, oldValue);
        CopyGivenPassword(context->sign.newPassword, newValue);
        CopyGivenPassword(context->km.newPassword, newValue);
    }
    return CertManagerCALL_V2(progress, context, kOpChangeSetPassword, kScanEverySet,
                              RunnerCallback{nullptr, ChangePasswordCallback});
}

} // namespace tarvo
