#include "operations/storage/storage.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/files.h"
#include "foundation/records.h"
#include "foundation/registry.h"
#include "foundation/secret.h"
#include "foundation/settings.h"
#include "media/card/card_checks.h"
#include "media/disk/disk_checks.h"
#include "media/disk/set_folder.h"
#include "media/request/media_request.h"
#include "media/texts.h"
#include "media/token/token_login.h"
#include "media/token/token_read.h"
#include "media/upcalls.h"
#include "operations/selection/dialog_hooks.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <memory>

namespace tarvo {

namespace {

constexpr std::size_t kPinLimit = 32;
constexpr std::size_t kDnLimit = 300;
constexpr std::size_t kLocationLimit = 512;
constexpr std::uint32_t kMaxDirectoryCertificate = 2048;
constexpr ULONGLONG kDisketteMinimumFree = 5120;
constexpr int kTokenExportMark = 8000;
constexpr int kRestoreKeyFailed = 7777;
constexpr int kErrNoDirectoryCertificate = 2078; // the directory holds none for this key
const char* const kSignCertItem[] = {"signcert", nullptr};

CertBlob BlobOf(CertKeySetBlock& block, bool key) {
    if (key)
        return {block.privateKeyLength <= sizeof(block.privateKey) ? block.privateKeyLength : 0,
                block.privateKey};
    return {block.certificateLength <= sizeof(block.certificate) ? block.certificateLength : 0,
            block.certificate};
}

bool InfoOf(CertKeySetBlock& block, CertificateInfo& info) {
    std::memset(&info, 0, sizeof(info));
    const CertBlob certificate = BlobOf(block, false);
    return certificate.length != 0 &&
           ReadCertificateInfo(certificate.data, certificate.length, &info, TV_CERTINFO_TEXTS) == 1;
}

// Whether a fetched certificate is for the set's key: after a renewal or a
// reissue the directory holds a certificate of new keys, which would leave
// the set with a key nothing certifies. A set without a readable certificate
// has nothing to compare.
bool SameKey(CertKeySetBlock& block, const CertBlob& fetched) {
    auto held = std::make_unique<CertificateInfo>();
    auto found = std::make_unique<CertificateInfo>();
    std::memset(held.get(), 0, sizeof(CertificateInfo));
    std::memset(found.get(), 0, sizeof(CertificateInfo));
    const CertBlob current = BlobOf(block, false);
    if (current.length == 0 ||
        ReadCertificateInfo(current.data, current.length, held.get(), TV_CERTINFO_WITH_KEY) != 1 ||
        !held->publicKey[0])
        return true;
    return ReadCertificateInfo(fetched.data, fetched.length, found.get(), TV_CERTINFO_WITH_KEY) == 1 &&
           std::strcmp(held->publicKey, found->publicKey) == 0;
}

int ExportToToken(SD_API_CONTEXT_NEW* context) {
    CertBlob key = BlobOf(context->sign, true), certificate = BlobOf(context->sign, false);
    int code =
        cert_export_HSM(reinterpret_cast<const char*>(context->sign.password.bytes), &key, &certificate, 0);
    if (code != 0) {
        LastErrorCode = code | kTokenExportMark;
        LogErrorReport(kCompInterface, LastErrorCode, "ChangeMedia, HSM export SignCert Error");
        return -1;
    }
    if (context->keySetKind == TV_KEYSET_SIGN_ONLY) return 0;
    CertBlob kmKey = BlobOf(context->km, true), kmCertificate = BlobOf(context->km, false);
    code =
        cert_export_HSM(reinterpret_cast<const char*>(context->km.password.bytes), &kmKey, &kmCertificate, 1);
    if (code == 0) return 0;
    LastErrorCode = code;
    LogErrorReport(kCompInterface, code, "ChangeMedia, HSM export KM Cert Error");
    // Callers read any result of 0 or above as a move done.
    return context->keySetKind == TV_KEYSET_UNKNOWN ? 0 : -1;
}

// A write that fails takes back only what it wrote (the drivers put back
// what the target held): an older set of the same name on the target, or
// another map of a key, stays as it was.
int WriteCopy(MediaIoTarget* target, SD_API_CONTEXT_NEW& copy) {
    MediaIoTarget work = {target->progress, &copy};
    const int result = WriteToMedia(&work, ItemListForKind(copy.keySetKind), kMediaWriteFirstFree, 1);
    SecureZero(&copy, sizeof(copy));
    return result;
}

} // namespace

int ChangeMedia(MediaIoTarget* target) {
    if (!target || !target->context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "ChangeMedia, context null"), -1;
    SD_API_CONTEXT_NEW* context = target->context;
    const std::uint8_t medium = context->sign.medium, goal = context->sign.targetMedium;
    // A token's or USIM's key never leaves it: its key field is a reference.
    if (medium == TV_MEDIUM_PKCS11 || medium == TV_MEDIUM_USIM)
        return ReportFailure(kCompInterface, kErrTokenSourceRefused,
                             "ChangeMedia, P11 cant't export private key"),
               -1;
    if (!IsKnownMediaType(medium))
        return ReportFailure(kCompInterface, kErrBadName, "ChangeMedia, old media invalid"), -1;
    if (!IsKnownMediaType(goal))
        return ReportFailure(kCompInterface, kErrBadName, "ChangeMedia, new media invalid"), -1;
    if (medium == goal) return 0;
    if (goal == TV_MEDIUM_PKCS11) return ExportToToken(context);
    auto copy = MakeContextCopy(*context);
    if (goal == TV_MEDIUM_SMARTCARD && copy->sign.cardPin[0] == 0) {
        if (!Settings.globalCardPin.IsEmpty()) {
            CopyTextField(copy->sign.cardPin, sizeof(copy->sign.cardPin), Settings.globalCardPin.GetBuffer(),
                          kPinLimit);
            Settings.globalCardPin.SecureEmpty();
        } else {
            CAnsiString pin;
            if (AskMediaPin(nullptr, 0, pin) != kPromptAccepted)
                return ReportFailure(kCompInterface, kErrCancelled, "ChangeStorageMedia, pin, cancel"), -1;
            CopyTextField(copy->sign.cardPin, sizeof(copy->sign.cardPin), pin.GetBuffer(), kPinLimit);
        }
    } else if (goal != TV_MEDIUM_SMARTCARD) {
        CopyTextField(copy->sign.location, sizeof(copy->sign.location), copy->sign.subjectDn);
    }
    copy->sign.medium = goal;
    return WriteCopy(target, *copy);
}

int RecoverCertSet(MediaIoTarget* target, int) {
    return ChangeMedia(target) == 0 ? 1 : 0;
}

int ChangeMediaExt(CStatusBar* progress, SD_API_CONTEXT_NEW* context) {
    if (!context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "context is null(ChangeMediaExt)"), 0;
    CertKeySetBlock& sign = context->sign;
    if (sign.targetMedium == sign.medium || sign.targetMedium == 0) {
        const std::uint8_t leftOut[] = {sign.medium, 0};
        std::uint8_t chosen = 0;
        if (SelectStorage(nullptr, leftOut, 2, &chosen, context) != 0) return 0;
        sign.targetMedium = chosen;
    }
    MediaIoTarget target = {progress, context};
    return ChangeMedia(&target) >= 0 ? 1 : 0;
}

int RemoveExt(SD_API_CONTEXT_NEW* context) {
    if (!context) return ReportFailure(kCompInterface, kErrMissingArgument, "context is null(RemoveExt)"), 0;
    int result;
    if (IsDiskMedia(context->sign.medium)) {
        result = RemoveCertFolder(context);
    } else if (context->sign.medium == TV_MEDIUM_PKCS11) {
        // A PIN-only login names no token: it serves a session opened before.
        // A context that names its driver logs in to that token with it.
        const std::uint32_t flags = context->sign.driverModule[0] ? kTokenDriverPin : kTokenPinRetry;
        if (HSM_CHECK(context->sign.driverModule, &context->sign.password, flags, nullptr, nullptr) != 0)
            return 0;
        result = DeleteFromHSM(context);
    } else {
        MediaIoTarget target = {nullptr, context};
        const char* const none[] = {nullptr};
        result = WriteToMedia(&target, none, kMediaDelete, 0);
    }
    return result == 0 ? 1 : 0;
}

int RemoveFromMedia(CertKeySetBlock* block) {
    if (!block) return ReportFailure(kCompInterface, kErrMissingArgument, "context is null(Remove)"), 0;
    auto copy = MakeContext();
    copy->sign = *block;
    int result;
    if (IsDiskMedia(block->medium)) {
        result = RemoveCertFolder(copy.get());
    } else if (block->medium == TV_MEDIUM_PKCS11 || block->medium == TV_MEDIUM_USIM) {
        const int login =
            block->medium == TV_MEDIUM_PKCS11
                ? HSM_CHECK(block->driverModule, &block->password, kTokenDriverPin, nullptr, nullptr)
                : USIM_CHECK(block->driverModule, &block->password, kTokenDriverPin, nullptr, nullptr);
        if (login != 0) return 0;
        result = DeleteFromHSM(copy.get());
    } else {
        MediaIoTarget target = {nullptr, copy.get()};
        const char* const none[] = {nullptr};
        result = WriteToMedia(&target, none, kMediaDelete, 0);
    }
    return result == 0 ? 1 : 0;
}

int UpdateSignCert(CStatusBar* progress, SD_API_CONTEXT_NEW* context) {
    const std::size_t dnLength = strnlen(context->sign.subjectDn, sizeof(context->sign.subjectDn));
    if (dnLength == 0 || dnLength > kDnLimit)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_UpdateSignCert, dn invalid"), 0;
    CertBlob fetched{};
    if (cert_GetCertificateFromDS(context->sign.subjectDn, 0, &fetched) != 0) return 0;
    const bool fits = fetched.data && fetched.length <= kMaxDirectoryCertificate;
    if (fits && !SameKey(context->sign, fetched)) {
        cert_MemFree(fetched.data);
        return ReportFailure(kCompInterface, kErrNoDirectoryCertificate,
                             "tv_if_UpdateSignCert, the directory's certificate is of another key"),
               0;
    }
    if (fits) {
        std::memset(context->sign.certificate, 0, sizeof(context->sign.certificate));
        std::memcpy(context->sign.certificate, fetched.data, fetched.length);
        context->sign.certificateLength = fetched.length;
    }
    if (fetched.data) cert_MemFree(fetched.data);
    if (!fits)
        return ReportFailure(kCompInterface, kErrTooLong, "tv_if_UpdateSignCert, certificate too long"), 0;
    MediaIoTarget target = {progress, context};
    return WriteToMedia(&target, kSignCertItem, kMediaWriteNamed, 1) == 0 ? 1 : 0;
}

int StoreContext(CStatusBar* progress, SD_API_CONTEXT_NEW* context) {
    if (!context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_StoreContext, context is null"), -1;
    AdmitContext(*context);
    auto info = std::make_unique<CertificateInfo>();
    if (!InfoOf(context->keySetKind == TV_KEYSET_KM_ONLY ? context->km : context->sign, *info))
        return ReportFailure(kCompInterface, kErrCertificateUnreadable,
                             "tv_if_StoreContext, certificate unreadable"),
               -1;
    CopyTextField(context->sign.subjectDn, sizeof(context->sign.subjectDn), info->subjectDn, kDnLimit);
    CopyTextField(context->sign.location, sizeof(context->sign.location), info->subjectDn, kLocationLimit);
    if (context->keySetKind != TV_KEYSET_SIGN_ONLY) {
        CopyTextField(context->km.subjectDn, sizeof(context->km.subjectDn), info->subjectDn, kDnLimit);
        CopyTextField(context->km.location, sizeof(context->km.location), info->subjectDn, kLocationLimit);
    }
    context->caId = 0;
    context->position = 0;
    const std::uint32_t kind = context->keySetKind;
    const char* const* items =
        kind == TV_KEYSET_SIGN_ONLY || kind == TV_KEYSET_KM_ONLY ? ItemListForKind(kind) : FullItemList;
    MediaIoTarget target = {progress, context};
    return WriteToMedia(&target, items, kMediaWriteFirstFree, 1);
}

int CurrentCertSetRead(CStatusBar* progress, const CertSetNode* node, SD_API_CONTEXT_NEW* context) {
    if (!node || !context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_CertSetRead, context is null"), -1;
    std::memset(context, 0, sizeof(*context));
    CopyTextField(context->sign.location, sizeof(context->sign.location), node->location, kLocationLimit);
    context->sign.medium = node->medium;
    if (node->medium == TV_MEDIUM_SMARTCARD) {
        CAnsiString pin;
        if (AskMediaPin(nullptr, 0, pin) != kPromptAccepted)
            return ReportFailure(kCompInterface, kErrPasswordCancelled, "tv_if_CertSetRead, PIN cancelled"),
                   -1;
        CopyTextField(context->sign.cardPin, sizeof(context->sign.cardPin), pin.GetBuffer(), kPinLimit);
    }
    context->caId = node->caId;
    context->position = node->position;
    context->keySetKind = node->keySetKind;
    const bool both = node->keySetKind == TV_KEYSET_BOTH || node->keySetKind == TV_KEYSET_UNKNOWN;
    MediaIoTarget target = {progress, context};
    const int read = ReadFromMedia(&target, both ? FullItemList : SignItemList, kMediaReadNamed, 1);
    if (read != 0) return read;
    auto info = std::make_unique<CertificateInfo>();
    const int result = InfoOf(context->sign, *info) ? 1 : 0;
    CopyTextField(context->sign.subjectDn, sizeof(context->sign.subjectDn), info->subjectDn, kDnLimit);
    return result;
}

int RestoreCertificateInfo(const CertKeySetBlock* block) {
    constexpr const char* kWho = "tv_if_RestoreCertificateInfo";
    if (!block)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_Restore..., context null"), 0;
    if (block->certificateLength == 0 && block->privateKeyLength == 0)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_Restore..., lengtht zero"), 0;
    if (block->operationText[0] == 0)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_Restore..., userid null"), 0;
    // A length past its field would leave a cut key or certificate on disk.
    if (block->privateKeyLength > sizeof(block->privateKey) ||
        block->certificateLength > sizeof(block->certificate))
        return ReportFailure(kCompInterface, kErrTooLong, "tv_if_Restore..., length too long"), 0;
    // The host's text names a folder: it must stay one plain component, read
    // within its field.
    const std::string name(block->operationText, strnlen(block->operationText, sizeof block->operationText));
    if (!CheckSetFolderName(name.c_str(), kWho)) return 0;
    CAnsiString folder;
    CheckMediaByType(folder, TV_MEDIUM_HARDDISK, TV_CA_OWN, 0);
    folder += "\\";
    folder += name.c_str();
    MakeDirectoryEx(folder.GetBuffer(), 1);
    // Key and certificate replace what the folder held as one: a failure
    // leaves the old pair, never a new certificate beside an old key.
    CAnsiString keyFile(folder), certFile(folder);
    keyFile += "\\signPri.key";
    certFile += "\\signCert.der";
    FileSetWriter files;
    if (block->privateKeyLength != 0) files.Add(keyFile, block->privateKey, block->privateKeyLength);
    if (block->certificateLength != 0) files.Add(certFile, block->certificate, block->certificateLength);
    if (files.Save(1) == 0) return 1;
    if (block->privateKeyLength != 0)
        return ReportFailure(kCompInterface, kRestoreKeyFailed,
                             "tv_if_RestoreCertificateInfo, key save fail"),
               0;
    LogErrorReport(kCompInterface, 0, "tv_if_RestoreCertificateInfo, cert save fail");
    return 0;
}

int SelectStorageCheck(std::uint8_t medium) {
    const char* switchName = nullptr;
    switch (medium) {
    case TV_MEDIUM_HARDDISK:
    case TV_MEDIUM_PKCS11:
        return 1;
    case TV_MEDIUM_DISKETTE:
        switchName = "USE_FLOPPY";
        break;
    case TV_MEDIUM_SMARTCARD:
        switchName = "USE_SMARTCARD";
        break;
    case TV_MEDIUM_REMOVABLE:
        switchName = "USE_DISKETTE";
        break;
    default:
        LogErrorReport(kCompInterface, LastErrorCode, "(storage check) input device is abnormal  ");
        return ReportFailure(kCompInterface, kErrMediumOff, "(storage check) registry Flag is False"), 0;
    }
    if (!ReadConfigSwitch(switchName, "t"))
        return ReportFailure(kCompInterface, kErrMediumOff, "(storage check) registry Flag is False"), 0;
    bool ready = false;
    if (medium == TV_MEDIUM_DISKETTE) {
        CAnsiString folder;
        ULARGE_INTEGER available{};
        char root[4] = {};
        if (FDCheck(folder, TV_CA_OWN, 0, 1) == 0 && folder.GetLength() >= 3) {
            std::memcpy(root, folder.GetBuffer(), 3);
            if (::GetDiskFreeSpaceExA(root, &available, nullptr, nullptr) &&
                available.QuadPart >= kDisketteMinimumFree)
                return 1;
        }
        return ReportFailure(kCompInterface, kErrNoSpace,
                             "(storage check) requested media have no free space"),
               0;
    } else if (medium == TV_MEDIUM_SMARTCARD) {
        ready = ICCardCheck() == 0;
    } else {
        ready = GetDriveList(nullptr, 0, 0, ReadConfigSwitch("USE_FLOPPY", "t") ? 1 : 0) > 0;
    }
    if (ready) return 1;
    return ReportFailure(kCompInterface, kErrMediumNotReady, "(storage check) requested media is not ready"),
           0;
}

} // namespace tarvo
