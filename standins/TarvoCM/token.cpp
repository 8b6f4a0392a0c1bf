// A file-backed soft token standing in for PKCS#11 security tokens and USIMs:
// a PIN with a retry counter that locks, certificate sets as items, keys held
// under the PIN and named by a reference, and PKCS#11's result values.
#include <openssl/err.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "standins/TarvoCM/internal.h"

namespace cm {

namespace {

constexpr int kPinTries = 5;
constexpr size_t kPinMin = 4;
constexpr size_t kPinMax = 16;
constexpr int kMaxSets = 4;
const char kReferencePrefix[] = "TVTOKEN:";

// Flag words a caller passes: one that asks only for the driver, before a
// listing, opens a public session (certificates readable, keys not); any
// other logs the user in with the PIN.
constexpr uint32_t kFlagsDriver = 0xF0000000u;
constexpr uint32_t kFlagsPin = 0x020F0000u;

struct Session {
    std::string folder; // the open token
    bool user = false;  // logged in with the PIN: its keys are usable
    Secret pin;
} g_session;

std::string TokenFolder(const char* driver, bool usim) {
    std::string name = driver;
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
    return StateFolder() + "\\token\\" + (usim ? "usim-" : "") + name;
}

Bytes PinHash(const std::string& salt, const std::string& pin) {
    Bytes input(salt.begin(), salt.end());
    input.insert(input.end(), pin.begin(), pin.end());
    unsigned char digest[32];
    unsigned int n = 0;
    EVP_Digest(input.data(), input.size(), digest, &n, EVP_sha256(), nullptr);
    OPENSSL_cleanse(input.data(), input.size());
    return Bytes(digest, digest + n);
}

void EndSession() {
    g_session.folder.clear();
    g_session.user = false;
    OPENSSL_cleanse(g_session.pin.str().data(), g_session.pin.str().size());
    g_session.pin.str().clear();
}

struct PinRecord {
    std::string salt, hash;
    int tries = 0;
};

bool ReadPin(const std::string& folder, PinRecord& pin) {
    Bytes b;
    if (!ReadWholeFile(folder + "\\pin.txt", b)) return false;
    std::istringstream in(std::string(b.begin(), b.end()));
    return static_cast<bool>(in >> pin.salt >> pin.hash >> pin.tries);
}

bool WritePin(const std::string& folder, const PinRecord& pin) {
    std::string text = pin.salt + " " + pin.hash + " " + std::to_string(pin.tries) + "\n";
    return WriteWholeFile(folder + "\\pin.txt", Bytes(text.begin(), text.end()));
}

// A condition of the attached token that its logins report: a PIN past its
// date, two identical tokens attached, a USIM whose user cancelled on the
// phone. None (0) when the token has no condition file.
const char kConditionFile[] = "\\condition.txt";

int ReadCondition(const std::string& folder) {
    Bytes b;
    if (!ReadWholeFile(folder + kConditionFile, b)) return 0;
    return std::atoi(std::string(b.begin(), b.end()).c_str());
}

int Login(TokenLibRequest* request, bool usim, uint32_t flags) {
    if (!request || !request->driver[0]) return Fail(TV_P11_ARGUMENTS_BAD, "token: no driver");
    if (strnlen(request->driver, sizeof(request->driver)) == sizeof(request->driver))
        return Fail(TV_P11_ARGUMENTS_BAD, "token: driver name too long");
    std::string folder = TokenFolder(request->driver, usim);
    PinRecord record;
    if (!ReadPin(folder, record))
        return Fail(TV_P11_TOKEN_NOT_PRESENT, "token: none attached for %s", request->driver);
    const int condition = ReadCondition(folder);
    if (condition == TV_P11_TWO_TOKENS)
        return Fail(TV_P11_TWO_TOKENS, "token: two identical tokens attached");
    if (condition == TV_P11_USIM_CANCELLED)
        return Fail(TV_P11_USIM_CANCELLED, "usim: cancelled on the phone");
    if ((flags & kFlagsDriver) && !(flags & kFlagsPin)) {
        if (g_session.folder != folder) {
            EndSession();
            g_session.folder = folder;
        }
        return 0;
    }
    if (g_session.folder == folder && g_session.user)
        return Fail(TV_P11_USER_ALREADY_LOGGED_IN, "token: already logged in");
    Secret pin;
    if (!PasswordText(reinterpret_cast<const char*>(request->pin.bytes), pin))
        return Fail(TV_P11_PIN_INCORRECT, "token: PIN value does not open");
    if (pin.str().size() < kPinMin || pin.str().size() > kPinMax)
        return Fail(TV_P11_PIN_LEN_RANGE, "token: PIN of %u characters",
                    static_cast<unsigned>(pin.str().size()));
    if (record.tries <= 0) return Fail(TV_P11_PIN_LOCKED, "token: PIN locked");
    Bytes hash = PinHash(record.salt, pin.str());
    if (LowerHex(hash.data(), hash.size()) != record.hash) {
        --record.tries;
        WritePin(folder, record);
        if (record.tries <= 0) return Fail(TV_P11_PIN_LOCKED, "token: wrong PIN, now locked");
        return Fail(TV_P11_PIN_INCORRECT, "token: wrong PIN, %d tries left", record.tries);
    }
    record.tries = kPinTries;
    WritePin(folder, record);
    if (condition == TV_P11_PIN_EXPIRED) return Fail(TV_P11_PIN_EXPIRED, "token: PIN expired");
    g_session.folder = folder;
    g_session.user = true;
    g_session.pin.str() = pin.str();
    return 0;
}
std::vector<std::string> Sets() {
    std::vector<std::string> sets;
    for (int i = 0; i < kMaxSets; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "\\set%02d", i);
        if (FileExists(g_session.folder + name + "\\signcert") ||
            FileExists(g_session.folder + name + "\\kmcert"))
            sets.push_back(g_session.folder + name);
    }
    return sets;
}

uint32_t TokenId(const std::string& folder) {
    uint32_t h = 2166136261u;
    for (unsigned char c : folder) h = (h ^ c) * 16777619u;
    return h;
}

int ReadItems(int index, const char* const* names, uint8_t** buffers, uint32_t* lengths, const char* where) {
    if (g_session.folder.empty()) return Fail(TV_P11_USER_NOT_LOGGED_IN, "%s: not logged in", where);
    if (!names || !buffers || !lengths || index < 0 || index >= kMaxSets)
        return Fail(TV_P11_ARGUMENTS_BAD, "%s: bad argument", where);
    // The index counts the token's sets as its listing does, so that a set
    // removed before another leaves no gap in the names.
    const std::vector<std::string> sets = Sets();
    if (static_cast<size_t>(index) >= sets.size())
        return Fail(TV_P11_ARGUMENTS_BAD, "%s: no set %d", where, index);
    const std::string& folder = sets[static_cast<size_t>(index)];
    for (size_t i = 0; names[i]; ++i) {
        uint32_t capacity = lengths[i] ? lengths[i] : TV_TOKEN_ITEM_SIZE;
        Bytes item;
        lengths[i] = 0;
        if (!ReadWholeFile(folder + "\\" + names[i], item)) continue;
        if (!buffers[i] || item.size() > capacity)
            return Fail(TV_P11_ARGUMENTS_BAD, "%s: item %s does not fit", where, names[i]);
        std::memcpy(buffers[i], item.data(), item.size());
        lengths[i] = static_cast<uint32_t>(item.size());
    }
    return 0;
}

// "TVTOKEN:<token folder>|<set folder name>"
std::string ReferenceFolder(const uint8_t* reference, uint32_t length) {
    std::string text(reinterpret_cast<const char*>(reference),
                     strnlen(reinterpret_cast<const char*>(reference), length));
    if (text.rfind(kReferencePrefix, 0) != 0) return {};
    text = text.substr(sizeof(kReferencePrefix) - 1);
    size_t bar = text.find('|');
    if (bar == std::string::npos) return {};
    return text.substr(0, bar) + "\\" + text.substr(bar + 1);
}

std::string SlotFolder(int slot) {
    char name[16];
    std::snprintf(name, sizeof(name), "\\set%02d", slot);
    return g_session.folder + name;
}

std::string FreeSetFolder() {
    for (int i = 0; i < kMaxSets; ++i)
        if (!FileExists(SlotFolder(i) + "\\signcert")) return SlotFolder(i);
    return {};
}

// One pair into a set's folder: the key under the session's PIN, the
// certificate, and the reference that names the key; the set's DN with the
// signing pair.
int WritePair(const std::string& folder, bool km, const Bytes& certificate, EVP_PKEY* key,
              const KeyRandomInfo* r, std::string& reference) {
    X509Ptr cert = ParseCertificate(certificate);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "token: unreadable certificate");
    std::string sub = km ? "\\km" : "";
    MakeFolders(folder + sub);
    Bytes protectedKey;
    if (int rc = EncryptKey(key, r, g_session.pin.str(), protectedKey)) return rc;
    std::string setName = folder.substr(folder.find_last_of('\\') + 1) + sub;
    reference = std::string(kReferencePrefix) + g_session.folder + "|" + setName;
    std::string dn = DnText(X509_get_subject_name(cert.get()));
    bool ok =
        WriteWholeFile(folder + sub + "\\key.p8", protectedKey) &&
        WriteWholeFile(folder + (km ? "\\kmcert" : "\\signcert"), certificate) &&
        WriteWholeFile(folder + (km ? "\\kmkey" : "\\signkey"), Bytes(reference.begin(), reference.end())) &&
        (km || WriteWholeFile(folder + "\\dn", Bytes(dn.begin(), dn.end())));
    return ok ? 0 : Fail(TV_P11_DEVICE_MEMORY, "token: set not written");
}

} // namespace

std::string TokenSetFolder(const uint8_t* reference, uint32_t length) {
    std::string folder = ReferenceFolder(reference, length);
    // A key-management reference names the pair's subfolder of the set.
    if (folder.size() > 3 && folder.compare(folder.size() - 3, 3, "\\km") == 0)
        folder.resize(folder.size() - 3);
    return folder;
}

void TokenDropSet(const std::string& folder) {
    for (const std::string& sub : {folder + "\\km", folder}) {
        for (const std::string& f : ListFiles(sub, "*")) ::DeleteFileA(f.c_str());
        ::RemoveDirectoryA(sub.c_str());
    }
}

int TokenPutSet(const Bytes& signCertificate, EVP_PKEY* signKey, const Bytes& kmCertificate, EVP_PKEY* kmKey,
                const KeyRandomInfo* r, const std::string& replacing, TokenSet& out) {
    if (!g_session.user) return Fail(TV_P11_USER_NOT_LOGGED_IN, "token: new set without a login");
    out.folder = FreeSetFolder();
    if (out.folder.empty()) return Fail(TV_P11_DEVICE_MEMORY, "token: full");
    int rc = WritePair(out.folder, false, signCertificate, signKey, r, out.signReference);
    if (rc == 0) rc = WritePair(out.folder, true, kmCertificate, kmKey, r, out.kmReference);
    if (rc) {
        TokenDropSet(out.folder);
        return rc;
    }
    // Named by its place among the sets that stay: the one it replaces goes.
    int place = 0;
    for (const std::string& set : Sets()) {
        if (set == out.folder) break;
        if (set != replacing) ++place;
    }
    char location[32];
    std::snprintf(location, sizeof(location), "HSM%02dS%08x", place, TokenId(g_session.folder));
    out.location = location;
    return 0;
}

// A token set's key: the reference names it, the session's PIN opens it.
bool TokenKey(const uint8_t* reference, uint32_t length, const std::string& pin, KeyPtr& key,
              KeyRandomInfo* r, int& rc) {
    std::string folder = ReferenceFolder(reference, length);
    if (folder.empty()) return false;
    if (pin.empty() && !g_session.user) {
        rc = Fail(TV_P11_USER_NOT_LOGGED_IN, "token: key used without a login");
        return true;
    }
    Bytes encrypted;
    if (!ReadWholeFile(folder + "\\key.p8", encrypted)) {
        rc = Fail(TV_P11_ARGUMENTS_BAD, "token: key object missing");
        return true;
    }
    rc = DecryptKey(encrypted, pin.empty() ? g_session.pin.str() : pin, key, r);
    return true;
}

} // namespace cm

using namespace cm;

extern "C" {

int __cdecl cert_HSM_LibManager(int operation, TokenLibRequest* request, uint32_t flags) {
    switch (operation) {
    case TV_TOKEN_LOGIN:
        return Login(request, false, flags);
    case TV_TOKEN_LIST:
        if (!request) return Fail(TV_P11_ARGUMENTS_BAD, "token list: request null");
        if (g_session.folder.empty()) return Fail(TV_P11_USER_NOT_LOGGED_IN, "token list: not logged in");
        request->tokenId = TokenId(g_session.folder);
        request->setCount = static_cast<int32_t>(Sets().size());
        return 0;
    case TV_TOKEN_END_SESSION:
        EndSession();
        return 0;
    case TV_TOKEN_SPACE_CHECK:
        if (g_session.folder.empty()) return Fail(TV_P11_USER_NOT_LOGGED_IN, "token space: not logged in");
        return Sets().size() >= static_cast<size_t>(kMaxSets) ? Fail(TV_P11_DEVICE_MEMORY, "token: full") : 0;
    default:
        return Fail(TV_P11_ARGUMENTS_BAD, "cert_HSM_LibManager: operation %d", operation);
    }
}

int __cdecl cert_USIM_LibManager(int operation, TokenLibRequest* request, uint32_t flags) {
    if (operation != TV_TOKEN_LOGIN) return cert_HSM_LibManager(operation, request, 0);
    return Login(request, true, flags);
}

int __cdecl cert_HSM_read(TokenLibRequest*, int tokenIndex, const char* const* names, uint8_t** buffers,
                          uint32_t* lengths) {
    return ReadItems(tokenIndex, names, buffers, lengths, "cert_HSM_read");
}

int __cdecl cert_USIM_read(TokenLibRequest*, int slot, const char* const* names, uint8_t** buffers,
                           uint32_t* lengths) {
    return ReadItems(slot, names, buffers, lengths, "cert_USIM_read");
}

int __cdecl cert_HSM_ObjectManager(const uint8_t* keyReference, uint32_t referenceLength, const char* command,
                                   uint32_t* length, uint8_t** data) {
    if (!keyReference || !referenceLength || !command)
        return Fail(TV_P11_ARGUMENTS_BAD, "cert_HSM_ObjectManager: null argument");
    if (!g_session.user) return Fail(TV_P11_USER_NOT_LOGGED_IN, "cert_HSM_ObjectManager: not logged in");
    std::string folder = ReferenceFolder(keyReference, referenceLength);
    if (folder.empty() || ::GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return Fail(TV_P11_ARGUMENTS_BAD, "cert_HSM_ObjectManager: no such object");
    if (std::strcmp(command, "D") == 0) {
        const std::string set = TokenSetFolder(keyReference, referenceLength);
        TokenDropSet(set);
        return ::GetFileAttributesA(set.c_str()) == INVALID_FILE_ATTRIBUTES
                   ? 0
                   : Fail(TV_P11_ARGUMENTS_BAD, "cert_HSM_ObjectManager: not deleted");
    }
    if (std::strcmp(command, "ER") == 0) {
        if (!length || !data) return Fail(TV_P11_ARGUMENTS_BAD, "cert_HSM_ObjectManager: out null");
        KeyPtr key;
        KeyRandomInfo r{};
        int rc = 0;
        TokenKey(keyReference, referenceLength, "", key, &r, rc);
        if (rc) return rc;
        if (r.kind != TV_R_PRESENT && r.kind != TV_R_OLD_FORM)
            return Fail(TV_CORE_ERR_IDENTITY, "token: the key holds no R");
        auto* out = static_cast<uint8_t*>(Allocate(r.length));
        if (!out) return Fail(TV_CORE_ERR_NO_MEMORY, "token: out of memory");
        std::memcpy(out, r.r, r.length);
        *data = out;
        *length = r.length;
        OPENSSL_cleanse(&r, sizeof(r));
        return 0;
    }
    return Fail(TV_P11_ARGUMENTS_BAD, "cert_HSM_ObjectManager: command %s", command);
}

int __cdecl cert_export_HSM(const char* password, const CertBlob* key, const CertBlob* certificate, int km) {
    if (BlobEmpty(key) || BlobEmpty(certificate) || (km != 0 && km != 1))
        return Fail(TV_P11_ARGUMENTS_BAD, "cert_export_HSM: bad argument");
    if (!g_session.user) return Fail(TV_P11_USER_NOT_LOGGED_IN, "cert_export_HSM: not logged in");
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_export_HSM: unreadable certificate");
    Secret text;
    if (!PasswordText(password, text))
        return Fail(TV_CORE_ERR_WRONG_PASSWORD, "cert_export_HSM: password value");
    KeyPtr pkey;
    KeyRandomInfo r{};
    int rc = DecryptKey(BlobBytes(key), text.str(), pkey, &r);
    if (rc) return rc;
    // A key-management pair joins the set made last; a signing pair opens a new one.
    std::vector<std::string> sets = Sets();
    std::string folder;
    if (km) {
        if (sets.empty())
            return Fail(TV_P11_ARGUMENTS_BAD, "cert_export_HSM: no set for the key-management pair");
        folder = sets.back();
    } else {
        folder = FreeSetFolder();
        if (folder.empty()) return Fail(TV_P11_DEVICE_MEMORY, "cert_export_HSM: token full");
    }
    std::string reference;
    rc = WritePair(folder, km != 0, BlobBytes(certificate), pkey.get(), &r, reference);
    OPENSSL_cleanse(&r, sizeof(r));
    return rc;
}

int __cdecl cert_verifyTrustedToken(const CertBlob* root, const char* driver, const char* signatureFile,
                                    const char* programs) {
    if (BlobEmpty(root) || !driver || !*driver || !signatureFile || !*signatureFile)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_verifyTrustedToken: null argument");
    InitCrypto();
    std::string path = driver;
    bool absolute = path.size() > 2 && (path[1] == ':' || path[0] == '\\');
    if (!absolute) {
        if (programs && *programs) {
            path = std::string(programs) + "\\" + driver;
        } else {
            char system[MAX_PATH] = {};
            ::GetSystemDirectoryA(system, MAX_PATH);
            path = std::string(system) + "\\" + driver;
        }
    }
    Bytes module, signature;
    if (!ReadWholeFile(path, module))
        return Fail(TV_CORE_ERR_FILE_MISSING, "cert_verifyTrustedToken: no driver %s", path.c_str());
    if (!ReadWholeFile(signatureFile, signature))
        return Fail(TV_CORE_ERR_FILE_MISSING, "cert_verifyTrustedToken: no signature");
    X509Ptr anchor = ParseCertificate(root->data, root->length);
    if (!anchor) return Fail(TV_CORE_ERR_BAD_DATA, "cert_verifyTrustedToken: unreadable root");
    const unsigned char* p = signature.data();
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(signature.size())));
    if (!cms) return Fail(TV_CORE_ERR_BAD_DATA, "cert_verifyTrustedToken: signature unreadable");
    StorePtr store(X509_STORE_new());
    X509_STORE_add_cert(store.get(), anchor.get());
    X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
    BioPtr content(BIO_new_mem_buf(module.data(), static_cast<int>(module.size())));
    int ok = CMS_verify(cms.get(), nullptr, store.get(), content.get(), nullptr, CMS_BINARY);
    ERR_clear_error();
    return ok == 1 ? 0
                   : Fail(TV_CORE_ERR_SIGNATURE, "cert_verifyTrustedToken: %s is not signed under the root",
                          driver);
}

// Development only: attaches a new soft token (or USIM) with its PIN,
// replacing one of the same driver name.
int __cdecl dev_TokenCreate(const char* driver, const char* pin, int usim) {
    if (!driver || !*driver || !pin) return Fail(TV_P11_ARGUMENTS_BAD, "dev_TokenCreate: null argument");
    InitCrypto();
    std::string folder = TokenFolder(driver, usim != 0);
    MakeFolders(folder);
    for (int i = 0; i < kMaxSets; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "\\set%02d", i);
        for (const std::string& sub : {std::string(), std::string("\\km")})
            for (const std::string& f : ListFiles(folder + name + sub, "*")) ::DeleteFileA(f.c_str());
        ::RemoveDirectoryA((folder + name + "\\km").c_str());
        ::RemoveDirectoryA((folder + name).c_str());
    }
    uint8_t salt[8];
    RAND_bytes(salt, sizeof(salt));
    PinRecord record;
    record.salt = LowerHex(salt, sizeof(salt));
    Bytes hash = PinHash(record.salt, pin);
    record.hash = LowerHex(hash.data(), hash.size());
    record.tries = kPinTries;
    ::DeleteFileA((folder + kConditionFile).c_str());
    if (g_session.folder == folder) EndSession();
    return WritePin(folder, record) ? 0 : Fail(TV_P11_DEVICE_MEMORY, "dev_TokenCreate: not written");
}

// Development only: gives an attached token (or USIM) a condition that its
// logins report (TV_P11_PIN_EXPIRED, TV_P11_TWO_TOKENS, for a USIM also
// TV_P11_USIM_CANCELLED), or clears it with 0. A new token has none.
int __cdecl dev_TokenSetCondition(const char* driver, int usim, int condition) {
    if (!driver || !*driver) return Fail(TV_P11_ARGUMENTS_BAD, "dev_TokenSetCondition: null argument");
    const bool known = condition == 0 || condition == TV_P11_PIN_EXPIRED || condition == TV_P11_TWO_TOKENS ||
                       (usim && condition == TV_P11_USIM_CANCELLED);
    if (!known) return Fail(TV_P11_ARGUMENTS_BAD, "dev_TokenSetCondition: condition %d", condition);
    const std::string folder = TokenFolder(driver, usim != 0);
    PinRecord record;
    if (!ReadPin(folder, record))
        return Fail(TV_P11_TOKEN_NOT_PRESENT, "dev_TokenSetCondition: none attached for %s", driver);
    if (condition == 0) {
        ::DeleteFileA((folder + kConditionFile).c_str());
        return 0;
    }
    const std::string text = std::to_string(condition);
    return WriteWholeFile(folder + kConditionFile, Bytes(text.begin(), text.end()))
               ? 0
               : Fail(TV_P11_DEVICE_MEMORY, "dev_TokenSetCondition: not written");
}

} // extern "C"
