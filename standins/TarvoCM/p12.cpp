// PKCS#12 in its standard form: PBES2 with AES-256-CBC for keys and
// certificates, a SHA-256 MAC, UTF-8 friendly names.
#include <openssl/err.h>

#include <cstring>

#include "standins/TarvoCM/internal.h"

namespace cm {

namespace {

// Moves keys and certificates between PKCS#12 and the core's own blobs. On import, Parse checks
// the MAC, TakeBags collects keys and certificates, and the matched pairs go out through GivePair,
// which encrypts the keys again in the core's format. On export, Export opens each given key with
// DecryptKey, checks it against its certificate and has AddPairBags put both into bags. The file
// itself is under the MAC password, while the key password belongs to the keys in the core's
// format; where a function takes a single password, it serves for both.
constexpr int kIterations = 2048;

struct Pair {
    KeyPtr key;
    X509Ptr cert;
};

// What Parse found: keys with their certificates, and the certificates that matched no key, which
// import passes on as the CA chain.
struct Contents {
    std::vector<Pair> pairs;
    std::vector<X509Ptr> others;
};

// Appends to keys and certs and leaves the bags to the caller. Bags that don't open or are of
// another type are skipped; Parse reports an error if no pair comes of it in the end.
void TakeBags(const STACK_OF(PKCS12_SAFEBAG) * bags, const std::string& password, std::vector<KeyPtr>& keys,
              std::vector<X509Ptr>& certs) {
    for (int i = 0; i < sk_PKCS12_SAFEBAG_num(bags); ++i) {
        const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags, i);
        switch (PKCS12_SAFEBAG_get_nid(bag)) {
        case NID_pkcs8ShroudedKeyBag: {
            P8Ptr p8(PKCS12_decrypt_skey_ex(bag, password.c_str(), static_cast<int>(password.size()), nullptr,
                                            nullptr));
            if (p8)
                if (EVP_PKEY* key = EVP_PKCS82PKEY(p8.get())) keys.emplace_back(key);
            break;
        }
        case NID_keyBag:
            // The get0 call lends the bag's own structure, so unlike the decrypted one above it
            // must not be freed here.
            if (EVP_PKEY* key = EVP_PKCS82PKEY(PKCS12_SAFEBAG_get0_p8inf(bag))) keys.emplace_back(key);
            break;
        case NID_certBag:
            if (PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate)
                if (X509* cert = PKCS12_SAFEBAG_get1_cert(bag)) certs.emplace_back(cert);
            break;
        default:
            break;
        }
    }
}

int Parse(const Bytes& der, const std::string& password, Contents& out) {
    InitCrypto();
    const unsigned char* p = der.data();
    P12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(der.size())));
    if (!p12) return Fail(TV_CORE_ERR_BAD_DATA, "PKCS#12: unreadable");
    // The MAC is what tells a wrong password from damaged content. A file without one goes on, and
    // a wrong password then shows as missing keys or certificates.
    if (PKCS12_mac_present(p12.get()) &&
        PKCS12_verify_mac(p12.get(), password.c_str(), static_cast<int>(password.size())) != 1) {
        ERR_clear_error();
        return Fail(TV_CORE_ERR_WRONG_PASSWORD, "PKCS#12: wrong password");
    }
    STACK_OF(PKCS7)* safes = PKCS12_unpack_authsafes(p12.get());
    if (!safes) return Fail(TV_CORE_ERR_BAD_DATA, "PKCS#12: no content");
    std::vector<KeyPtr> keys;
    std::vector<X509Ptr> certs;
    for (int i = 0; i < sk_PKCS7_num(safes); ++i) {
        PKCS7* safe = sk_PKCS7_value(safes, i);
        STACK_OF(PKCS12_SAFEBAG)* bags = nullptr;
        int nid = OBJ_obj2nid(safe->type);
        // Content of any other type leaves bags null; it is skipped, and freeing a null stack does
        // nothing.
        if (nid == NID_pkcs7_data)
            bags = PKCS12_unpack_p7data(safe);
        else if (nid == NID_pkcs7_encrypted)
            bags = PKCS12_unpack_p7encdata(safe, password.c_str(), static_cast<int>(password.size()));
        if (bags) TakeBags(bags, password, keys, certs);
        sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(safes, PKCS7_free);
    ERR_clear_error();
    // Pairs are formed by comparing the keys themselves, not by the ids or names in the bags. Keys
    // A and B with certificates CA, b and a give the pairs A-a and B-b and leave CA over. A key
    // without a certificate is dropped.
    for (KeyPtr& key : keys) {
        for (X509Ptr& cert : certs) {
            // A certificate already moved into a pair is null and must be skipped. The break is
            // needed as well, because the key has just been moved away.
            if (cert && X509_check_private_key(cert.get(), key.get()) == 1) {
                out.pairs.push_back({std::move(key), std::move(cert)});
                break;
            }
        }
    }
    // Each comparison that did not match has put an error in the queue.
    ERR_clear_error();
    for (X509Ptr& cert : certs)
        if (cert) out.others.push_back(std::move(cert));
    if (out.pairs.empty()) return Fail(TV_CORE_ERR_BAD_DATA, "PKCS#12: no key with its certificate");
    return 0;
}

// Hands out one pair, the key encrypted under keyPassword and without R. Either output may be null
// to leave it out. The blobs are core-owned memory, and a key already given stays with the caller
// if the certificate fails.
int GivePair(const Pair& pair, const std::string& keyPassword, CertBlob* key, CertBlob* cert) {
    Bytes encrypted;
    int rc = EncryptKey(pair.key.get(), nullptr, keyPassword, encrypted);
    if (rc || (key && (rc = GiveBlob(key, encrypted)) != 0)) return rc;
    return cert ? GiveBlob(cert, CertificateDer(pair.cert.get())) : 0;
}

// Both stacks are created on first use and own the bags added to them, so nothing is freed here on
// failure; Export frees the stacks.
bool AddPairBags(STACK_OF(PKCS12_SAFEBAG) * *certBags, STACK_OF(PKCS12_SAFEBAG) * *keyBags, EVP_PKEY* key,
                 X509* cert, const std::string& nameUtf8, const std::string& password) {
    unsigned char id[EVP_MAX_MD_SIZE];
    unsigned int idLength = 0;
    // The certificate's SHA-1 digest serves as the local key id. Put on both bags, it lets a
    // reader see which key goes with which certificate when the file holds two pairs.
    if (!X509_digest(cert, EVP_sha1(), id, &idLength)) return false;
    PKCS12_SAFEBAG* certBag = PKCS12_add_cert(certBags, cert);
    PKCS12_SAFEBAG* keyBag =
        PKCS12_add_key_ex(keyBags, key, 0, kIterations, NID_aes_256_cbc, password.c_str(), nullptr, nullptr);
    if (!certBag || !keyBag) return false;
    for (PKCS12_SAFEBAG* bag : {certBag, keyBag}) {
        if (!PKCS12_add_localkeyid(bag, id, static_cast<int>(idLength)) ||
            !PKCS12_add_friendlyname_utf8(bag, nameUtf8.c_str(), static_cast<int>(nameUtf8.size())))
            return false;
    }
    return true;
}

// macPassword protects everything in the new file: its MAC, the certificates and the keys.
// keyPassword is used just to open the given keys, so a wrong one counts against the limit in
// DecryptKey. After an error, rc makes the later steps pass by and control still reaches the
// common cleanup at the end.
int Export(const std::string& macPassword, const std::string& keyPassword, const char* friendlyName,
           const CertBlob* key, const CertBlob* certificate, const CertBlob* kmKey,
           const CertBlob* kmCertificate, const CertBlob* caCertificates, CertBlob* out, const char* where) {
    InitCrypto();
    if (!out) return Fail(TV_CORE_ERR_ARGUMENT, "%s: output null", where);
    std::string name = Cp949ToUtf8(friendlyName && *friendlyName ? friendlyName : "Kestrelia");
    STACK_OF(PKCS12_SAFEBAG)* certBags = nullptr;
    STACK_OF(PKCS12_SAFEBAG)* keyBags = nullptr;
    STACK_OF(PKCS7)* safes = nullptr;
    int rc = 0;
    struct Given {
        const CertBlob* key;
        const CertBlob* cert;
    };
    for (Given g : {Given{key, certificate}, Given{kmKey, kmCertificate}}) {
        // An empty second key leaves out the second pair, whatever its certificate blob holds.
        if (rc || (g.key == kmKey && BlobEmpty(kmKey))) continue;
        if (BlobEmpty(g.key) || BlobEmpty(g.cert)) {
            rc = Fail(TV_CORE_ERR_ARGUMENT, "%s: key or certificate missing", where);
            continue;
        }
        X509Ptr cert = ParseCertificate(g.cert->data, g.cert->length);
        KeyPtr pkey;
        if (!cert)
            rc = Fail(TV_CORE_ERR_BAD_DATA, "%s: unreadable certificate", where);
        else if ((rc = DecryptKey(BlobBytes(g.key), keyPassword, pkey, nullptr)) == 0 &&
                 X509_check_private_key(cert.get(), pkey.get()) != 1)
            rc = Fail(TV_CORE_ERR_BAD_DATA, "%s: key and certificate do not belong together", where);
        // The second pair's name gets a suffix so the two can be told apart: "work" and "work_KM".
        if (!rc && !AddPairBags(&certBags, &keyBags, pkey.get(), cert.get(),
                                g.key == kmKey ? name + "_KM" : name, macPassword))
            rc = Fail(TV_CORE_ERR_CRYPTO, "%s: bags not made", where);
    }
    for (const X509Ptr& c : ParseCertificateList(BlobBytes(caCertificates)))
        if (!rc && !PKCS12_add_cert(&certBags, c.get()))
            rc = Fail(TV_CORE_ERR_CRYPTO, "%s: CA certificate", where);
    PKCS12* p12 = nullptr;
    if (!rc) {
        // The certificates are encrypted as a whole here. The key safe is added with -1, meaning
        // no encryption, because AddPairBags has already encrypted each key in its own bag.
        if (!PKCS12_add_safe_ex(&safes, certBags, NID_aes_256_cbc, kIterations, macPassword.c_str(), nullptr,
                                nullptr) ||
            !PKCS12_add_safe_ex(&safes, keyBags, -1, 0, nullptr, nullptr, nullptr) ||
            !(p12 = PKCS12_add_safes_ex(safes, 0, nullptr, nullptr)) ||
            !PKCS12_set_mac(p12, macPassword.c_str(), static_cast<int>(macPassword.size()), nullptr, 0,
                            kIterations, EVP_sha256()))
            rc = Fail(TV_CORE_ERR_CRYPTO, "%s: PKCS#12 not made", where);
    }
    if (!rc) {
        unsigned char* der = nullptr;
        int n = i2d_PKCS12(p12, &der);
        // GiveBlob copies into core-owned memory, so the OpenSSL buffer is freed either way.
        rc = n > 0 ? GiveBlob(out, der, static_cast<size_t>(n))
                   : Fail(TV_CORE_ERR_CRYPTO, "%s: not encoded", where);
        OPENSSL_free(der);
    }
    // The safes hold encoded copies of the bags, so the stacks are still ours and are freed on
    // success and failure alike. Those never made are null, which these functions accept.
    PKCS12_free(p12);
    sk_PKCS7_pop_free(safes, PKCS7_free);
    sk_PKCS12_SAFEBAG_pop_free(certBags, PKCS12_SAFEBAG_free);
    sk_PKCS12_SAFEBAG_pop_free(keyBags, PKCS12_SAFEBAG_free);
    return rc;
}

// A null b means the first password serves for both. False stands for a value that does not open
// as well as for an empty text.
bool Passwords(const char* a, const char* b, Secret& first, Secret& second) {
    return PasswordText(a, first) && PasswordText(b ? b : a, second) && !first.str().empty() &&
           !second.str().empty();
}

} // namespace

} // namespace cm

using namespace cm;

extern "C" {

int __cdecl cert_importV2_p12(const char* macPassword, const char* keyPassword, const char* file,
                              CertBlob* signKey, CertBlob* signCertificate, CertBlob* kmKey,
                              CertBlob* kmCertificate, int* kind) {
    Secret mac, keyPass;
    if (!file || !*file || !signKey || !signCertificate || !kind)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_importV2_p12: null argument");
    if (!Passwords(macPassword, keyPassword, mac, keyPass))
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_importV2_p12: no password");
    Bytes der;
    if (!ReadWholeFile(file, der))
        return Fail(TV_CORE_ERR_FILE_MISSING, "cert_importV2_p12: %s not read", file);
    Contents contents;
    int rc = Parse(der, mac.str(), contents);
    if (rc) return rc;
    const Pair* sign = nullptr;
    const Pair* km = nullptr;
    // The first key-management pair and the first pair of any other kind are taken; further ones
    // are ignored. The pointers lead into contents.pairs, which must not change while they are in
    // use.
    for (const Pair& p : contents.pairs) {
        if (IsKeyManagementCertificate(p.cert.get())) {
            if (!km) km = &p;
        } else if (!sign) {
            sign = &p;
        }
    }
    if (sign && (rc = GivePair(*sign, keyPass.str(), signKey, signCertificate)) != 0) return rc;
    // A second pair without room for it is an error rather than being dropped silently. If the
    // file has no such pair, kmKey and kmCertificate may be null and are left untouched.
    if (km) {
        if (!kmKey || !kmCertificate)
            return Fail(TV_CORE_ERR_ARGUMENT, "cert_importV2_p12: no room for the second pair");
        if ((rc = GivePair(*km, keyPass.str(), kmKey, kmCertificate)) != 0) return rc;
    }
    *kind = sign && km ? 5 : km ? 1 : 0;
    return 0;
}

int __cdecl cert_import_p12(const char* password, const CertBlob* pkcs12, CertBlob* key,
                            CertBlob* certificate, int flags, CertBlob* caCertificates) {
    Secret text;
    if (BlobEmpty(pkcs12) || !key || !certificate || flags != 0)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_import_p12: bad argument");
    if (!PasswordText(password, text) || text.str().empty())
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_import_p12: no password");
    Contents contents;
    int rc = Parse(BlobBytes(pkcs12), text.str(), contents);
    // Takes the first pair, whatever its usage; front() is valid because Parse succeeds only with
    // at least one pair. The same password opens the file and protects the key handed out.
    if (rc || (rc = GivePair(contents.pairs.front(), text.str(), key, certificate)) != 0) return rc;
    if (caCertificates) {
        Bytes chain;
        // The certificates are joined as plain DER, one after another, the form Export takes for
        // its CA certificates. Without any, the caller's blob is left as it was.
        for (const X509Ptr& c : contents.others) {
            Bytes der = CertificateDer(c.get());
            chain.insert(chain.end(), der.begin(), der.end());
        }
        if (!chain.empty()) return GiveBlob(caCertificates, chain);
    }
    return 0;
}

int __cdecl cert_export_p12(const char* password, const char* friendlyName, const CertBlob* key,
                            const CertBlob* certificate, const CertBlob* caCertificates, CertBlob* out) {
    Secret text, same;
    // With null as the second argument both texts come from the one password, so the check for an
    // empty text covers it.
    if (!Passwords(password, nullptr, text, same))
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_export_p12: no password");
    return Export(text.str(), text.str(), friendlyName, key, certificate, nullptr, nullptr, caCertificates,
                  out, "cert_export_p12");
}

int __cdecl cert_exportV2_p12(const char* macPassword, const char* keyPassword, const char* friendlyName,
                              const CertBlob* key, const CertBlob* certificate, const CertBlob* kmKey,
                              const CertBlob* kmCertificate, const CertBlob* caCertificates, CertBlob* out) {
    Secret mac, keyPass;
    if (!Passwords(macPassword, keyPassword, mac, keyPass))
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_exportV2_p12: no password");
    return Export(mac.str(), keyPass.str(), friendlyName, key, certificate, kmKey, kmCertificate,
                  caCertificates, out, "cert_exportV2_p12");
}

} // extern "C"
