// Crypto-core functions under the library's names: the plain ones hand the
// host's arguments on unchanged; the checked ones first refuse a missing
// argument with code 3 and their own text.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "foundation/records.h"
#include "foundation/export_barrier.h"
#include "operations/passthrough/refuse.h"
#include "outside/TarvoCM.h"

using namespace tarvo;

namespace {

constexpr int kFailure = -1;

// 0 when the core gave 0, else -1: the result form of the session ciphers.
int ZeroOrFailure(int core) {
    return core == 0 ? 0 : kFailure;
}

bool EmptyText(const char* text) {
    return text && !*text;
}

} // namespace

extern "C" {

void TV_IF_CALL tv_if_cert_MemFree(void* p) {
    ExportBarrierVoid("tv_if_cert_MemFree", [&] { cert_MemFree(p); });
}

int TV_IF_CALL tv_if_cert_PathValidationOnOff(int on) {
    return ExportBarrier("tv_if_cert_PathValidationOnOff", kFailure,
                         [&] { return cert_PathValidationOnOff(on); });
}

int TV_IF_CALL tv_if_cert_EncodeUTF8(const char* text, CertBlob* out) {
    return ExportBarrier("tv_if_cert_EncodeUTF8", kFailure, [&] { return cert_encode_utf8(text, out); });
}

int TV_IF_CALL tv_if_cert_DecodeUTF8(const char* utf8, CertBlob* out) {
    return ExportBarrier("tv_if_cert_DecodeUTF8", kFailure, [&] { return cert_decode_utf8(utf8, out); });
}

int TV_IF_CALL tv_if_CertExtract(const uint8_t* der, uint32_t length, CertificateInfo* info) {
    return ExportBarrier("tv_if_CertExtract", 0, [&] {
        if (!IsPlausibleSpan("tv_if_CertExtract", der, length)) return 0;
        return cert_ExtractSignCertificateInfo(der, length, info);
    });
}

int TV_IF_CALL tv_if_cert_EncryptDataByCert(const CertBlob* certificate, const CertBlob* in, CertBlob* out) {
    return ExportBarrier("tv_if_cert_EncryptDataByCert", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_EncryptDataByCert", {certificate, in})) return kFailure;
        return cert_EncryptDataByCert(certificate, in, out);
    });
}

int TV_IF_CALL tv_if_cert_DecryptDataByKey(const CertBlob* key, const char* password, const CertBlob* in,
                                           CertBlob* out) {
    return ExportBarrier("tv_if_cert_DecryptDataByKey", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_DecryptDataByKey", {key, in})) return kFailure;
        return cert_DecryptDataByKey(key, password, in, out);
    });
}

int TV_IF_CALL tv_if_cert_Get_VID_Information(const CertBlob* certificate, int* present) {
    return ExportBarrier("tv_if_cert_Get_VID_Information", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_Get_VID_Information", {certificate})) return kFailure;
        return cert_Get_VID_Information(certificate, present);
    });
}

int TV_IF_CALL tv_if_cert_Get_R_Information(const CertBlob* certificate, const CertBlob* key,
                                            const char* password, KeyRandomInfo* r, IdentityInfo* info) {
    return ExportBarrier("tv_if_cert_Get_R_Information", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_Get_R_Information", {certificate, key})) return kFailure;
        return cert_Get_R_Information(certificate, key, password, r, info);
    });
}

int TV_IF_CALL tv_if_cert_Hash(int algorithm, const CertBlob* data, CertBlob* out) {
    return ExportBarrier("tv_if_cert_Hash", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_Hash", {data})) return kFailure;
        return cert_Hash(algorithm, data, out);
    });
}

int TV_IF_CALL tv_if_SetWrongPasswordLimit(int limit) {
    return ExportBarrier("tv_if_SetWrongPasswordLimit", kFailure,
                         [&] { return cert_SetPasswdCheckCount(limit); });
}

int TV_IF_CALL tv_if_cert_IdentifyCertificate(const CertBlob* certificate, const CertBlob* key,
                                              const char* password, const char* number) {
    return ExportBarrier("tv_if_cert_IdentifyCertificate", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_IdentifyCertificate", {certificate, key})) return kFailure;
        return cert_IdentifyCertificate(certificate, key, password, number);
    });
}

int TV_IF_CALL tv_if_cert_IdentifyCertificate1Hash(const CertBlob* certificate, const CertBlob* hash) {
    return ExportBarrier("tv_if_cert_IdentifyCertificate1Hash", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_IdentifyCertificate1Hash", {certificate, hash})) return kFailure;
        return cert_VerifyECertWith1Hash(certificate, hash);
    });
}

int TV_IF_CALL tv_if_cert_download_crl(const CertBlob* certificate, CertBlob* crl) {
    return ExportBarrier("tv_if_cert_download_crl", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_download_crl", {certificate})) return kFailure;
        return cert_download_crl(certificate, crl);
    });
}

int TV_IF_CALL tv_if_cert_CMSVerifySignedDataInfo(CryptoCoreContext* context, int mode, const CertBlob* in,
                                                  CertBlob* content, uint32_t flags, void* record) {
    return ExportBarrier("tv_if_cert_CMSVerifySignedDataInfo", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_CMSVerifySignedDataInfo", {in})) return kFailure;
        return cert_CMSVerifySignedDataInfo(context, mode, in, content, flags,
                                            static_cast<SignerVerifyRecord*>(record));
    });
}

uint32_t TV_IF_CALL tv_if_cert_GetCaNameFromDn(const char* dn, char* name) {
    return ExportBarrier("tv_if_cert_GetCaNameFromDn", TV_CA_UNKNOWN,
                         [&] { return cert_GetCaNameFromDn(dn, name); });
}

int TV_IF_CALL tv_if_CMP_SetCmpConfig(const char* address, int port) {
    return ExportBarrier("tv_if_CMP_SetCmpConfig", kFailure, [&] { return CMP_SetCmpConfig(address, port); });
}

int TV_IF_CALL tv_if_GetEncryptedPassword(const char* plain, PasswordValue* out) {
    return ExportBarrier("tv_if_GetEncryptedPassword", kFailure,
                         [&] { return cert_GetEncryptedPassword(plain, out); });
}

int TV_IF_CALL tv_if_cert_VerifySignedData(CryptoCoreContext* context, const CertBlob* in, CertBlob* out) {
    return ExportBarrier("tv_if_cert_VerifySignedData", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_VerifySignedData", {in})) return kFailure;
        if (!in || !out) return Refuse("tv_if_cert_VerifySignedData, context null", kFailure);
        return cert_VerifySignedData(context, in, out);
    });
}

int TV_IF_CALL tv_if_cert_VerifySignedFile(CryptoCoreContext* context, const char* signedFile, uint32_t flags,
                                           CertBlob* content) {
    return ExportBarrier("tv_if_cert_VerifySignedFile", kFailure, [&] {
        if (!signedFile || !content)
            return Refuse("tv_if_cert_VerifySignedFile, signed file info null", kFailure);
        if (!*signedFile) return Refuse("tv_if_cert_VerifySignedFile, signed file null", kFailure);
        return cert_VerifySignedFile(context, signedFile, flags, content);
    });
}

int TV_IF_CALL tv_if_cert_EncryptData(CryptoCoreContext* context, const CertBlob* in, CertBlob* out) {
    return ExportBarrier("tv_if_cert_EncryptData", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_EncryptData", {in})) return kFailure;
        if (!context) return Refuse("tv_if_cert_EncryptData, context null", kFailure);
        return cert_EncryptData(context, in, out);
    });
}

int TV_IF_CALL tv_if_cert_GetSessionKey(CryptoCoreContext* context) {
    return ExportBarrier("tv_if_cert_GetSessionKey", kFailure, [&] {
        if (!context) return Refuse("tv_if_cert_GetSessionKey, context null", kFailure);
        return ZeroOrFailure(cert_GetSessionKey(context));
    });
}

int TV_IF_CALL tv_if_cert_Encrypt(CryptoCoreContext* context, const CertBlob* in, CertBlob* out) {
    return ExportBarrier("tv_if_cert_Encrypt", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_Encrypt", {in})) return kFailure;
        if (!context) return Refuse("tv_if_cert_Encrypt, context null", kFailure);
        return ZeroOrFailure(cert_Encrypt(context, in, out));
    });
}

int TV_IF_CALL tv_if_cert_Decrypt(CryptoCoreContext* context, const CertBlob* in, CertBlob* out) {
    return ExportBarrier("tv_if_cert_Decrypt", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_Decrypt", {in})) return kFailure;
        if (!context) return Refuse("tv_if_cert_Decrypt, context null", kFailure);
        return ZeroOrFailure(cert_Decrypt(context, in, out));
    });
}

// The file ciphers check in the order context, password, file texts; a null
// password or file text passes and reaches the core as null.
int TV_IF_CALL tv_if_cert_EncryptFile(CryptoCoreContext* context, const char* password, const char* inFile,
                                      const char* outFile) {
    return ExportBarrier("tv_if_cert_EncryptFile", kFailure, [&] {
        if (!context) return Refuse("tv_if_cipher_EncryptFile, context null", kFailure);
        if (EmptyText(password)) return Refuse("tv_if_cipher_EncryptFile, password null", kFailure);
        if (EmptyText(inFile) || EmptyText(outFile))
            return Refuse("tv_if_cipher_EncryptFile, file info null", kFailure);
        return cert_EncryptFile(context, password, inFile, outFile);
    });
}

int TV_IF_CALL tv_if_cert_DecryptFile(CryptoCoreContext* context, const char* password, const char* inFile,
                                      const char* outFile) {
    return ExportBarrier("tv_if_cert_DecryptFile", kFailure, [&] {
        if (!context) return Refuse("tv_if_cipher_DecryptFile, context null", kFailure);
        if (EmptyText(password)) return Refuse("tv_if_cipher_DecryptFile, password null", kFailure);
        if (EmptyText(inFile) || EmptyText(outFile))
            return Refuse("tv_if_cipher_DecryptFile, file info null", kFailure);
        return cert_DecryptFile(context, password, inFile, outFile);
    });
}

int TV_IF_CALL tv_if_cert_VerifySignedDataAndGetPubKey(CryptoCoreContext* context, const CertBlob* in,
                                                       CertBlob* out, CertBlob* publicKey) {
    return ExportBarrier("tv_if_cert_VerifySignedDataAndGetPubKey", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_VerifySignedDataAndGetPubKey", {in})) return kFailure;
        if (!in || !out) return Refuse("tv_if_cert_VerifySign(GetPub), in/out is null", kFailure);
        return cert_VerifySignedDataAndGetPubKey(context, in, out, publicKey);
    });
}

int TV_IF_CALL tv_if_cert_VerifySignedDataUsingPubKey(CryptoCoreContext* context, const CertBlob* in,
                                                      CertBlob* out, const CertBlob* publicKey) {
    return ExportBarrier("tv_if_cert_VerifySignedDataUsingPubKey", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_VerifySignedDataUsingPubKey", {in, publicKey})) return kFailure;
        if (!in || !out) return Refuse("tv_if_cert_VerifySign(usePub), in/out null", kFailure);
        return cert_VerifySignedDataUsingPubKey(context, in, out, publicKey);
    });
}

int TV_IF_CALL tv_if_cert_GetCaCertififcates(const CertBlob* certificate, CertBlob* caCertificate,
                                             CertBlob* rootCertificate) {
    return ExportBarrier("tv_if_cert_GetCaCertififcates", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_GetCaCertififcates", {certificate})) return kFailure;
        if (!certificate || !caCertificate || !rootCertificate)
            return Refuse("tv_if_cert_GetCaCertes, in/out null", kFailure);
        return cert_GetCaCertififcates(certificate, caCertificate, rootCertificate);
    });
}

int TV_IF_CALL tv_if_cert_VerifySignedFileWithSignature(CryptoCoreContext* context, const CertBlob* signature,
                                                        const char* file, uint32_t flags) {
    return ExportBarrier("tv_if_cert_VerifySignedFileWithSignature", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_VerifySignedFileWithSignature", {signature})) return kFailure;
        if (!signature) return Refuse("tv_if_cert_VerifyFileWithSig, signinfo null", kFailure);
        return cert_VerifySignedFileWithSignature(context, signature, file, flags);
    });
}

int TV_IF_CALL tv_if_cert_VerifySignedData_ExtV2(CryptoCoreContext* context, const CertBlob* in,
                                                 CertBlob* out, void* record) {
    return ExportBarrier("tv_if_cert_VerifySignedData_ExtV2", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_VerifySignedData_ExtV2", {in})) return kFailure;
        if (!in || !out) return Refuse("tv_if_cert_VerifySign(E), in/out null", kFailure);
        return cert_VerifySignedData_Ext(context, in, out, static_cast<SignerVerifyRecord*>(record));
    });
}

int TV_IF_CALL tv_if_cert_VerifySignedData_notDecode(CryptoCoreContext* context, const CertBlob* data,
                                                     const CertBlob* signature, const CertBlob* certificate) {
    return ExportBarrier("tv_if_cert_VerifySignedData_notDecode", kFailure, [&] {
        if (!BlobsAreSizes("tv_if_cert_VerifySignedData_notDecode", {data, signature, certificate}))
            return kFailure;
        if (!data || !signature) return Refuse("tv_if_cert_VerifySignedData(nd), context is null", kFailure);
        return cert_VerifyData_notDecode(context, data, signature, certificate);
    });
}

} // extern "C"
