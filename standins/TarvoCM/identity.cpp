// Identity values: a certificate binds its holder's registration number
// through VID = H(H(number || R)) in an otherName of its alternative names;
// R stays with the private key, so only the key holder can prove the number.
#include <openssl/err.h>

#include <cstring>

#include "standins/TarvoCM/internal.h"

namespace cm {

namespace {

const char* const kIdentityOid = "1.2.410.200004.10.1.1";

void Tlv(Bytes& out, uint8_t tag, const Bytes& content) {
    out.push_back(tag);
    size_t n = content.size();
    if (n < 0x80)
        out.push_back(static_cast<uint8_t>(n));
    else if (n < 0x100)
        out.insert(out.end(), {0x81, static_cast<uint8_t>(n)});
    else
        out.insert(out.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    out.insert(out.end(), content.begin(), content.end());
}

// Reads one TLV at p; false when it does not fit.
bool ReadTlv(const uint8_t*& p, const uint8_t* end, uint8_t& tag, const uint8_t*& content, size_t& length) {
    if (end - p < 2) return false;
    tag = *p++;
    size_t n = *p++;
    if (n & 0x80) {
        size_t bytes = n & 0x7F;
        if (bytes == 0 || bytes > 2 || static_cast<size_t>(end - p) < bytes) return false;
        n = 0;
        while (bytes--) n = (n << 8) | *p++;
    }
    if (static_cast<size_t>(end - p) < n) return false;
    content = p;
    length = n;
    p += n;
    return true;
}

const EVP_MD* Digest(uint32_t algorithm) {
    return algorithm == TV_HASH_SHA1                                        ? EVP_sha1()
           : algorithm == TV_HASH_SHA256 || algorithm == TV_HASH_SHA256_ALT ? EVP_sha256()
                                                                            : nullptr;
}

Bytes Hash(const EVP_MD* md, const Bytes& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), digest, &n, md, nullptr);
    return Bytes(digest, digest + n);
}

Bytes OneTimeHash(const EVP_MD* md, const KeyRandomInfo* r, const char* number) {
    // One block for both parts: a growing vector would leave the number in
    // the block it gave back.
    const std::size_t length = std::strlen(number);
    Bytes input(length + r->length);
    std::memcpy(input.data(), number, length);
    std::memcpy(input.data() + length, r->r, r->length);
    Bytes h = Hash(md, input);
    OPENSSL_cleanse(input.data(), input.size());
    return h;
}

// The identity value of a certificate and its hash algorithm.
bool ReadIdentity(X509* cert, uint32_t& algorithm, Bytes& vid) {
    auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (!names) return false;
    bool found = false;
    ASN1_OBJECT* oid = OBJ_txt2obj(kIdentityOid, 1);
    for (int i = 0; i < sk_GENERAL_NAME_num(names) && !found; ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        if (name->type != GEN_OTHERNAME || OBJ_cmp(name->d.otherName->type_id, oid) != 0) continue;
        const ASN1_TYPE* value = name->d.otherName->value;
        if (!value || value->type != V_ASN1_SEQUENCE) continue;
        const uint8_t* p = ASN1_STRING_get0_data(value->value.sequence);
        const uint8_t* end = p + ASN1_STRING_length(value->value.sequence);
        uint8_t tag;
        const uint8_t* c;
        size_t n;
        // SEQUENCE { realName UTF8String, SEQUENCE { AlgorithmIdentifier, OCTET STRING } }
        if (!ReadTlv(p, end, tag, c, n) || tag != 0x30) continue;
        const uint8_t* q = c;
        const uint8_t* qend = c + n;
        if (!ReadTlv(q, qend, tag, c, n) || tag != 0x0C) continue;
        if (!ReadTlv(q, qend, tag, c, n) || tag != 0x30) continue;
        const uint8_t* v = c;
        const uint8_t* vend = c + n;
        const uint8_t* alg;
        size_t algLength;
        if (!ReadTlv(v, vend, tag, alg, algLength) || tag != 0x30) continue;
        if (!ReadTlv(v, vend, tag, c, n) || tag != 0x04) continue;
        const uint8_t* a = alg;
        const uint8_t* oidContent;
        size_t oidLength;
        if (!ReadTlv(a, alg + algLength, tag, oidContent, oidLength) || tag != 0x06) continue;
        Bytes oidDer;
        Tlv(oidDer, 0x06, Bytes(oidContent, oidContent + oidLength));
        const unsigned char* od = oidDer.data();
        ASN1_OBJECT* hashOid = d2i_ASN1_OBJECT(nullptr, &od, static_cast<long>(oidDer.size()));
        int nid = OBJ_obj2nid(hashOid);
        ASN1_OBJECT_free(hashOid);
        algorithm = nid == NID_sha1 ? TV_HASH_SHA1 : nid == NID_sha256 ? TV_HASH_SHA256 : 0;
        vid.assign(c, c + n);
        found = algorithm != 0;
    }
    ASN1_OBJECT_free(oid);
    GENERAL_NAMES_free(names);
    return found;
}

int CompareIdentity(X509* cert, const Bytes& oneTimeHash, uint32_t algorithm) {
    uint32_t certAlgorithm = 0;
    Bytes vid;
    if (!ReadIdentity(cert, certAlgorithm, vid))
        return Fail(TV_CORE_ERR_IDENTITY, "identity: certificate has none");
    if (algorithm && algorithm != certAlgorithm)
        return Fail(TV_CORE_ERR_IDENTITY, "identity: other hash algorithm");
    Bytes expected = Hash(Digest(certAlgorithm), oneTimeHash);
    if (expected != vid)
        return Fail(TV_CORE_ERR_IDENTITY, "identity: the number does not belong to the certificate");
    return 0;
}

bool ValidR(const KeyRandomInfo* r) {
    return r && (r->kind == TV_R_PRESENT || r->kind == TV_R_OLD_FORM) && r->length > 0 &&
           r->length <= sizeof(r->r);
}

int VerifyWithR(const KeyRandomInfo* r, const char* number, X509* cert) {
    uint32_t algorithm = 0;
    Bytes vid;
    if (!ReadIdentity(cert, algorithm, vid))
        return Fail(TV_CORE_ERR_IDENTITY, "identity: certificate has none");
    return CompareIdentity(cert, OneTimeHash(Digest(algorithm), r, number), algorithm);
}

} // namespace

bool AddIdentity(X509* cert, const std::string& realName, const std::string& number, const KeyRandomInfo& r) {
    Bytes vid = Hash(EVP_sha256(), OneTimeHash(EVP_sha256(), &r, number.c_str()));
    Bytes algorithm, oid;
    unsigned char* oidDer = nullptr;
    int n = i2d_ASN1_OBJECT(OBJ_nid2obj(NID_sha256), &oidDer);
    if (n <= 0) return false;
    algorithm.assign(oidDer, oidDer + n);
    OPENSSL_free(oidDer);
    Bytes algId, vidSeq, inner, body, name;
    Tlv(algId, 0x30, algorithm);
    inner = algId;
    Tlv(inner, 0x04, vid);
    Tlv(vidSeq, 0x30, inner);
    std::string utf8 = Cp949ToUtf8(realName);
    Tlv(body, 0x0C, Bytes(utf8.begin(), utf8.end()));
    body.insert(body.end(), vidSeq.begin(), vidSeq.end());
    Bytes der;
    Tlv(der, 0x30, body);

    ASN1_STRING* sequence = ASN1_STRING_new();
    ASN1_STRING_set(sequence, der.data(), static_cast<int>(der.size()));
    ASN1_TYPE* value = ASN1_TYPE_new();
    ASN1_TYPE_set(value, V_ASN1_SEQUENCE, sequence);
    GENERAL_NAME* general = GENERAL_NAME_new();
    if (!GENERAL_NAME_set0_othername(general, OBJ_txt2obj(kIdentityOid, 1), value)) {
        GENERAL_NAME_free(general);
        return false;
    }
    GENERAL_NAMES* names = sk_GENERAL_NAME_new_null();
    sk_GENERAL_NAME_push(names, general);
    bool ok = X509_add1_ext_i2d(cert, NID_subject_alt_name, names, 0, 0) == 1;
    GENERAL_NAMES_free(names);
    return ok;
}

} // namespace cm

using namespace cm;

extern "C" {

int __cdecl cert_Get_VID_Information(const CertBlob* certificate, int* present) {
    if (BlobEmpty(certificate) || !present)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_Get_VID_Information: null argument");
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_Get_VID_Information: unreadable certificate");
    uint32_t algorithm = 0;
    Bytes vid;
    *present = ReadIdentity(cert.get(), algorithm, vid) ? 1 : 0;
    return 0;
}

int __cdecl cert_Get_R_Information(const CertBlob* certificate, const CertBlob* key, const char* password,
                                   KeyRandomInfo* r, IdentityInfo* info) {
    if (BlobEmpty(certificate) || BlobEmpty(key) || !r)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_Get_R_Information: null argument");
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_Get_R_Information: unreadable certificate");
    Secret text;
    if (!PasswordText(password, text))
        return Fail(TV_CORE_ERR_WRONG_PASSWORD, "cert_Get_R_Information: password value");
    KeyPtr pkey;
    int rc = DecryptKey(BlobBytes(key), text.str(), pkey, r);
    if (rc) return rc;
    if (!ValidR(r)) return Fail(TV_CORE_ERR_IDENTITY, "cert_Get_R_Information: the key holds no R");
    if (info) {
        uint32_t algorithm = 0;
        Bytes vid;
        info->hasIdentity = ReadIdentity(cert.get(), algorithm, vid) ? 1 : 0;
        info->hashAlgorithm = algorithm;
    }
    return 0;
}

int __cdecl cert_R_idn_Hash(uint32_t algorithm, int rounds, const KeyRandomInfo* r, const char* number,
                            CertBlob* hash) {
    if (!ValidR(r) || !number || !*number || !hash)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_R_idn_Hash: bad argument");
    const EVP_MD* md = Digest(algorithm);
    if (!md) return Fail(TV_CORE_ERR_ALGORITHM, "cert_R_idn_Hash: algorithm %u", algorithm);
    if (rounds != 1 && rounds != 2) return Fail(TV_CORE_ERR_ARGUMENT, "cert_R_idn_Hash: rounds %d", rounds);
    Bytes h = OneTimeHash(md, r, number);
    if (rounds == 2) h = Hash(md, h);
    return GiveBlob(hash, h);
}

int __cdecl cert_VerifyECertWithR(const KeyRandomInfo* r, const char* number, const CertBlob* certificate) {
    if (!ValidR(r) || !number || !*number || BlobEmpty(certificate))
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_VerifyECertWithR: bad argument");
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_VerifyECertWithR: unreadable certificate");
    return VerifyWithR(r, number, cert.get());
}

int __cdecl cert_VerifyECertWith1Hash(const CertBlob* certificate, const CertBlob* hash) {
    if (BlobEmpty(certificate) || BlobEmpty(hash))
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_VerifyECertWith1Hash: null argument");
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_VerifyECertWith1Hash: unreadable certificate");
    return CompareIdentity(cert.get(), BlobBytes(hash), 0);
}

int __cdecl cert_IdentifyCertificate(const CertBlob* certificate, const CertBlob* key, const char* password,
                                     const char* number) {
    if (!number || !*number) return Fail(TV_CORE_ERR_ARGUMENT, "cert_IdentifyCertificate: no number");
    KeyRandomInfo r{};
    int rc = cert_Get_R_Information(certificate, key, password, &r, nullptr);
    if (rc == 0) rc = cert_VerifyECertWithR(&r, number, certificate);
    OPENSSL_cleanse(&r, sizeof(r));
    return rc;
}

} // extern "C"
