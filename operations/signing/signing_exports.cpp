// Signing and decryption with a chosen set, and the core-context set-up
// that precedes them.
#include "tarvoif.h"

#include "foundation/records.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "media/upcalls.h"
#include "operations/keys/keys.h"
#include "operations/scan/window_export.h"
#include "operations/signing/signing.h"

using namespace tarvo;

extern "C" {

int TV_IF_CALL tv_if_cert_InitContextApp(CryptoCoreContext* context, uint32_t application, uint32_t options) {
    return ExportBarrier("tv_if_cert_InitContextApp", -1, [&] {
        if (!context)
            return ReportFailure(kCompInterface, kErrMissingArgument, "tv_if_cert_InitContext, context null"),
                   -1;
        return cert_InitContextApp(context, application, options);
    });
}

int TV_IF_CALL tv_if_cert_preset_context(CryptoCoreContext* context, CertKeySetBlock* set) {
    return ExportBarrier("tv_if_cert_preset_context", -1, [&] { return PresetContext(context, set); });
}

int TV_IF_CALL tv_if_cert_SignData(CryptoCoreContext* context, const PasswordValue* password,
                                   const CertBlob* data, CertBlob* out) {
    return WindowExport("tv_if_cert_SignData", -1, [&](CStatusBar& progress) {
        if (!BlobsAreSizes("tv_if_cert_SignData", {data})) return -1;
        return SIGN_DATA_FUNC(&progress, context, password, data, out, false, nullptr, 0, nullptr);
    });
}

int TV_IF_CALL tv_if_cert_SignDataWithR(CryptoCoreContext* context, const PasswordValue* password,
                                        const CertBlob* data, CertBlob* out, int rOption) {
    return WindowExport("tv_if_cert_SignDataWithR", -1, [&](CStatusBar& progress) {
        if (!BlobsAreSizes("tv_if_cert_SignDataWithR", {data})) return -1;
        return SIGN_DATA_FUNC(&progress, context, password, data, out, false, nullptr, rOption, nullptr);
    });
}

int TV_IF_CALL tv_if_cert_SignDataWith1HashedVID(CryptoCoreContext* context, const PasswordValue* password,
                                                 const char* number, const CertBlob* data, CertBlob* out,
                                                 CertBlob* hashOut) {
    return WindowExport("tv_if_cert_SignDataWith1HashedVID", -1, [&](CStatusBar& progress) {
        // A missing core context is refused before the number is asked for.
        if (!context) return ReportFailure(kCompInterface, kErrMissingArgument, SignDataMember.nullText), -1;
        if (!BlobsAreSizes("tv_if_cert_SignDataWith1HashedVID", {data})) return -1;
        CAnsiString asked;
        if (!number || !*number) {
            if (AskRegistrationNumber(asked) != kPromptAccepted)
                return ReportFailure(kCompInterface, kErrMissingArgument,
                                     "tv_if_cert_SignDataWith1HashedVID, ssn null"),
                       -1;
            number = asked.GetBuffer();
        }
        return SIGN_DATA_FUNC(&progress, context, password, data, out, true, number, 0, hashOut);
    });
}

int TV_IF_CALL tv_if_cert_SignFile(CryptoCoreContext* context, const PasswordValue* password,
                                   const char* inFile, const char* outFile, uint32_t flags) {
    return WindowExport("tv_if_cert_SignFile", -1, [&](CStatusBar& progress) {
        return RunSigningMember(
            &progress, SignFileMember, context, password,
            [&](CryptoCoreContext* c, CertKeySetBlock&) { return cert_SignFile(c, inFile, outFile, flags); });
    });
}

int TV_IF_CALL tv_if_cert_DecryptData(CryptoCoreContext* context, const PasswordValue* password,
                                      const CertBlob* in, CertBlob* out) {
    return WindowExport("tv_if_cert_DecryptData", -1, [&](CStatusBar& progress) {
        if (!BlobsAreSizes("tv_if_cert_DecryptData", {in})) return -1;
        return RunSigningMember(
            &progress, DecryptDataMember, context, password,
            [&](CryptoCoreContext* c, CertKeySetBlock&) { return cert_DecryptData(c, in, out); });
    });
}

int TV_IF_CALL tv_if_cert_SignData_notEncode(CryptoCoreContext* context, const PasswordValue* password,
                                             const CertBlob* data, CertBlob* signature, int flags) {
    return WindowExport("tv_if_cert_SignData_notEncode", -1, [&](CStatusBar& progress) {
        if (!BlobsAreSizes("tv_if_cert_SignData_notEncode", {data})) return -1;
        return RunSigningMember(&progress, SignNotEncodeMember, context, password,
                                [&](CryptoCoreContext* c, CertKeySetBlock&) {
                                    return cert_SignData_notEncode(c, data, signature, flags);
                                });
    });
}

int TV_IF_CALL tv_if_cert_CMSSignDataInfo(CryptoCoreContext* context, const PasswordValue* password,
                                          const CertBlob* data, CertBlob* out, uint32_t flags,
                                          const CertBlob* extraCertificates) {
    return WindowExport("tv_if_cert_CMSSignDataInfo", -1, [&](CStatusBar& progress) {
        if (!BlobsAreSizes("tv_if_cert_CMSSignDataInfo", {data, extraCertificates})) return -1;
        return RunSigningMember(&progress, CmsSignMember, context, password,
                                [&](CryptoCoreContext* c, CertKeySetBlock&) {
                                    return cert_CMSSignDataInfo(c, data, out, flags, extraCertificates);
                                });
    });
}

int TV_IF_CALL tv_if_cert_CMSSignDataInfo_directCM(CryptoCoreContext* context, uint32_t, const CertBlob* data,
                                                   CertBlob* out, uint32_t flags,
                                                   const CertBlob* extraCertificates) {
    return ExportBarrier("tv_if_cert_CMSSignDataInfo_directCM", -1, [&] {
        if (!BlobsAreSizes("tv_if_cert_CMSSignDataInfo_directCM", {data, extraCertificates})) return -1;
        if (!context)
            return ReportFailure(kCompInterface, kErrMissingArgument, "CMSSIGN_DATA_FUNC, context null"), -1;
        return cert_CMSSignDataInfo(context, data, out, flags, extraCertificates) == 0 ? 0 : -1;
    });
}

} // extern "C"
