// Certificate checks, identity proof and directory downloads over the core.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/export_barrier.h"
#include "operations/passthrough/certapi.h"
#include "operations/passthrough/passthrough_rules.h"
#include "operations/passthrough/pem.h"
#include "operations/passthrough/refuse.h"
#include "outside/TarvoCM.h"

#include <cstring>
#include <memory>
#include <string>

namespace tarvo {

namespace {

constexpr uint32_t kValidateAsSigner = 2;
constexpr uint32_t kValidateDer = 4;
constexpr uint32_t kMaxR = sizeof(KeyRandomInfo{}.r);

// A core-filled blob released when it goes out of scope.
struct CoreBlob {
    CertBlob blob{};
    ~CoreBlob() { cert_MemFree(blob.data); }
};

} // namespace

int CERTAPI_VerifySignCert(const char* pem, uint32_t option) {
    if (!pem || !*pem) return Refuse("tv_if_VerifySignCert, cert null", 0);
    CoreBlob der;
    if (cert_Pem2Bin(pem, &der.blob) != 0) return 0;
    return cert_CheckCertificateValidation(&der.blob, option) == 0 ? 1 : 0;
}

int CERTAPI_DownloadCertificate(const char* dn, int id, CertBlob* out) {
    if (!dn || !*dn || !out) return Refuse("CERTAPI_DownloadCertificate, param is null", -1);
    *out = CertBlob{};
    return cert_GetCertificateFromDS(dn, id, out);
}

// A PEM text that comes with a length is read within it: the host need not
// end it with a zero. Hosts that give no length (0) end it themselves.
std::string PemWithin(const uint8_t* data, uint32_t length) {
    const char* text = reinterpret_cast<const char*>(data);
    if (!data) return {};
    return length ? std::string(text, strnlen(text, length)) : std::string(text);
}

int VerifyCertWithR(const CertBlob* r, const char* number, const CertBlob* certificate, int pem) {
    if (!r || !certificate) return Refuse("tv_if_cert_VerifyECertWithR, input is null", -1);
    if (r->length > kMaxR) {
        LogErrorReport(kCompInterface, kErrMissingArgument, "tv_if_cert_VerifyECertWithR, R size > 128 ");
        return -1;
    }
    if (r->length && !r->data) return Refuse("tv_if_cert_VerifyECertWithR, input is null", -1);
    KeyRandomInfo identity{};
    identity.kind = TV_R_PRESENT;
    identity.length = r->length;
    if (r->length) std::memcpy(identity.r, r->data, r->length);
    if (!pem) return cert_VerifyECertWithR(&identity, number, certificate);
    // A failed conversion is not looked at: the core judges the empty blob.
    CoreBlob der;
    if (certificate->data) cert_Pem2Bin(PemWithin(certificate->data, certificate->length).c_str(), &der.blob);
    return cert_VerifyECertWithR(&identity, number, &der.blob);
}

int DnExtract(const uint8_t* der, uint32_t length, char* out) {
    auto info = std::make_unique<CertificateInfo>();
    if (cert_ExtractSignCertificateInfo_Option(der, length, info.get(), TV_CERTINFO_TEXTS) != 1) return 0;
    if (out) {
        info->subjectDn[sizeof info->subjectDn - 1] = '\0';
        std::memcpy(out, info->subjectDn, std::strlen(info->subjectDn) + 1);
    }
    return 1;
}

int PublicKeyExtract(const uint8_t* der, uint32_t length, PublicKeyBytes* out) {
    auto info = std::make_unique<CertificateInfo>();
    const int result = cert_ExtractSignCertificateInfo_Option(der, length, info.get(), TV_CERTINFO_WITH_KEY);
    if (result != 1 || !out) return result;
    std::memset(out, 0, sizeof *out);
    info->publicKey[sizeof info->publicKey - 1] = '\0';
    out->length = HexToBytes(info->publicKey, out->bytes, sizeof out->bytes);
    return result;
}

} // namespace tarvo

using namespace tarvo;

extern "C" {

int TV_IF_CALL tv_if_VerifySignCert(const char* pem) {
    return ExportBarrier("tv_if_VerifySignCert", 0,
                         [&] { return CERTAPI_VerifySignCert(pem, kValidateAsSigner); });
}

int TV_IF_CALL tv_if_ValidateCert(const char* pem) {
    return ExportBarrier("tv_if_ValidateCert", 0,
                         [&] { return CERTAPI_VerifySignCert(pem, kValidateAsSigner); });
}

int TV_IF_CALL tv_if_VerifySignCertV2(const char* pem, uint32_t option) {
    return ExportBarrier("tv_if_VerifySignCertV2", 0, [&] { return CERTAPI_VerifySignCert(pem, option); });
}

int TV_IF_CALL tv_if_VerifySignCert_ebid(int pem, const uint8_t* certificate, uint32_t length) {
    return ExportBarrier("tv_if_VerifySignCert_ebid", 1, [&] {
        if (!IsPlausibleSpan("tv_if_VerifySignCert_ebid", certificate, length)) return 1;
        if (pem) {
            const std::string text = PemWithin(certificate, length);
            return CERTAPI_VerifySignCert(certificate ? text.c_str() : nullptr, kValidateAsSigner) ? 0 : 1;
        }
        if (!certificate || length == 0) return Refuse("tv_if_VerifySignCert, cert null", 1);
        CertBlob der{length, const_cast<uint8_t*>(certificate)};
        return cert_CheckCertificateValidation(&der, kValidateDer) == 0 ? 0 : 1;
    });
}

int TV_IF_CALL tv_if_cert_VerifyCertWithR(const CertBlob* r, const char* number, const CertBlob* certificate,
                                          int pem) {
    return ExportBarrier("tv_if_cert_VerifyCertWithR", -1, [&] {
        if (!BlobsAreSizes("tv_if_cert_VerifyCertWithR", {r, certificate})) return -1;
        return VerifyCertWithR(r, number, certificate, pem);
    });
}

int TV_IF_CALL tv_if_cert_DownloadCertificate(const char* dn, int id, CertBlob* out) {
    return ExportBarrier("tv_if_cert_DownloadCertificate", -1,
                         [&] { return CERTAPI_DownloadCertificate(dn, id, out); });
}

int TV_IF_CALL tv_if_DownloadSignCert(const char* dn, char** out) {
    return ExportBarrier("tv_if_DownloadSignCert", 0, [&] {
        if (!out) return Refuse("tv_if_DownloadSignCert, out param is null", 0);
        *out = nullptr;
        CertBlob certificate{};
        if (CERTAPI_DownloadCertificate(dn, 0, &certificate) != 0) return 0;
        const int made = CertToPem(certificate.data, certificate.length, out);
        cert_MemFree(certificate.data);
        return made;
    });
}

int TV_IF_CALL tv_if_DownloadCRLs(const char* caPem, char** userList, char** authorityList) {
    return ExportBarrier("tv_if_DownloadCRLs", 0, [&] {
        if (!userList || !authorityList) return Refuse("tv_if_DownloadCRLs, out param is null", 0);
        CoreBlob ca;
        if (caPem && *caPem && cert_Pem2Bin(caPem, &ca.blob) != 0) return 0;
        CoreBlob authority, user;
        if (cert_GetCertificateCRLs(ca.blob.data ? &ca.blob : nullptr, &authority.blob, &user.blob) != 0)
            return 0;
        *authorityList = nullptr;
        *userList = nullptr;
        CrlToPem(authority.blob.data, authority.blob.length, authorityList);
        CrlToPem(user.blob.data, user.blob.length, userList);
        return *authorityList && *userList ? 1 : 0;
    });
}

int TV_IF_CALL tv_if_DnExtract(const uint8_t* der, uint32_t length, char* out) {
    return ExportBarrier("tv_if_DnExtract", 0, [&] {
        if (!IsPlausibleSpan("tv_if_DnExtract", der, length)) return 0;
        return DnExtract(der, length, out);
    });
}

int TV_IF_CALL tv_if_PublicKeyExtract(const uint8_t* der, uint32_t length, PublicKeyBytes* out) {
    return ExportBarrier("tv_if_PublicKeyExtract", 0, [&] {
        if (!IsPlausibleSpan("tv_if_PublicKeyExtract", der, length)) return 0;
        return PublicKeyExtract(der, length, out);
    });
}

} // extern "C"
