// Private keys (encrypted PKCS#8 with PBES2 and SEED-CBC, R as an attribute),
// password values and the wrong-password limit.
#include <openssl/err.h>
#include <openssl/rand.h>

#include <cstring>

#include "standins/TarvoCM/internal.h"

namespace cm {

namespace {

// Converts private keys between plain DER and the core's encrypted form, and makes and opens the
// password values that go with them. PasswordText resolves an argument that may be a password
// value into a wiped Secret, DecryptKey and EncryptKey do the conversion, and CopyOut fills the
// caller's buffers. SetKey runs the same path for a chosen set, but asks TokenKey first whether
// the key lies on a token. DecryptKey shares a wrong-password count with cert_SetPasswdCheckCount:
// once the limit is reached it refuses to open keys until that function sets a limit again.
constexpr int kPbkdfIterations = 2048;
constexpr size_t kMaxPasswordText = 32;
constexpr size_t kPasswordKeyBytes = 16;
constexpr int kDefaultPasswordLimit = 5;

// The identity random value as a PKCS#8 attribute.
const char* const kRandomAttributeOid = "1.2.410.200004.10.1.1.3";

// Zero switches the limit off. The count below is one for the whole module, not one per key, so
// failures on different keys add up.
int g_passwordLimit = kDefaultPasswordLimit;
int g_wrongPasswords = 0;

// The per-user key of the encrypted password forms, made on first use.
bool PasswordKey(uint8_t key[kPasswordKeyBytes]) {
    // A file that can't be read or isn't exactly 16 bytes long is replaced by a fresh key.
    // Password values made under the earlier key then no longer give back their text.
    std::string path = StateFolder() + "\\password.key";
    Bytes stored;
    if (ReadWholeFile(path, stored) && stored.size() == kPasswordKeyBytes) {
        std::memcpy(key, stored.data(), kPasswordKeyBytes);
        return true;
    }
    Bytes fresh(kPasswordKeyBytes);
    // The key counts as made only once it is on disk; otherwise a value encrypted now could not be
    // opened by a later call.
    if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1 || !WriteWholeFile(path, fresh))
        return false;
    std::memcpy(key, fresh.data(), kPasswordKeyBytes);
    return true;
}

// SEED-CBC without padding over a whole number of blocks, zero IV: the forms
// are fixed-size and opaque to everyone else.
bool PasswordCipher(const uint8_t* in, size_t length, uint8_t* out, bool encrypt) {
    // Must come before the cipher is fetched, since SEED needs the legacy provider.
    InitCrypto();
    uint8_t key[kPasswordKeyBytes];
    if (!PasswordKey(key)) return false;
    uint8_t iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int n = 0, m = 0;
    // With padding off the output is as long as the input, so length has to be a multiple of 16
    // and out must hold length bytes. Any other length fails in the final step.
    bool ok = ctx && EVP_CipherInit_ex(ctx, EVP_seed_cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
              EVP_CipherUpdate(ctx, out, &n, in, static_cast<int>(length)) == 1 &&
              EVP_CipherFinal_ex(ctx, out + n, &m) == 1 && static_cast<size_t>(n + m) == length;
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, sizeof(key));
    return ok;
}

// A wrong password counts against the limit; a right one resets the count.
int WrongPassword() {
    // With a limit of 5, wrong passwords one to four give the wrong-password code and the fifth
    // gives the limit code. With a limit of 0 the count still grows but the limit code is not
    // returned.
    ++g_wrongPasswords;
    if (g_passwordLimit > 0 && g_wrongPasswords >= g_passwordLimit)
        return Fail(TV_CORE_ERR_PASSWORD_LIMIT, "password: wrong %d times, limit reached", g_wrongPasswords);
    return Fail(TV_CORE_ERR_WRONG_PASSWORD, "password: wrong password (%d of %d)", g_wrongPasswords,
                g_passwordLimit);
}

// Fills r from the key's attribute. A key without the attribute leaves r all zero, which differs
// from TV_R_READ_FAILED: that marks an attribute which is there but has the wrong type or a length
// that does not fit. Neither case makes the key itself unusable, so nothing is returned.
void ReadRandomAttribute(const PKCS8_PRIV_KEY_INFO* p8, KeyRandomInfo* r) {
    if (!r) return;
    std::memset(r, 0, sizeof(*r));
    const STACK_OF(X509_ATTRIBUTE)* attributes = PKCS8_pkey_get0_attrs(p8);
    int i = X509at_get_attr_by_OBJ(attributes, RandomAttributeObject(), -1);
    if (i < 0) return;
    ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(X509at_get_attr(attributes, i), 0);
    if (!value || (value->type != V_ASN1_BIT_STRING && value->type != V_ASN1_OCTET_STRING)) {
        r->kind = TV_R_READ_FAILED;
        return;
    }
    const ASN1_STRING* s = value->value.asn1_string;
    int length = ASN1_STRING_length(s);
    if (length <= 0 || length > static_cast<int>(sizeof(r->r))) {
        r->kind = TV_R_READ_FAILED;
        return;
    }
    // The ASN.1 type is what tells the two forms apart: a bit string is the present form, an octet
    // string the old one. AddRandomAttribute makes the same choice in reverse, so a key that is
    // read and written again keeps its form.
    r->kind = value->type == V_ASN1_BIT_STRING ? TV_R_PRESENT : TV_R_OLD_FORM;
    r->length = static_cast<uint32_t>(length);
    std::memcpy(r->r, ASN1_STRING_get0_data(s), static_cast<size_t>(length));
}

// The caller has checked that r->length is between 1 and the size of r->r.
bool AddRandomAttribute(PKCS8_PRIV_KEY_INFO* p8, const KeyRandomInfo* r) {
    int type = r->kind == TV_R_OLD_FORM ? V_ASN1_OCTET_STRING : V_ASN1_BIT_STRING;
    ASN1_STRING* s = ASN1_STRING_type_new(type);
    if (!s || !ASN1_STRING_set(s, r->r, static_cast<int>(r->length))) {
        ASN1_STRING_free(s);
        return false;
    }
    // Every bit of R counts: keep trailing zero bytes.
    if (type == V_ASN1_BIT_STRING) s->flags = (s->flags & ~0x07L) | ASN1_STRING_FLAG_BITS_LEFT;
    // Length -1 tells OpenSSL that s is a complete ASN.1 string to be copied, flags included. That
    // is why s is freed here whether or not the attribute was made.
    X509_ATTRIBUTE* attribute = X509_ATTRIBUTE_create_by_OBJ(nullptr, RandomAttributeObject(), type, s, -1);
    ASN1_STRING_free(s);
    if (!attribute) return false;
    // The add1 call stores its own copy, so the attribute is still ours to free.
    bool ok = PKCS8_pkey_add1_attr(p8, attribute) == 1;
    X509_ATTRIBUTE_free(attribute);
    return ok;
}

// outLength goes in as the room in out and comes back as the bytes written. When the data does not
// fit, both stay as they were: 1200 bytes into a buffer of 1000 gives TV_CORE_ERR_TOO_LONG and
// leaves 1000 in place.
int CopyOut(const Bytes& data, uint8_t* out, uint32_t* outLength) {
    if (!out || !outLength) return Fail(TV_CORE_ERR_ARGUMENT, "key: output buffer is null");
    if (data.size() > *outLength)
        return Fail(TV_CORE_ERR_TOO_LONG, "key: %u bytes do not fit in %u",
                    static_cast<unsigned>(data.size()), *outLength);
    std::memcpy(out, data.data(), data.size());
    *outLength = static_cast<uint32_t>(data.size());
    return 0;
}

KeyPtr ParsePlainKey(const uint8_t* plain, uint32_t length) {
    // The d2i call moves the pointer it is given, so it gets a copy. It works out by itself
    // whether the DER is PKCS#8 or a traditional key structure; the result is null when it is
    // neither.
    const unsigned char* p = plain;
    return KeyPtr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(length)));
}

// Encodes the key afresh as unencrypted PKCS#8; an empty result means failure. The OpenSSL buffer
// holds the plain key, so it is wiped as it is freed, and the caller must wipe the returned copy.
Bytes PlainPkcs8(EVP_PKEY* key) {
    P8Ptr p8(EVP_PKEY2PKCS8(key));
    unsigned char* der = nullptr;
    int n = p8 ? i2d_PKCS8_PRIV_KEY_INFO(p8.get(), &der) : -1;
    if (n <= 0) return {};
    Bytes out(der, der + n);
    OPENSSL_clear_free(der, static_cast<size_t>(n));
    return out;
}

int DecryptToPlain(const uint8_t* key, uint32_t keyLength, const std::string& password, uint8_t* plain,
                   uint32_t* plainLength, KeyRandomInfo* r) {
    if (!key || keyLength == 0) return Fail(TV_CORE_ERR_ARGUMENT, "cert_DecryptPriKey: no key");
    KeyPtr pkey;
    // A right password resets the wrong-password count here, even if the output buffer turns out
    // to be too small afterwards.
    int rc = DecryptKey(Bytes(key, key + keyLength), password, pkey, r);
    if (rc) return rc;
    Bytes der = PlainPkcs8(pkey.get());
    rc = der.empty() ? Fail(TV_CORE_ERR_CRYPTO, "cert_DecryptPriKey: key not encodable")
                     : CopyOut(der, plain, plainLength);
    OPENSSL_cleanse(der.data(), der.size());
    return rc;
}

} // namespace

// Made once and kept for the life of the module. Callers borrow the object and must not free it.
ASN1_OBJECT* RandomAttributeObject() {
    static ASN1_OBJECT* object = OBJ_txt2obj(kRandomAttributeOid, 1);
    return object;
}

// The first byte decides how the rest is read. A null password is no error and gives an empty
// text, so callers that need a password must check for that themselves.
bool PasswordText(const char* password, Secret& out) {
    out.str().clear();
    if (!password) return true;
    const auto* v = reinterpret_cast<const uint8_t*>(password);
    switch (v[0]) {
    case TV_PASSWORD_EMPTY:
        return true;
    case TV_PASSWORD_ENC16:
    case TV_PASSWORD_ENC32:
    case TV_PASSWORD_ENC32_ALT: {
        // The marker byte is followed by one or two cipher blocks, 16 or 32 bytes.
        size_t n = v[0] == TV_PASSWORD_ENC16 ? 16 : 32;
        uint8_t plain[32] = {};
        if (!PasswordCipher(v + 1, n, plain, false)) return false;
        // The text ends at the first zero of the padding. A 32-character text fills both blocks
        // and has no zero, which is why the search is bounded by n.
        out.str().assign(reinterpret_cast<char*>(plain), strnlen(reinterpret_cast<char*>(plain), n));
        OPENSSL_cleanse(plain, sizeof(plain));
        return true;
    }
    case TV_PASSWORD_LENGTH_PREFIXED:
        // Byte 1 is the length and the text starts at byte 2: a length of 8 takes bytes 2 to 9.
        // Lengths above 31 are refused.
        if (v[1] > 31) return false;
        out.str().assign(password + 2, v[1]);
        return true;
    default:
        // Bounded by the size of a PasswordValue, because plain text that fills such a value has
        // no terminating zero.
        out.str().assign(password, strnlen(password, sizeof(PasswordValue)));
        return true;
    }
}

// Opens an encrypted key and, if r is given, its R. Structure errors are reported before the
// password is tried and don't count as wrong passwords; a failed decryption does.
int DecryptKey(const Bytes& encrypted, const std::string& password, KeyPtr& key, KeyRandomInfo* r) {
    InitCrypto();
    if (r) std::memset(r, 0, sizeof(*r));
    // Checked before decrypting, so at the limit even the right password is refused.
    if (g_passwordLimit > 0 && g_wrongPasswords >= g_passwordLimit)
        return Fail(TV_CORE_ERR_PASSWORD_LIMIT, "password: limit of %d wrong passwords reached",
                    g_passwordLimit);
    const unsigned char* p = encrypted.data();
    SigPtr sig(d2i_X509_SIG(nullptr, &p, static_cast<long>(encrypted.size())));
    if (!sig) return Fail(TV_CORE_ERR_BAD_DATA, "private key: not an encrypted PKCS#8 key");
    P8Ptr p8(
        PKCS8_decrypt_ex(sig.get(), password.data(), static_cast<int>(password.size()), nullptr, nullptr));
    // A failed attempt leaves entries in OpenSSL's error queue, which could otherwise be taken for
    // the error of a later call.
    ERR_clear_error();
    if (!p8) return WrongPassword();
    key.reset(EVP_PKCS82PKEY(p8.get()));
    // Decryption can yield something that parses as PKCS#8 yet holds no usable key; that is
    // counted as a wrong password too.
    if (!key) return WrongPassword();
    g_wrongPasswords = 0;
    ReadRandomAttribute(p8.get(), r);
    return 0;
}

int EncryptKey(EVP_PKEY* key, const KeyRandomInfo* r, const std::string& password, Bytes& out) {
    InitCrypto();
    P8Ptr p8(EVP_PKEY2PKCS8(key));
    if (!p8) return Fail(TV_CORE_ERR_CRYPTO, "private key: not encodable");
    // Any other kind, or a null r, writes the key without the attribute and is not an error. R is
    // added before encryption, so it is protected together with the key.
    if (r && (r->kind == TV_R_PRESENT || r->kind == TV_R_OLD_FORM)) {
        if (r->length == 0 || r->length > sizeof(r->r))
            return Fail(TV_CORE_ERR_TOO_LONG, "private key: R of %u bytes", r->length);
        if (!AddRandomAttribute(p8.get(), r)) return Fail(TV_CORE_ERR_CRYPTO, "private key: R not added");
    }
    // A PBE id of -1 together with a cipher selects PBES2. The null salt makes OpenSSL draw a
    // random one, so encrypting the same key twice gives different bytes.
    SigPtr sig(PKCS8_encrypt_ex(-1, EVP_seed_cbc(), password.data(), static_cast<int>(password.size()),
                                nullptr, 0, kPbkdfIterations, p8.get(), nullptr, nullptr));
    if (!sig) return Fail(TV_CORE_ERR_CRYPTO, "private key: encryption failed");
    unsigned char* der = nullptr;
    int n = i2d_X509_SIG(sig.get(), &der);
    if (n <= 0) return Fail(TV_CORE_ERR_CRYPTO, "private key: encoding failed");
    out.assign(der, der + n);
    OPENSSL_free(der);
    return 0;
}

// The set's key field holds either a token reference or an encrypted key. The length is checked
// against the field before anything is read from it.
int SetKey(const CertKeySetBlock* set, KeyPtr& key, KeyRandomInfo* r) {
    if (!set || set->privateKeyLength == 0)
        return Fail(TV_CORE_ERR_NO_SET, "the context names no set with a key");
    if (set->privateKeyLength > sizeof(set->privateKey))
        return Fail(TV_CORE_ERR_TOO_LONG, "set: key length %u", set->privateKeyLength);
    Secret password;
    if (!PasswordText(reinterpret_cast<const char*>(set->password.bytes), password))
        return Fail(TV_CORE_ERR_WRONG_PASSWORD, "set: password value does not open");
    int rc = 0;
    // TokenKey returning true means the reference was its own, even if opening it failed, so rc is
    // final. Trying DecryptKey after that would parse a reference as a key.
    if (TokenKey(set->privateKey, set->privateKeyLength, password.str(), key, r, rc)) return rc;
    return DecryptKey(Bytes(set->privateKey, set->privateKey + set->privateKeyLength), password.str(), key,
                      r);
}

} // namespace cm

using namespace cm;

extern "C" {

// -1 asks for the current limit and changes nothing. Setting any limit, even the same one, also
// clears the count and so lifts a reached limit; 0 turns the check off.
int __cdecl cert_SetPasswdCheckCount(int limit) {
    if (limit == -1) return g_passwordLimit;
    if (limit < 0) return Fail(TV_CORE_ERR_ARGUMENT, "cert_SetPasswdCheckCount: %d", limit);
    g_passwordLimit = limit;
    g_wrongPasswords = 0;
    return 0;
}

int __cdecl cert_DecryptPriKey(const uint8_t* key, uint32_t keyLength, const char* password, uint8_t* plain,
                               uint32_t* plainLength, KeyRandomInfo* r) {
    Secret text;
    if (!PasswordText(password, text))
        return Fail(TV_CORE_ERR_WRONG_PASSWORD, "cert_DecryptPriKey: password value");
    return DecryptToPlain(key, keyLength, text.str(), plain, plainLength, r);
}

int __cdecl cert_DecryptPriKeyWithPassLen(const uint8_t* key, uint32_t keyLength, const char* password,
                                          uint32_t passwordLength, uint8_t* plain, uint32_t* plainLength,
                                          KeyRandomInfo* r) {
    // Here the password is exact bytes with a length and is not read as a PasswordValue, so its
    // first byte has no special meaning. Null is accepted only with length 0.
    if (!password && passwordLength)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_DecryptPriKeyWithPassLen: password");
    Secret text(std::string(password ? password : "", passwordLength));
    return DecryptToPlain(key, keyLength, text.str(), plain, plainLength, r);
}

int __cdecl cert_EncryptPriKey(const uint8_t* plain, uint32_t plainLength, const KeyRandomInfo* r,
                               const char* password, uint8_t* out, uint32_t* outLength) {
    if (!plain || plainLength == 0) return Fail(TV_CORE_ERR_ARGUMENT, "cert_EncryptPriKey: no key");
    KeyPtr key = ParsePlainKey(plain, plainLength);
    if (!key) return Fail(TV_CORE_ERR_BAD_DATA, "cert_EncryptPriKey: unreadable key");
    Secret text;
    // Unlike decryption, encryption insists on a password that is not empty.
    if (!PasswordText(password, text) || text.str().empty())
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_EncryptPriKey: no password");
    Bytes der;
    int rc = EncryptKey(key.get(), r, text.str(), der);
    return rc ? rc : CopyOut(der, out, outLength);
}

int __cdecl cert_EncryptPriKeyV15(const uint8_t* plain, uint32_t plainLength, int reserved,
                                  const char* password, uint8_t* out, uint32_t* outLength) {
    if (reserved != 0) return Fail(TV_CORE_ERR_ARGUMENT, "cert_EncryptPriKeyV15: reserved %d", reserved);
    return cert_EncryptPriKey(plain, plainLength, nullptr, password, out, outLength);
}

int __cdecl cert_GetEncryptedPassword(const char* plain, PasswordValue* out) {
    if (!plain || !out) return Fail(TV_CORE_ERR_ARGUMENT, "cert_GetEncryptedPassword: null argument");
    // Looking one byte past the maximum is enough to tell 32 characters, which fit, from 33 or
    // more.
    size_t n = strnlen(plain, kMaxPasswordText + 1);
    if (n > kMaxPasswordText) return Fail(TV_CORE_ERR_TOO_LONG, "cert_GetEncryptedPassword: text too long");
    uint8_t padded[32] = {};
    std::memcpy(padded, plain, n);
    // 15 characters go into one block and 16 into two, so the one-block form keeps at least one
    // zero after the text.
    size_t blocks = n <= 15 ? 16 : 32;
    PasswordValue value{};
    value.bytes[0] = blocks == 16 ? TV_PASSWORD_ENC16 : TV_PASSWORD_ENC32;
    bool ok = PasswordCipher(padded, blocks, value.bytes + 1, true);
    OPENSSL_cleanse(padded, sizeof(padded));
    if (!ok) return Fail(TV_CORE_ERR_CRYPTO, "cert_GetEncryptedPassword: no password key");
    *out = value;
    OPENSSL_cleanse(&value, sizeof(value));
    return 0;
}

int __cdecl cert_GetDecryptedPassword(const PasswordValue* value, char* out, uint32_t size) {
    if (!value || !out || size == 0)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_GetDecryptedPassword: null argument");
    Secret text;
    if (!PasswordText(reinterpret_cast<const char*>(value->bytes), text))
        return Fail(TV_CORE_ERR_BAD_DATA, "cert_GetDecryptedPassword: value does not open");
    // The size must cover the terminating zero: a text of 8 characters needs 9 bytes.
    if (text.str().size() + 1 > size) return Fail(TV_CORE_ERR_TOO_LONG, "cert_GetDecryptedPassword: buffer");
    std::memcpy(out, text.str().c_str(), text.str().size() + 1);
    return 0;
}

int __cdecl cert_GenKeyPair(int kind, PasswordValue* password, uint8_t* key, uint32_t* keyLength,
                            uint8_t* publicKey, uint32_t* publicKeyLength) {
    if (kind != 0) return Fail(TV_CORE_ERR_ARGUMENT, "cert_GenKeyPair: kind %d", kind);
    if (!password || !key || !keyLength || !publicKey || !publicKeyLength)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_GenKeyPair: null argument");
    InitCrypto();
    Secret text;
    if (!PasswordText(reinterpret_cast<const char*>(password->bytes), text))
        return Fail(TV_CORE_ERR_WRONG_PASSWORD, "cert_GenKeyPair: password value");
    if (text.str().empty()) {
        // A temporary pair: the password is made here and handed back.
        static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        uint8_t random[16];
        if (RAND_bytes(random, sizeof(random)) != 1)
            return Fail(TV_CORE_ERR_CRYPTO, "cert_GenKeyPair: random");
        // The alphabet has 56 characters, leaving out some that are easily confused, such as l, O,
        // 0 and 1. The modulus drops the array's own zero byte: 200 % 56 is 32, which picks 'J'.
        // Sixteen bytes make sixteen characters.
        for (uint8_t b : random) text.str() += alphabet[b % (sizeof(alphabet) - 1)];
        OPENSSL_cleanse(random, sizeof(random));
    }
    // The bit count is read as a size_t from a variable argument list, so the cast is needed; a
    // plain int there would be undefined behaviour.
    KeyPtr pair(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)));
    if (!pair) return Fail(TV_CORE_ERR_CRYPTO, "cert_GenKeyPair: key generation failed");
    Bytes encrypted;
    int rc = EncryptKey(pair.get(), nullptr, text.str(), encrypted);
    if (rc) return rc;
    unsigned char* der = nullptr;
    int n = i2d_PUBKEY(pair.get(), &der);
    if (n <= 0) return Fail(TV_CORE_ERR_CRYPTO, "cert_GenKeyPair: public key");
    Bytes pub(der, der + n);
    OPENSSL_free(der);
    if ((rc = CopyOut(encrypted, key, keyLength)) != 0) return rc;
    if ((rc = CopyOut(pub, publicKey, publicKeyLength)) != 0) return rc;
    // The caller's password value is overwritten only after both buffers have been filled, so a
    // failure up to here leaves it as it was.
    PasswordValue value{};
    std::memcpy(value.bytes, text.str().data(), text.str().size());
    *password = value;
    OPENSSL_cleanse(&value, sizeof(value));
    return 0;
}

} // extern "C"
