// The exports of the PKCS#12 family.
#include "tarvoif.h"

#include "foundation/records.h"
#include "foundation/dpi_bracket.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/secret.h"
#include "media/texts.h"
#include "media/upcalls.h"
#include "operations/pkcs12/pkcs12.h"

#include <cstring>

using namespace tarvo;

extern "C" {

// A null or empty password brings up the prompt rather than an error, so the DPI scope is opened
// before the call. On success the context is ready for tv_if_StoreContextP12.
int TV_IF_CALL tv_if_cert_SetContextbyReadP12(const char* file, SD_API_CONTEXT_NEW* context,
                                              const char* password) {
    return ExportBarrier("tv_if_cert_SetContextbyReadP12", -1, [&] {
        DpiUnawareScope dpi;
        return cert_Readp12(file, context, password);
    });
}

int TV_IF_CALL tv_if_cert_importp12_New(const char* password, const char* file, CertBlob* signKey,
                                        CertBlob* signCertificate, CertBlob* kmKey, CertBlob* kmCertificate,
                                        int* kind) {
    return ExportBarrier("tv_if_cert_importp12_New", -1, [&] {
        DpiUnawareScope dpi;
        return ImportP12New(password, file, signKey, signCertificate, kmKey, kmCertificate, kind);
    });
}

// Opens PKCS#12 data held in memory rather than a file, for a single pair plus CA certificates.
// Only the input blob is checked; the other three are for the core to fill.
int TV_IF_CALL tv_if_cert_importp12(const char* password, const CertBlob* pkcs12, CertBlob* key,
                                    CertBlob* certificate, CertBlob* caCertificates) {
    return ExportBarrier("tv_if_cert_importp12", -1, [&] {
        if (!BlobsAreSizes("tv_if_cert_importp12", {pkcs12})) return -1;
        DpiUnawareScope dpi;
        CAnsiString typed;
        if (!password || !*password) {
            if (AskCertificatePassword(nullptr, nullptr, 0, typed) != kPromptAccepted)
                return ReportFailure(kCompInterface, kErrPasswordCancelled,
                                     "tv_if_cert_importp12, passwd get cancel"),
                       -1;
            // Points into typed, so typed may be emptied only after the text has been copied out
            // below.
            password = typed.GetBuffer();
        }
        // Room for 32 bytes and a terminator. A 40-byte password is cut to its first 32 before the
        // core sees it.
        char text[33] = {};
        ScopedWipe wipeText(text);
        CopyTextField(text, sizeof(text), password, sizeof(text) - 1);
        typed.SecureEmpty();
        return cert_import_p12(text, pkcs12, key, certificate, 0, caCertificates);
    });
}

// Needs keySetKind and the matching blocks filled, as tv_if_cert_SetContextbyReadP12 leaves them.
int TV_IF_CALL tv_if_StoreContextP12(SD_API_CONTEXT_NEW* context) {
    return ExportBarrier("tv_if_StoreContextP12", -1, [&] {
        DpiUnawareScope dpi;
        return StoreContextP12(context);
    });
}

// One pair only, encoded by the core's cert_export_p12. A null out means the user is asked where
// to save the file.
int TV_IF_CALL tv_if_cert_exportp12(const char* password, const CertBlob* key, const CertBlob* certificate,
                                    CertBlob* out) {
    return ExportBarrier("tv_if_cert_exportp12", -1, [&] {
        if (!BlobsAreSizes("tv_if_cert_exportp12", {key, certificate})) return -1;
        DpiUnawareScope dpi;
        return ExportP12(password, key, certificate, nullptr, nullptr, out, false);
    });
}

// Two-pair form through cert_exportV2_p12; a null out works as in tv_if_cert_exportp12.
int TV_IF_CALL tv_if_cert_exportp12_New(const char* password, const CertBlob* key,
                                        const CertBlob* certificate, const CertBlob* kmKey,
                                        const CertBlob* kmCertificate, CertBlob* out) {
    return ExportBarrier("tv_if_cert_exportp12_New", -1, [&] {
        if (!BlobsAreSizes("tv_if_cert_exportp12_New", {key, certificate, kmKey, kmCertificate})) return -1;
        DpiUnawareScope dpi;
        return ExportP12ToFile(password, key, certificate, kmKey, kmCertificate, out);
    });
}

// Success is 1 and failure 0, the reverse of the 0-for-success calls around it; a missing out
// pointer gives -1.
int TV_IF_CALL tv_if_GetPkcs12Ptr(const PasswordValue* password, uint8_t** data, uint32_t* length) {
    return ExportBarrier("tv_if_GetPkcs12Ptr", 0, [&] {
        if (!data || !length)
            return ReportFailure(kCompInterface, kErrMissingArgument,
                                 "tv_if_GetPkcs12Ptr, out param is null"),
                   -1;
        DpiUnawareScope dpi;
        CStatusBar progress;
        CertBlob blob{};
        // With no work context passed, one is made and wiped inside, so only the PKCS#12 copy
        // comes back.
        const int result = SELECT_AND_MAKE_P12(&progress, nullptr, 0, "", password, &blob);
        *data = result == 0 ? blob.data : nullptr;
        *length = result == 0 ? blob.length : 0;
        return result == 0 ? 1 : 0;
    });
}

// The out blobs are checked and then emptied by GetPkcs12WithRInfo, so they hold nothing stale
// after a failed selection.
int TV_IF_CALL tv_if_GetPkcs12PtrWithR(const char* filter, const PasswordValue* password, CertBlob* pkcs12,
                                       CertBlob* r, int wantR) {
    return ExportBarrier("tv_if_GetPkcs12PtrWithR", -1, [&] {
        DpiUnawareScope dpi;
        CStatusBar progress;
        return GetPkcs12WithRInfo(&progress, filter, 0, password, pkcs12, r, wantR);
    });
}

// Differs from tv_if_GetPkcs12PtrWithR in passing 1 for anyCa, in separate pointer and length
// outputs, and in returning 1 on failure.
int TV_IF_CALL tv_if_GetPkcs12PtrWithR_ebid(const char* filter, const PasswordValue* password, uint8_t** data,
                                            uint32_t* length, uint8_t** rData, uint32_t* rLength, int wantR) {
    return ExportBarrier("tv_if_GetPkcs12PtrWithR_ebid", 1, [&] {
        DpiUnawareScope dpi;
        CStatusBar progress;
        // Nothing is made for a caller who could not take it.
        if (!data || !length || (wantR && (!rData || !rLength)))
            return ReportFailure(kCompInterface, kErrMissingArgument,
                                 "tv_if_GetPkcs12Ptr(R), out param is null"),
                   1;
        CertBlob pkcs12{}, r{};
        // On failure both blobs are already released and empty, so there is nothing to free and
        // the caller's pointers stay untouched.
        if (GetPkcs12WithRInfo(&progress, filter, 1, password, &pkcs12, &r, wantR) != 0) return 1;
        *data = pkcs12.data;
        *length = pkcs12.length;
        // rData and rLength may be null when R was not wanted, so they are written only here.
        if (wantR) {
            *rData = r.data;
            *rLength = r.length;
        }
        return 0;
    });
}

} // extern "C"
