// Signing, verification and ciphers over CMS.
#include <openssl/err.h>
#include <openssl/rand.h>

#include <cstring>

#include "standins/TarvoCM/internal.h"

namespace cm {

namespace {

constexpr unsigned kCmsFlags = CMS_BINARY;

const EVP_CIPHER* EnvelopeCipher() {
    return EVP_aes_256_cbc();
}

int ContextSet(CryptoCoreContext* context, const CertKeySetBlock*& set, const char* where) {
    if (!context) return Fail(TV_CORE_ERR_ARGUMENT, "%s: context null", where);
    if (context->magic != TV_CORE_CONTEXT_MAGIC)
        return Fail(TV_CORE_ERR_ARGUMENT, "%s: context not set up", where);
    if (!context->set) return Fail(TV_CORE_ERR_NO_SET, "%s: the context names no set", where);
    set = context->set;
    return 0;
}

int SetCertificate(const CertKeySetBlock* set, X509Ptr& cert) {
    if (set->certificateLength == 0 || set->certificateLength > sizeof(set->certificate))
        return Fail(TV_CORE_ERR_NO_SET, "set: no certificate");
    cert = ParseCertificate(set->certificate, set->certificateLength);
    return cert ? 0 : Fail(TV_CORE_ERR_BAD_DATA, "set: unreadable certificate");
}

// Certificate and key of the context's set; the key must be the
// certificate's.
int SigningPair(CryptoCoreContext* context, X509Ptr& cert, KeyPtr& key, KeyRandomInfo* r, const char* where) {
    InitCrypto();
    const CertKeySetBlock* set = nullptr;
    int rc = ContextSet(context, set, where);
    if (rc || (rc = SetCertificate(set, cert)) != 0 || (rc = SetKey(set, key, r)) != 0) return rc;
    if (X509_check_private_key(cert.get(), key.get()) != 1)
        return Fail(TV_CORE_ERR_BAD_DATA, "%s: key and certificate do not belong together", where);
    return 0;
}

int Encode(CMS_ContentInfo* cms, CertBlob* out) {
    unsigned char* der = nullptr;
    int n = i2d_CMS_ContentInfo(cms, &der);
    if (n <= 0) return Fail(TV_CORE_ERR_CRYPTO, "CMS: encoding failed");
    int rc = GiveBlob(out, der, static_cast<size_t>(n));
    OPENSSL_free(der);
    return rc;
}

CmsPtr Decode(const Bytes& der) {
    const unsigned char* p = der.data();
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
    ERR_clear_error();
    return cms;
}

Bytes BioBytes(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? Bytes(data, data + n) : Bytes();
}

int Sign(CryptoCoreContext* context, const Bytes& data, CertBlob* out, bool withR, unsigned flags,
         const CertBlob* extra, const char* where) {
    if (!out) return Fail(TV_CORE_ERR_ARGUMENT, "%s: output null", where);
    X509Ptr cert;
    KeyPtr key;
    KeyRandomInfo r{};
    int rc = SigningPair(context, cert, key, &r, where);
    if (rc) return rc;
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_PARTIAL | kCmsFlags | flags));
    CMS_SignerInfo* signer =
        cms ? CMS_add1_signer(cms.get(), cert.get(), key.get(), EVP_sha256(), kCmsFlags | CMS_NOSMIMECAP)
            : nullptr;
    if (!signer) return Fail(TV_CORE_ERR_CRYPTO, "%s: no signer", where);
    if (withR) {
        if (r.kind != TV_R_PRESENT && r.kind != TV_R_OLD_FORM)
            return Fail(TV_CORE_ERR_IDENTITY, "%s: the key holds no R", where);
        if (!CMS_unsigned_add1_attr_by_OBJ(signer, RandomAttributeObject(), V_ASN1_BIT_STRING, r.r,
                                           static_cast<int>(r.length)))
            return Fail(TV_CORE_ERR_CRYPTO, "%s: R not added", where);
    }
    OPENSSL_cleanse(&r, sizeof(r));
    for (const X509Ptr& c : ParseCertificateList(BlobBytes(extra))) CMS_add1_cert(cms.get(), c.get());
    BioPtr in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    if (CMS_final(cms.get(), in.get(), nullptr, kCmsFlags | flags) != 1)
        return Fail(TV_CORE_ERR_CRYPTO, "%s: signing failed", where);
    return Encode(cms.get(), out);
}

struct Verified {
    Bytes content;
    X509Ptr signer;
};

// Checks the signature, then (unless path validation is off) the signer's
// certificate.
int Verify(const Bytes& der, const Bytes* detached, Verified& out, const char* where) {
    InitCrypto();
    CmsPtr cms = Decode(der);
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        return Fail(TV_CORE_ERR_BAD_DATA, "%s: not a CMS SignedData", where);
    StorePtr store(X509_STORE_new());
    BioPtr content(BIO_new(BIO_s_mem()));
    BioPtr dcont(detached ? BIO_new_mem_buf(detached->data(), static_cast<int>(detached->size())) : nullptr);
    int ok = CMS_verify(cms.get(), nullptr, store.get(), dcont.get(), content.get(),
                        kCmsFlags | CMS_NO_SIGNER_CERT_VERIFY);
    ERR_clear_error();
    if (ok != 1) return Fail(TV_CORE_ERR_SIGNATURE, "%s: the signature does not verify", where);
    STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
    if (!signers || sk_X509_num(signers) < 1) {
        sk_X509_free(signers);
        return Fail(TV_CORE_ERR_SIGNATURE, "%s: no signer certificate", where);
    }
    out.signer.reset(X509_dup(sk_X509_value(signers, 0)));
    sk_X509_free(signers);
    out.content = BioBytes(content.get());
    if (PathValidationOn()) return ValidateCertificate(out.signer.get(), TV_VALIDATE_CHAIN);
    return 0;
}

void FillRecord(const Verified& v, SignerVerifyRecord* record) {
    if (!record) return;
    std::memset(record->signerResult, 0, sizeof(record->signerResult));
    std::strncpy(reinterpret_cast<char*>(record->signerResult),
                 DnText(X509_get_subject_name(v.signer.get())).c_str(), sizeof(record->signerResult) - 1);
    Bytes der = CertificateDer(v.signer.get());
    record->certificateLength = 0;
    if (der.size() <= sizeof(record->certificate)) {
        std::memcpy(record->certificate, der.data(), der.size());
        record->certificateLength = static_cast<uint32_t>(der.size());
    }
}

int RequireInOut(const CertBlob* in, const CertBlob* out, const char* where) {
    if (BlobEmpty(in) || !out) return Fail(TV_CORE_ERR_ARGUMENT, "%s: in/out null", where);
    return 0;
}

int Envelope(X509* recipient, const Bytes& data, CertBlob* out, const char* where) {
    CertStackPtr recipients(sk_X509_new_null());
    sk_X509_push(recipients.get(), X509_dup(recipient));
    BioPtr in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    CmsPtr cms(CMS_encrypt(recipients.get(), in.get(), EnvelopeCipher(), kCmsFlags));
    if (!cms) return Fail(TV_CORE_ERR_CRYPTO, "%s: enveloping failed", where);
    return Encode(cms.get(), out);
}

int OpenEnvelope(const Bytes& der, EVP_PKEY* key, X509* cert, const std::string* password, Bytes& out,
                 const char* where) {
    InitCrypto();
    CmsPtr cms = Decode(der);
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_enveloped)
        return Fail(TV_CORE_ERR_BAD_DATA, "%s: not a CMS EnvelopedData", where);
    if (password && CMS_decrypt_set1_password(
                        cms.get(), reinterpret_cast<unsigned char*>(const_cast<char*>(password->data())),
                        static_cast<ossl_ssize_t>(password->size())) != 1) {
        ERR_clear_error();
        return Fail(TV_CORE_ERR_WRONG_PASSWORD, "%s: wrong password", where);
    }
    BioPtr content(BIO_new(BIO_s_mem()));
    int ok = CMS_decrypt(cms.get(), key, cert, nullptr, content.get(), kCmsFlags | CMS_DEBUG_DECRYPT);
    ERR_clear_error();
    if (ok != 1)
        return password ? Fail(TV_CORE_ERR_WRONG_PASSWORD, "%s: wrong password", where)
                        : Fail(TV_CORE_ERR_CRYPTO, "%s: not for this key", where);
    out = BioBytes(content.get());
    return 0;
}

int ReadInput(const char* file, Bytes& data, const char* where) {
    if (!file || !*file) return Fail(TV_CORE_ERR_ARGUMENT, "%s: no file", where);
    if (!FileExists(file)) return Fail(TV_CORE_ERR_FILE_MISSING, "%s: no file %s", where, file);
    if (!ReadWholeFile(file, data)) return Fail(TV_CORE_ERR_FILE_READ, "%s: %s not read", where, file);
    return 0;
}

int WriteOutput(const char* file, const Bytes& data, const char* where) {
    if (!file || !*file) return Fail(TV_CORE_ERR_ARGUMENT, "%s: no output file", where);
    return WriteWholeFile(file, data) ? 0 : Fail(TV_CORE_ERR_FILE_WRITE, "%s: %s not written", where, file);
}

int BlobToFile(const CertBlob& blob, const char* file, const char* where) {
    Bytes data = BlobBytes(&blob);
    cert_MemFree(blob.data);
    return WriteOutput(file, data, where);
}

int SessionCipher(CryptoCoreContext* context, const CertBlob* in, CertBlob* out, bool encrypt,
                  const char* where) {
    if (!context || context->magic != TV_CORE_CONTEXT_MAGIC)
        return Fail(TV_CORE_ERR_ARGUMENT, "%s: context null", where);
    if (!in || (!in->data && in->length) || !out) return Fail(TV_CORE_ERR_ARGUMENT, "%s: in/out null", where);
    if (context->sessionKeyLength != 16) return Fail(TV_CORE_ERR_ARGUMENT, "%s: no session key", where);
    InitCrypto();
    Bytes result(in->length + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, m = 0;
    static const uint8_t empty = 0;
    bool ok = ctx &&
              EVP_CipherInit_ex(ctx, EVP_seed_cbc(), nullptr, context->sessionKey, context->sessionIv,
                                encrypt) == 1 &&
              EVP_CipherUpdate(ctx, result.data(), &n, in->length ? in->data : &empty,
                               static_cast<int>(in->length)) == 1 &&
              EVP_CipherFinal_ex(ctx, result.data() + n, &m) == 1;
    EVP_CIPHER_CTX_free(ctx);
    ERR_clear_error();
    if (!ok) return Fail(encrypt ? TV_CORE_ERR_CRYPTO : TV_CORE_ERR_BAD_DATA, "%s: cipher failed", where);
    result.resize(static_cast<size_t>(n + m));
    return GiveBlob(out, result);
}

} // namespace

} // namespace cm

using namespace cm;

extern "C" {

int __cdecl cert_SignData(CryptoCoreContext* context, const CertBlob* data, CertBlob* out, int withR) {
    if (!data || (!data->data && data->length)) return Fail(TV_CORE_ERR_ARGUMENT, "cert_SignData: data null");
    return Sign(context, BlobBytes(data), out, withR != 0, 0, nullptr, "cert_SignData");
}

int __cdecl cert_CMSSignDataInfo(CryptoCoreContext* context, const CertBlob* data, CertBlob* out,
                                 uint32_t flags, const CertBlob* extraCertificates) {
    if (!data || (!data->data && data->length))
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_CMSSignDataInfo: data null");
    if (flags & ~TV_CMS_DETACHED) return Fail(TV_CORE_ERR_ARGUMENT, "cert_CMSSignDataInfo: flags %#x", flags);
    return Sign(context, BlobBytes(data), out, false, (flags & TV_CMS_DETACHED) ? CMS_DETACHED : 0,
                extraCertificates, "cert_CMSSignDataInfo");
}

int __cdecl cert_SignData_notEncode(CryptoCoreContext* context, const CertBlob* data, CertBlob* signature,
                                    int flags) {
    if (!data || !signature || flags != 0)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_SignData_notEncode: bad argument");
    X509Ptr cert;
    KeyPtr key;
    int rc = SigningPair(context, cert, key, nullptr, "cert_SignData_notEncode");
    if (rc) return rc;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    size_t n = 0;
    Bytes sig;
    bool ok = md && EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
              EVP_DigestSign(md, nullptr, &n, data->data, data->length) == 1;
    if (ok) {
        sig.resize(n);
        ok = EVP_DigestSign(md, sig.data(), &n, data->data, data->length) == 1;
        sig.resize(n);
    }
    EVP_MD_CTX_free(md);
    if (!ok) return Fail(TV_CORE_ERR_CRYPTO, "cert_SignData_notEncode: signing failed");
    return GiveBlob(signature, sig);
}

int __cdecl cert_SignFile(CryptoCoreContext* context, const char* inFile, const char* outFile,
                          uint32_t flags) {
    Bytes data;
    int rc = ReadInput(inFile, data, "cert_SignFile");
    if (rc) return rc;
    if (flags & ~TV_CMS_DETACHED) return Fail(TV_CORE_ERR_ARGUMENT, "cert_SignFile: flags %#x", flags);
    CertBlob signedData{};
    rc = Sign(context, data, &signedData, false, (flags & TV_CMS_DETACHED) ? CMS_DETACHED : 0, nullptr,
              "cert_SignFile");
    return rc ? rc : BlobToFile(signedData, outFile, "cert_SignFile");
}

int __cdecl cert_VerifySignedData(CryptoCoreContext*, const CertBlob* in, CertBlob* content) {
    int rc = RequireInOut(in, content, "cert_VerifySignedData");
    Verified v;
    if (rc || (rc = Verify(BlobBytes(in), nullptr, v, "cert_VerifySignedData")) != 0) return rc;
    return GiveBlob(content, v.content);
}

int __cdecl cert_VerifySignedData_Ext(CryptoCoreContext*, const CertBlob* in, CertBlob* content,
                                      SignerVerifyRecord* record) {
    int rc = RequireInOut(in, content, "cert_VerifySignedData_Ext");
    Verified v;
    if (rc || (rc = Verify(BlobBytes(in), nullptr, v, "cert_VerifySignedData_Ext")) != 0) return rc;
    FillRecord(v, record);
    return GiveBlob(content, v.content);
}

int __cdecl cert_CMSVerifySignedDataInfo(CryptoCoreContext*, int mode, const CertBlob* in, CertBlob* content,
                                         uint32_t flags, SignerVerifyRecord* record) {
    if (BlobEmpty(in) || !content || (mode != 1 && mode != 2) || flags != 0)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_CMSVerifySignedDataInfo: bad argument");
    Verified v;
    Bytes detached = BlobBytes(content);
    int rc = Verify(BlobBytes(in), mode == 2 ? &detached : nullptr, v, "cert_CMSVerifySignedDataInfo");
    if (rc) return rc;
    FillRecord(v, record);
    return mode == 2 ? 0 : GiveBlob(content, v.content);
}

int __cdecl cert_VerifySignedDataAndGetPubKey(CryptoCoreContext*, const CertBlob* in, CertBlob* content,
                                              CertBlob* publicKey) {
    int rc = RequireInOut(in, content, "cert_VerifySignedDataAndGetPubKey");
    if (rc) return rc;
    if (!publicKey) return Fail(TV_CORE_ERR_ARGUMENT, "cert_VerifySignedDataAndGetPubKey: key out null");
    Verified v;
    if ((rc = Verify(BlobBytes(in), nullptr, v, "cert_VerifySignedDataAndGetPubKey")) != 0) return rc;
    unsigned char* der = nullptr;
    int n = i2d_PUBKEY(X509_get0_pubkey(v.signer.get()), &der);
    if (n <= 0) return Fail(TV_CORE_ERR_CRYPTO, "cert_VerifySignedDataAndGetPubKey: key not encoded");
    rc = GiveBlob(publicKey, der, static_cast<size_t>(n));
    OPENSSL_free(der);
    return rc ? rc : GiveBlob(content, v.content);
}

int __cdecl cert_VerifySignedDataUsingPubKey(CryptoCoreContext*, const CertBlob* in, CertBlob* content,
                                             const CertBlob* publicKey) {
    int rc = RequireInOut(in, content, "cert_VerifySignedDataUsingPubKey");
    if (rc) return rc;
    if (BlobEmpty(publicKey)) return Fail(TV_CORE_ERR_ARGUMENT, "cert_VerifySignedDataUsingPubKey: no key");
    const unsigned char* p = publicKey->data;
    KeyPtr key(d2i_PUBKEY(nullptr, &p, static_cast<long>(publicKey->length)));
    if (!key) return Fail(TV_CORE_ERR_BAD_DATA, "cert_VerifySignedDataUsingPubKey: unreadable key");
    Verified v;
    // The caller's key decides who signed; the certificates inside do not.
    bool validation = PathValidationOn();
    cert_PathValidationOnOff(0);
    rc = Verify(BlobBytes(in), nullptr, v, "cert_VerifySignedDataUsingPubKey");
    cert_PathValidationOnOff(validation ? 1 : 0);
    if (rc) return rc;
    if (EVP_PKEY_eq(X509_get0_pubkey(v.signer.get()), key.get()) != 1)
        return Fail(TV_CORE_ERR_SIGNATURE, "cert_VerifySignedDataUsingPubKey: signed with another key");
    return GiveBlob(content, v.content);
}

int __cdecl cert_VerifyData_notDecode(CryptoCoreContext* context, const CertBlob* data,
                                      const CertBlob* signature, const CertBlob* certificate) {
    if (!data || BlobEmpty(signature))
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_VerifyData_notDecode: in/out null");
    InitCrypto();
    X509Ptr cert;
    if (!BlobEmpty(certificate)) {
        cert = ParseCertificate(certificate->data, certificate->length);
        if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_VerifyData_notDecode: unreadable certificate");
    } else {
        const CertKeySetBlock* set = nullptr;
        int rc = ContextSet(context, set, "cert_VerifyData_notDecode");
        if (rc || (rc = SetCertificate(set, cert)) != 0) return rc;
    }
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    bool ok = md &&
              EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, X509_get0_pubkey(cert.get())) == 1 &&
              EVP_DigestVerify(md, signature->data, signature->length, data->data, data->length) == 1;
    EVP_MD_CTX_free(md);
    ERR_clear_error();
    if (!ok) return Fail(TV_CORE_ERR_SIGNATURE, "cert_VerifyData_notDecode: the signature does not verify");
    return PathValidationOn() ? ValidateCertificate(cert.get(), TV_VALIDATE_CHAIN) : 0;
}

int __cdecl cert_VerifySignedFile(CryptoCoreContext*, const char* signedFile, uint32_t flags,
                                  CertBlob* content) {
    if (flags != 0) return Fail(TV_CORE_ERR_ARGUMENT, "cert_VerifySignedFile: flags %#x", flags);
    Bytes data;
    int rc = ReadInput(signedFile, data, "cert_VerifySignedFile");
    Verified v;
    if (rc || (rc = Verify(data, nullptr, v, "cert_VerifySignedFile")) != 0) return rc;
    return content ? GiveBlob(content, v.content) : 0;
}

int __cdecl cert_VerifySignedFileWithSignature(CryptoCoreContext*, const CertBlob* signature,
                                               const char* file, uint32_t flags) {
    if (BlobEmpty(signature) || flags != 0)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_VerifySignedFileWithSignature: bad argument");
    Bytes data;
    int rc = ReadInput(file, data, "cert_VerifySignedFileWithSignature");
    Verified v;
    return rc ? rc : Verify(BlobBytes(signature), &data, v, "cert_VerifySignedFileWithSignature");
}

int __cdecl cert_EncryptDataByCert(const CertBlob* certificate, const CertBlob* in, CertBlob* out) {
    if (BlobEmpty(certificate) || !in || !out)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_EncryptDataByCert: null argument");
    InitCrypto();
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_EncryptDataByCert: unreadable certificate");
    return Envelope(cert.get(), BlobBytes(in), out, "cert_EncryptDataByCert");
}

int __cdecl cert_EncryptData(CryptoCoreContext* context, const CertBlob* in, CertBlob* out) {
    if (!in || !out) return Fail(TV_CORE_ERR_ARGUMENT, "cert_EncryptData: in/out null");
    InitCrypto();
    const CertKeySetBlock* set = nullptr;
    X509Ptr cert;
    int rc = ContextSet(context, set, "cert_EncryptData");
    if (rc || (rc = SetCertificate(set, cert)) != 0) return rc;
    return Envelope(cert.get(), BlobBytes(in), out, "cert_EncryptData");
}

int __cdecl cert_DecryptData(CryptoCoreContext* context, const CertBlob* in, CertBlob* out) {
    int rc = RequireInOut(in, out, "cert_DecryptData");
    X509Ptr cert;
    KeyPtr key;
    if (rc || (rc = SigningPair(context, cert, key, nullptr, "cert_DecryptData")) != 0) return rc;
    Bytes plain;
    if ((rc = OpenEnvelope(BlobBytes(in), key.get(), cert.get(), nullptr, plain, "cert_DecryptData")) != 0)
        return rc;
    rc = GiveBlob(out, plain);
    OPENSSL_cleanse(plain.data(), plain.size());
    return rc;
}

int __cdecl cert_DecryptDataByKey(const CertBlob* key, const char* password, const CertBlob* in,
                                  CertBlob* out) {
    if (BlobEmpty(key) || BlobEmpty(in) || !out)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_DecryptDataByKey: null argument");
    Secret text;
    if (!PasswordText(password, text))
        return Fail(TV_CORE_ERR_WRONG_PASSWORD, "cert_DecryptDataByKey: password value");
    KeyPtr pkey;
    int rc = DecryptKey(BlobBytes(key), text.str(), pkey, nullptr);
    Bytes plain;
    if (rc ||
        (rc = OpenEnvelope(BlobBytes(in), pkey.get(), nullptr, nullptr, plain, "cert_DecryptDataByKey")) != 0)
        return rc;
    rc = GiveBlob(out, plain);
    OPENSSL_cleanse(plain.data(), plain.size());
    return rc;
}

int __cdecl cert_GetSessionKey(CryptoCoreContext* context) {
    if (!context || context->magic != TV_CORE_CONTEXT_MAGIC)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_GetSessionKey: context null");
    if (RAND_bytes(context->sessionKey, 16) != 1 ||
        RAND_bytes(context->sessionIv, sizeof(context->sessionIv)) != 1)
        return Fail(TV_CORE_ERR_CRYPTO, "cert_GetSessionKey: random");
    context->sessionKeyLength = 16;
    return 0;
}

int __cdecl cert_Encrypt(CryptoCoreContext* context, const CertBlob* in, CertBlob* out) {
    return SessionCipher(context, in, out, true, "cert_Encrypt");
}

int __cdecl cert_Decrypt(CryptoCoreContext* context, const CertBlob* in, CertBlob* out) {
    return SessionCipher(context, in, out, false, "cert_Decrypt");
}

int __cdecl cert_EncryptFile(CryptoCoreContext* context, const char* password, const char* inFile,
                             const char* outFile) {
    Bytes data;
    int rc = ReadInput(inFile, data, "cert_EncryptFile");
    if (rc) return rc;
    InitCrypto();
    CertBlob sealed{};
    Secret text;
    if (password && !PasswordText(password, text))
        return Fail(TV_CORE_ERR_WRONG_PASSWORD, "cert_EncryptFile: password value");
    if (!text.str().empty()) {
        BioPtr in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
        CmsPtr cms(CMS_encrypt(nullptr, nullptr, EnvelopeCipher(), CMS_PARTIAL | kCmsFlags));
        CMS_RecipientInfo* ri =
            cms ? CMS_add0_recipient_password(
                      cms.get(), -1, NID_undef, NID_undef,
                      reinterpret_cast<unsigned char*>(OPENSSL_strdup(text.str().c_str())),
                      static_cast<ossl_ssize_t>(text.str().size()), nullptr)
                : nullptr;
        if (!ri || CMS_final(cms.get(), in.get(), nullptr, kCmsFlags) != 1)
            return Fail(TV_CORE_ERR_CRYPTO, "cert_EncryptFile: encryption failed");
        if ((rc = Encode(cms.get(), &sealed)) != 0) return rc;
    } else {
        const CertKeySetBlock* set = nullptr;
        X509Ptr cert;
        if ((rc = ContextSet(context, set, "cert_EncryptFile")) != 0 || (rc = SetCertificate(set, cert)) != 0)
            return rc;
        if ((rc = Envelope(cert.get(), data, &sealed, "cert_EncryptFile")) != 0) return rc;
    }
    return BlobToFile(sealed, outFile, "cert_EncryptFile");
}

int __cdecl cert_DecryptFile(CryptoCoreContext* context, const char* password, const char* inFile,
                             const char* outFile) {
    Bytes data;
    int rc = ReadInput(inFile, data, "cert_DecryptFile");
    if (rc) return rc;
    Secret text;
    if (password && !PasswordText(password, text))
        return Fail(TV_CORE_ERR_WRONG_PASSWORD, "cert_DecryptFile: password value");
    Bytes plain;
    if (!text.str().empty()) {
        rc = OpenEnvelope(data, nullptr, nullptr, &text.str(), plain, "cert_DecryptFile");
    } else {
        X509Ptr cert;
        KeyPtr key;
        if ((rc = SigningPair(context, cert, key, nullptr, "cert_DecryptFile")) == 0)
            rc = OpenEnvelope(data, key.get(), cert.get(), nullptr, plain, "cert_DecryptFile");
    }
    if (rc == 0) rc = WriteOutput(outFile, plain, "cert_DecryptFile");
    OPENSSL_cleanse(plain.data(), plain.size());
    return rc;
}

int __cdecl cert_GetCertFromSign(const uint8_t* signedData, uint32_t length, CertBlob* certificate) {
    if (!signedData || !length || !certificate)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_GetCertFromSign: null argument");
    CmsPtr cms = Decode(Bytes(signedData, signedData + length));
    if (!cms) return Fail(TV_CORE_ERR_BAD_DATA, "cert_GetCertFromSign: not CMS");
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms.get());
    CMS_SignerInfo* info =
        infos && sk_CMS_SignerInfo_num(infos) > 0 ? sk_CMS_SignerInfo_value(infos, 0) : nullptr;
    CertStackPtr certs(CMS_get1_certs(cms.get()));
    if (!info || !certs) return Fail(TV_CORE_ERR_NOT_FOUND, "cert_GetCertFromSign: no signer");
    for (int i = 0; i < sk_X509_num(certs.get()); ++i) {
        X509* c = sk_X509_value(certs.get(), i);
        if (CMS_SignerInfo_cert_cmp(info, c) == 0) return GiveBlob(certificate, CertificateDer(c));
    }
    return Fail(TV_CORE_ERR_NOT_FOUND, "cert_GetCertFromSign: signer certificate not inside");
}

} // extern "C"
