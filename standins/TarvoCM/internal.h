// Shared pieces of the crypto core stand-in: error reporting, core-owned
// memory, OpenSSL owners, files and the state folder in the user's profile.
#pragma once

#include <windows.h>

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/TarvoCM.h"

namespace cm {

using Bytes = std::vector<uint8_t>;

// Writes code and message to the shared Error Report key (as the crypto
// core's component) and returns code.
int Fail(int code, const char* format, ...);

// Core-owned memory: zero-filled, one spare zero byte, released by cert_MemFree.
void* Allocate(size_t size);
// Fills a caller's blob with a core-owned copy; 0 or TV_CORE_ERR_NO_MEMORY.
int GiveBlob(CertBlob* out, const uint8_t* data, size_t length);
inline int GiveBlob(CertBlob* out, const Bytes& bytes) {
    return GiveBlob(out, bytes.data(), bytes.size());
}
char* GiveText(const std::string& text);
// The bytes of a caller's blob (empty for a null blob or data).
Bytes BlobBytes(const CertBlob* blob);
inline bool BlobEmpty(const CertBlob* blob) {
    return !blob || !blob->data || blob->length == 0;
}

template <typename T, void (*F)(T*)> struct Deleter {
    void operator()(T* p) const { F(p); }
};
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using P8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Deleter<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>>;
using SigPtr = std::unique_ptr<X509_SIG, Deleter<X509_SIG, X509_SIG_free>>;
using P12Ptr = std::unique_ptr<PKCS12, Deleter<PKCS12, PKCS12_free>>;
using CrlPtr = std::unique_ptr<X509_CRL, Deleter<X509_CRL, X509_CRL_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
inline void FreeCertStack(STACK_OF(X509) * s) {
    sk_X509_pop_free(s, X509_free);
}
using CertStackPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), FreeCertStack>>;

// Loads the default and legacy providers once (SEED lives in the latter).
void InitCrypto();

// A wiped string for passwords.
class Secret {
public:
    Secret() = default;
    explicit Secret(std::string s) : text_(std::move(s)) {}
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { OPENSSL_cleanse(text_.data(), text_.size()); }
    const std::string& str() const { return text_; }
    std::string& str() { return text_; }

private:
    std::string text_;
};

// The text of a password argument: a PasswordValue (decrypted when it is one
// of the encrypted forms) or plain text. False when an encrypted form does
// not open.
bool PasswordText(const char* password, Secret& out);

// Code-page conversions (CP949 <-> UTF-8).
std::string Cp949ToUtf8(const std::string& text);
std::string Utf8ToCp949(const std::string& text);

// Files (Windows paths in the ANSI code page).
bool ReadWholeFile(const std::string& path, Bytes& out);
bool WriteWholeFile(const std::string& path, const Bytes& data);
bool FileExists(const std::string& path);
void MakeFolders(const std::string& path);
std::vector<std::string> ListFiles(const std::string& folder, const char* pattern);

// The stand-in's own state (CA, token, password key) in the user's profile.
std::string StateFolder();
// Where the ready keys of the CA are: TARVOCM_SEED, else "tarvocm-seed"
// beside this module.
std::string SeedFolder();
bool IsVistaOrLater();

// Certificates.
X509Ptr ParseCertificate(const uint8_t* data, size_t length); // DER or PEM
X509Ptr ParseCertificate(const Bytes& data);
Bytes CertificateDer(X509* cert);
std::vector<X509Ptr> ParseCertificateList(const Bytes& concatenatedDer);
// "cn=...,ou=...,o=...,c=KR" in CP949.
std::string DnText(const X509_NAME* name);
std::string CommonName(const X509_NAME* name);
std::string LowerHex(const uint8_t* data, size_t length);
std::string LocalTimeText(const ASN1_TIME* time);
std::string SubjectKeyIdHex(X509* cert);
// A certificate for key encipherment only (the key-management half of a set).
bool IsKeyManagementCertificate(X509* cert);

// Private keys in the core's format (encrypted PKCS#8 with R).
int DecryptKey(const Bytes& encrypted, const std::string& password, KeyPtr& key, KeyRandomInfo* r);
int EncryptKey(EVP_PKEY* key, const KeyRandomInfo* r, const std::string& password, Bytes& out);
// The key of a set: the block's key decrypted with the block's password.
int SetKey(const CertKeySetBlock* set, KeyPtr& key, KeyRandomInfo* r);

// The identity value of a new certificate (its alternative name).
bool AddIdentity(X509* cert, const std::string& realName, const std::string& number, const KeyRandomInfo& r);
// The attribute that carries R (key attribute, unsigned signer attribute).
ASN1_OBJECT* RandomAttributeObject();

// A soft-token set's key, when reference names one (true); rc tells how it went.
bool TokenKey(const uint8_t* reference, uint32_t length, const std::string& pin, KeyPtr& key,
              KeyRandomInfo* r, int& rc);

// A new set put on the open token, logged in with its PIN: where it lies,
// its name as the token's listing gives it, and the references of its keys.
struct TokenSet {
    std::string folder, location, signReference, kmReference;
};
// Both pairs of a new set onto the token, their keys under the token's PIN;
// replacing is the folder of a set that is to go (it does not count in the
// name) or empty. Nothing of the set stays when it fails.
int TokenPutSet(const Bytes& signCertificate, EVP_PKEY* signKey, const Bytes& kmCertificate, EVP_PKEY* kmKey,
                const KeyRandomInfo* r, const std::string& replacing, TokenSet& out);
// The folder of the token set a key reference names; empty for a key that is
// not on a token.
std::string TokenSetFolder(const uint8_t* reference, uint32_t length);
// Every object of a token set.
void TokenDropSet(const std::string& folder);

// Validation of a certificate by the local trust (roots folder, CA state).
int ValidateCertificate(X509* cert, uint32_t options);
bool PathValidationOn();
// Whether the configured CA address is this machine's, where the local CA answers.
bool CaAddressIsLocal();

// The local certification authority.
struct CaCertificates {
    X509Ptr root;
    X509Ptr ca;
    KeyPtr caKey;
};
int LoadCa(CaCertificates& out); // creates the CA state from the seed on first use
// 'V' valid, 'S' suspended, 'R' revoked, 0 unknown to the CA.
char CaStatus(X509* cert);
// The directory: the current certificate of a subject DN.
int CaDirectoryLookup(const std::string& dn, int id, Bytes& out);
int CaCrl(bool authorityList, Bytes& out);

// A digest failure a test asked for (dev_CoreFailHashAfter): true for the
// call that is to fail.
bool HashFaultDue();
// A failed confirmation a test asked for (dev_CoreFailConfirmAfter): true for
// the confirmation that is to fail.
bool ConfirmationFaultDue();

} // namespace cm
