/*
 * Moves key and certificate pairs between PKCS#12 data and the application's own key-set contexts,
 * disk folders and host buffers. On the way in, the core's blobs are size-checked and copied into
 * the context's fixed blocks, and StoreContextP12 then writes such a context out as a folder of
 * key and certificate files. On the way out, pairs come from the caller or from a set picked
 * through CertManagerCALL_V2, and the core encodes them together with the CA certificates. Two
 * allocators meet here: core memory goes back through cert_MemFree, while copies made for the host
 * come from calloc.
 */
#include "operations/pkcs12/pkcs12.h"

#include "foundation/records.h"
#include "foundation/ansi_string.h"
#include "foundation/elevation.h"
#include "foundation/error_report.h"
#include "foundation/files.h"
#include "foundation/registry.h"
#include "foundation/secret.h"
#include "media/disk/set_folder.h"
#include "media/texts.h"
#include "media/upcalls.h"
#include "operations/keys/keys.h"
#include "operations/runner/runner.h"

#include <windows.h>

#include <commdlg.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvo {

namespace {

constexpr std::size_t kFilterLimit = 512;
// A key-management certificate must be longer than this to earn the _KM suffix: 1000 bytes gives
// none, 1001 does.
constexpr std::uint32_t kKmNameThreshold = 1000;
constexpr DWORD kSaveNameLimit = 1024;
constexpr const char kDefaultFriendlyName[] = "Kestrelia";

// The core's content kinds of a PKCS#12 file, as key-set kinds.
std::uint32_t KeySetKindOf(int p12Kind) {
    // Every value not listed, 0 included, falls through to a signing-only set, so a kind the core
    // left at its initial 0 is read as one too.
    if (p12Kind == 1 || p12Kind == 3) return TV_KEYSET_KM_ONLY;
    if (p12Kind == 5 || p12Kind == 6) return TV_KEYSET_BOTH;
    return TV_KEYSET_SIGN_ONLY;
}

// The core's blobs of an import, released together.
struct CoreBlobs {
    CertBlob signKey{}, signCertificate{}, kmKey{}, kmCertificate{};
    CoreBlobs() = default;
    CoreBlobs(const CoreBlobs&) = delete;
    CoreBlobs& operator=(const CoreBlobs&) = delete;
    // Runs on each way out of cert_Readp12 once the blobs exist, also after a failed import that
    // filled only some of them. Private keys are among them, so the bytes are cleared before the
    // memory goes back. Copying is deleted because two owners would free the same blobs twice.
    ~CoreBlobs() {
        for (CertBlob* blob : {&signKey, &signCertificate, &kmKey, &kmCertificate}) {
            if (blob->data) {
                SecureZero(blob->data, blob->length);
                cert_MemFree(blob->data);
            }
        }
    }
};

// Frees without wiping, so it is used here for CA certificates and encoded PKCS#12 data, not for
// bare key blobs. Emptying the blob makes a second call harmless.
void ReleaseCoreBlob(CertBlob& blob) {
    if (blob.data) cert_MemFree(blob.data);
    blob = {};
}

// True when a pair fits its block's fields; a longer one would be cut and no
// longer open.
bool FitsBlock(const CertBlob& key, const CertBlob& certificate) {
    return key.length <= sizeof(CertKeySetBlock::privateKey) &&
           certificate.length <= sizeof(CertKeySetBlock::certificate);
}

// The lengths are not checked here, so FitsBlock must have passed first or the copies run past the
// fields. Both fields are cleared beforehand, otherwise the tail of a longer earlier key would
// stay behind a shorter one.
void PutPair(CertKeySetBlock& block, const CertBlob& key, const CertBlob& certificate) {
    std::memset(block.privateKey, 0, sizeof(block.privateKey));
    std::memset(block.certificate, 0, sizeof(block.certificate));
    if (key.data) std::memcpy(block.privateKey, key.data, key.length);
    if (certificate.data) std::memcpy(block.certificate, certificate.data, certificate.length);
    block.privateKeyLength = key.data ? key.length : 0;
    block.certificateLength = certificate.data ? certificate.length : 0;
}

// Gives a view into the block, not a copy: it must not be freed and lives only as long as the
// block. A stored length larger than its field is treated as 0, so a damaged context gives an
// empty blob instead of a read past the array.
CertBlob BlobOf(CertKeySetBlock& block, bool key) {
    if (key) {
        const std::uint32_t length =
            block.privateKeyLength <= sizeof(block.privateKey) ? block.privateKeyLength : 0;
        return {length, block.privateKey};
    }
    const std::uint32_t length =
        block.certificateLength <= sizeof(block.certificate) ? block.certificateLength : 0;
    return {length, block.certificate};
}

// An empty certificate is refused before the parser sees it. BlobOf turns an impossible length
// into 0, so such a block fails here as well. info is zeroed in either case, so its texts are
// empty strings when parsing is not reached.
bool CertificateInfoOf(const CertBlob& certificate, CertificateInfo& info) {
    std::memset(&info, 0, sizeof(info));
    return certificate.length != 0 &&
           ReadCertificateInfo(certificate.data, certificate.length, &info, TV_CERTINFO_TEXTS) == 1;
}

// A library-allocated copy (length + 1 bytes) the host frees with tv_if_MemFree.
bool CopyForHost(const CertBlob& source, CertBlob& out) {
    // The extra zero byte terminates the data and gives an empty source a real one-byte
    // allocation. out is written only on success.
    auto* data = static_cast<std::uint8_t*>(std::calloc(source.length + 1, 1));
    if (!data) return ReportFailure(kCompInterface, kErrNoMemory, "pkcs#12, no memory"), false;
    if (source.length) std::memcpy(data, source.data, source.length);
    out.data = data;
    out.length = source.length;
    return true;
}

// Only for blobs made by CopyForHost, since it pairs with calloc; a core blob needs cert_MemFree.
void FreeHostBlob(CertBlob& blob) {
    if (blob.data) {
        SecureZero(blob.data, blob.length);
        std::free(blob.data);
    }
    blob = {};
}

// The save dialog of an export. False when cancelled.
bool AskExportFile(const char* suggested, char* file) {
    // The buffer is both input and output: the suggested name put here is what the dialog first
    // shows, and the chosen path replaces it. It must hold kSaveNameLimit bytes.
    CopyTextField(file, kSaveNameLimit, suggested);
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof(dialog));
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = ::GetForegroundWindow();
    dialog.lpstrFilter = "pkcs12 files to export (*.pfx)\0*.pfx\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = kSaveNameLimit;
    dialog.lpstrDefExt = "pfx";
    dialog.lpstrTitle = EnglishMode() ? "Select File to Save" : "저장할 파일 선택";
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    return ::GetSaveFileNameA(&dialog) != 0;
}

} // namespace

// Nothing in the context changes until the file has been opened, its pairs measured and the naming
// certificate parsed, so a failed call leaves the context as it was.
int cert_Readp12(const char* file, SD_API_CONTEXT_NEW* context, const char* password) {
    if (!context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "cert_Readp12 , context is null"), 3;
    PasswordValue local;
    ScopedWipe wipeLocal(local);
    SecureZero(&local, sizeof(local));
    if (password && *password) {
        CopyTextField(reinterpret_cast<char*>(local.bytes), sizeof(local.bytes), password,
                      kPasswordTextLimit);
    } else {
        CAnsiString typed;
        if (AskCertificatePassword(nullptr, nullptr, 0, typed) != kPromptAccepted) {
            ReportFailure(kCompInterface, kErrPasswordCancelled, "tv_if_cert_Readp12, passwd get cancel");
            return kErrPasswordCancelled;
        }
        CopyTextField(reinterpret_cast<char*>(local.bytes), sizeof(local.bytes), typed.GetBuffer(),
                      kPasswordTextLimit);
    }
    const char* text = reinterpret_cast<const char*>(local.bytes);
    CoreBlobs blobs;
    int p12Kind = 0;
    const int result = cert_importV2_p12(text, text, file, &blobs.signKey, &blobs.signCertificate,
                                         &blobs.kmKey, &blobs.kmCertificate, &p12Kind);
    if (result != 0) return result;

    const std::uint32_t kind = KeySetKindOf(p12Kind);
    const bool withSign = kind != TV_KEYSET_KM_ONLY;
    const bool withKm = kind != TV_KEYSET_SIGN_ONLY;
    // Refused before anything is written: a pair cut to its fields would be
    // stored as a set that no longer opens.
    if ((withSign && !FitsBlock(blobs.signKey, blobs.signCertificate)) ||
        (withKm && !FitsBlock(blobs.kmKey, blobs.kmCertificate)))
        return ReportFailure(kCompInterface, kErrTooLong, "cert_Readp12, key or certificate too long"), -1;
    // The last pair written names the set: the key-management one where there is one.
    auto info = std::make_unique<CertificateInfo>();
    if (!CertificateInfoOf(withKm ? blobs.kmCertificate : blobs.signCertificate, *info)) {
        LastErrorCode = kErrTooLong;
        return -1;
    }

    if (withSign) PutPair(context->sign, blobs.signKey, blobs.signCertificate);
    if (withKm) {
        PutPair(context->km, blobs.kmKey, blobs.kmCertificate);
        context->km.medium = context->km.targetMedium = TV_MEDIUM_HARDDISK;
    }
    // Set for a key-management-only file too: the sign block carries the medium, location, DN and
    // password of the set whatever its kind.
    context->sign.medium = context->sign.targetMedium = TV_MEDIUM_HARDDISK;
    context->keySetKind = kind;
    // Marks the origin only; StoreContextP12 works out the CA from the issuer DN.
    context->caId = TV_CA_PKCS12;
    context->position = 0;
    CopyTextField(context->sign.location, sizeof(context->sign.location), info->subjectDn);
    CopyTextField(context->sign.subjectDn, sizeof(context->sign.subjectDn), info->subjectDn);
    StorePasswordText(context->sign.password, text);
    if (withKm) StorePasswordText(context->km.password, text);
    return 0;
}

// Hands the core's blobs straight to the caller, who then owns them; unlike cert_Readp12 there is
// no check against the block fields.
int ImportP12New(const char* password, const char* file, CertBlob* signKey, CertBlob* signCertificate,
                 CertBlob* kmKey, CertBlob* kmCertificate, int* kind) {
    CAnsiString typed;
    if (!PasswordOrPrompt(password, typed, "tv_if_cert_importp12_New, passwd get cancel")) return -1;
    // At most the core's password length of the text.
    SecretBuffer<kPasswordTextLimit + 1> text;
    CopyTextField(text.data(), text.size(), typed, kPasswordTextLimit);
    typed.SecureEmpty();
    return cert_importV2_p12(text.data(), text.data(), file, signKey, signCertificate, kmKey, kmCertificate,
                             kind);
}

// Takes the kind, certificates and keys from the context, such as one filled by cert_Readp12. The
// folder name comes from the first pair's certificate, so a set with both pairs is named by its
// signing certificate here even though cert_Readp12 had used the key-management one.
int StoreContextP12(SD_API_CONTEXT_NEW* context) {
    constexpr const char* kWho = "tv_if_StoreContextP12";
    if (!context)
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_StoreContextP12, context is null"),
               -1;
    const std::uint32_t kind = context->keySetKind;
    CertKeySetBlock& first = kind == TV_KEYSET_KM_ONLY ? context->km : context->sign;
    const bool second = kind != TV_KEYSET_SIGN_ONLY && kind != TV_KEYSET_KM_ONLY;
    auto info = std::make_unique<CertificateInfo>();
    if (!CertificateInfoOf(BlobOf(first, false), *info)) {
        LogErrorReport(kCompInterface, LastErrorCode, "tv_if_StoreContextP12, invalid certificate");
        return -1;
    }
    // The DN names the set's folder; a DN from a file is outside input.
    if (!CheckSetFolderName(info->subjectDn, kWho)) return -1;
    CopyTextField(context->sign.subjectDn, sizeof(context->sign.subjectDn), info->subjectDn);
    CopyTextField(context->sign.location, sizeof(context->sign.location), info->subjectDn);
    if (kind != TV_KEYSET_SIGN_ONLY) {
        CopyTextField(context->km.subjectDn, sizeof(context->km.subjectDn), info->subjectDn);
        CopyTextField(context->km.location, sizeof(context->km.location), info->subjectDn);
    }
    const std::uint32_t caId = cert_GetCaNameFromDn(info->issuerDn, nullptr);
    // The hash decides the position passed for the CA's home folder: sha256WithRSAEncryption gives
    // 0, sha1WithRSAEncryption gives 1.
    const int position = std::strstr(info->signatureAlgorithm, "sha256") ? 0 : 1;
    char* home = caId == TV_CA_UNKNOWN ? nullptr : cert_CaHomeDirectory(caId, TV_MEDIUM_HARDDISK, position);
    if (!home)
        return ReportFailure(kCompInterface, kErrBadName, "tv_if_StoreContextP12, unknown ca/or test"), -1;
    CAnsiString folder(home);
    cert_MemFree(home);
    folder += "\\User\\";
    folder += info->subjectDn;
    // Must be asked before MakeDirectoryEx, or the folder would look old every time and the
    // clean-up after a failed save would be skipped.
    const bool newFolder = ::GetFileAttributesA(folder) == INVALID_FILE_ATTRIBUTES;
    MakeDirectoryEx(folder.GetBuffer(), 1);
    // Both pairs replace what the folder held as one set, keys first.
    const bool firstIsKm = &first == &context->km;
    CertBlob blobs[] = {BlobOf(first, true), BlobOf(context->km, true), BlobOf(first, false),
                        BlobOf(context->km, false)};
    const char* const names[] = {firstIsKm ? "\\kmPri.key" : "\\signPri.key", "\\kmPri.key",
                                 firstIsKm ? "\\kmCert.der" : "\\signCert.der", "\\kmCert.der"};
    FileSetWriter files;
    for (int i = 0; i < 4; ++i) {
        // Odd entries are the key-management half of a two-pair set. A signing-only set writes
        // signPri.key and signCert.der, a key-management-only set writes kmPri.key and kmCert.der
        // through entries 0 and 2, and both pairs give all four.
        if (i % 2 == 1 && !second) continue;
        CAnsiString path(folder);
        path += names[i];
        files.Add(path, blobs[i].data, blobs[i].length);
    }
    const int result = files.Save(1);
    if (result == 0) return 0;
    // RemoveDirectoryA deletes only an empty folder, and one that existed before is left alone.
    if (newFolder) ::RemoveDirectoryA(folder);
    LogErrorReport(kCompInterface, LastErrorCode, "tv_if_StoreContextP12, set not written");
    return result;
}

// The encoding is done before the dialog opens, so the user is not asked for a file when the
// export fails. With out given, the core's blob goes straight to the caller and no save dialog
// appears.
int ExportP12(const char* password, const CertBlob* key, const CertBlob* certificate, const CertBlob* kmKey,
              const CertBlob* kmCertificate, CertBlob* out, bool twoPairs) {
    auto info = std::make_unique<CertificateInfo>();
    std::memset(info.get(), 0, sizeof(CertificateInfo));
    if (certificate && certificate->data) {
        ReadCertificateInfo(certificate->data, certificate->length, info.get(), TV_CERTINFO_TEXTS);
        ReadCertificateExtensions(certificate->data, certificate->length, info.get(), 1,
                                  TV_CERTEXT_FILE_NAME);
    }
    const char* friendly = info->subjectDn[0] ? info->subjectDn : kDefaultFriendlyName;
    CertBlob caCertificates{};
    if (cert_GetCaPubs(certificate, &caCertificates) != 0) return -1;
    if (out) {
        const int result = twoPairs
                               ? cert_exportV2_p12(password, password, friendly, key, certificate, kmKey,
                                                   kmCertificate, &caCertificates, out)
                               : cert_export_p12(password, friendly, key, certificate, &caCertificates, out);
        ReleaseCoreBlob(caCertificates);
        return result;
    }
    CertBlob local{};
    int result = twoPairs ? cert_exportV2_p12(password, password, friendly, key, certificate, kmKey,
                                              kmCertificate, &caCertificates, &local)
                          : cert_export_p12(password, friendly, key, certificate, &caCertificates, &local);
    ReleaseCoreBlob(caCertificates);
    if (result != 0) return result;
    CAnsiString suggested(info->fingerprint);
    if (twoPairs && kmCertificate && kmCertificate->length > kKmNameThreshold) suggested += "_KM";
    if (GetOsFamily() == 1) CheckAdminHelper();
    auto file = std::make_unique<char[]>(kSaveNameLimit);
    if (!AskExportFile(suggested.GetBuffer(), file.get())) {
        ReleaseCoreBlob(local);
        return ReportFailure(kCompInterface, kErrCancelled, "file for pkcs#12 export is not define"), -1;
    }
    LogErrorReport(kCompInterface, 0, file.get());
    result = SaveToFileNew(file.get(), local.data, local.length, 1) == 0 ? 0 : -1;
    ReleaseCoreBlob(local);
    if (result != 0) {
        CAnsiString message(file.get());
        message += " file save error for pkcs#12 export ";
        ReportFailure(kCompInterface, kErrFileNotWritten, message.GetBuffer());
    }
    return result;
}

int ExportP12ToFile(const char* password, const CertBlob* key, const CertBlob* certificate,
                    const CertBlob* kmKey, const CertBlob* kmCertificate, CertBlob* out) {
    return ExportP12(password, key, certificate, kmKey, kmCertificate, out, true);
}

// Exports the signing pair only; the key-management block is not read. A password asked for here
// is written into the context and stays there, which GetPkcs12WithRInfo depends on when it passes
// the key and password on for R.
int GET_PKCS12_RTN_BY_SELECTED(SD_API_CONTEXT_NEW* context, CertBlob* out) {
    if (!out)
        return ReportFailure(kCompInterface, kErrMissingArgument,
                             "GET_PKCS12_RTN_BY_SELECTED, out param is null"),
               -1;
    CertKeySetBlock& set = context->sign;
    if (set.password.bytes[0] == 0) {
        CAnsiString typed;
        if (AskCertificatePassword(nullptr, nullptr, 0, typed) != kPromptAccepted)
            return ReportFailure(kCompInterface, kErrPasswordCancelled,
                                 "GET_PKCS12_RTN_BY_SELECTED, passwd get cancel"),
                   -1;
        SecureZero(&set.password, sizeof(set.password));
        CopyTextField(reinterpret_cast<char*>(set.password.bytes), sizeof(set.password.bytes),
                      typed.GetBuffer(), kPasswordTextLimit);
    }
    CertBlob key = BlobOf(set, true), certificate = BlobOf(set, false);
    CertBlob caCertificates{};
    int result = cert_GetCaPubs(&certificate, &caCertificates);
    if (result != 0) return result;
    CertBlob local{};
    result = cert_export_p12(reinterpret_cast<const char*>(set.password.bytes), set.subjectDn, &key,
                             &certificate, &caCertificates, &local);
    ReleaseCoreBlob(caCertificates);
    if (result == 0 && !CopyForHost(local, *out)) result = -1;
    ReleaseCoreBlob(local);
    return result;
}

int SELECT_AND_MAKE_P12(CStatusBar* progress, SD_API_CONTEXT_NEW* work, std::uint8_t anyCa,
                        const char* filter, const PasswordValue* password, CertBlob* out) {
    if (!out)
        return ReportFailure(kCompInterface, kErrMissingArgument, "SELECT_AND_MAKE_P12, out param is null"),
               -1;
    ContextOwner own;
    if (!work) {
        own = MakeContext();
        work = own.get();
    }
    // Clears whatever the caller had in work, so the filter, password and CA choice have to be set
    // after it. The zeroed medium also keeps the runner from narrowing the scan to one medium.
    std::memset(work, 0, sizeof(*work));
    if (filter && *filter)
        CopyTextField(work->sign.operationText, sizeof(work->sign.operationText), filter, kFilterLimit);
    if (password && password->bytes[0] != 0) work->sign.password = *password;
    work->sign.anyCa = anyCa;
    work->keySetKind = TV_KEYSET_UNKNOWN;
    int result = CertManagerCALL_V2(progress, work, kOpListingWithPassword, kScanEverySet) == 1
                     ? GET_PKCS12_RTN_BY_SELECTED(work, out)
                     : -1;
    // Only a context made here is wiped; a caller's work keeps the selected set and its password
    // for further use.
    if (own) SecureZero(own.get(), sizeof(*own));
    return result;
}

int GetPkcs12WithRInfo(CStatusBar* progress, const char* filter, std::uint8_t anyCa,
                       const PasswordValue* password, CertBlob* pkcs12, CertBlob* r, int wantR) {
    if (!pkcs12 || (wantR && !r))
        return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_GetPkcs12Ptr(R), out param is null"),
               -1;
    *pkcs12 = {};
    if (r) *r = {};
    // Owned here rather than inside SELECT_AND_MAKE_P12, so the selected key, certificate and
    // password are still at hand for R.
    auto work = MakeContext();
    const int selected =
        SELECT_AND_MAKE_P12(progress, work.get(), anyCa, filter ? filter : "", password, pkcs12);
    int identity = -1;
    KeyRandomInfo random;
    ScopedWipe wipeRandom(random);
    std::memset(&random, 0, sizeof(random));
    if (selected == 0) {
        CertBlob key = BlobOf(work->sign, true), certificate = BlobOf(work->sign, false);
        identity = cert_Get_R_Information(
            &certificate, &key, reinterpret_cast<const char*>(work->sign.password.bytes), &random, nullptr);
    }
    // R counts only when it was asked for: with wantR 0 a failed read of R is ignored, while with
    // wantR 1, selected 0 and identity 5 the result is 5 and the finished PKCS#12 is released
    // below.
    const int result = wantR ? selected + identity : selected;
    if (result == 0 && wantR) {
        const CertBlob value = {random.length <= sizeof(random.r) ? random.length : 0, random.r};
        if (!CopyForHost(value, *r)) {
            FreeHostBlob(*pkcs12);
            return -1;
        }
    }
    if (result != 0) FreeHostBlob(*pkcs12);
    return result;
}

} // namespace tarvo
