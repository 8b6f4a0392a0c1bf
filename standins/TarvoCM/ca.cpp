// The local certification authority: its state lives in the user's profile;
// it issues, reissues, renews, suspends and revokes, serves the directory and
// the revocation lists, and validation asks it for revocation.
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>

#include "standins/TarvoCM/internal.h"

namespace cm {

namespace {

constexpr long kUserValidityDays = 365;
constexpr size_t kRandomBytes = 20;
constexpr uint32_t kFirstSerial = 1000;
// A policy of no certificate class, so that nothing treats these as special.
const char* const kDefaultPolicy = "1.2.410.999999.1.1.1";
const char* const kCpsAddress = "http://www.kestrelia.example/cps";
const char* const kCrlAddress = "http://127.0.0.1/crl/kestrelia-ca.crl";

std::string CaFolder() {
    std::string folder = StateFolder() + "\\ca";
    MakeFolders(folder + "\\certs");
    return folder;
}

std::string ReadText(const std::string& path) {
    Bytes b;
    if (!ReadWholeFile(path, b)) return {};
    return std::string(b.begin(), b.end());
}

// A record the authority rewrites from what it read: a file not there yet is
// empty, but one that is there and cannot be read is no empty record, or the
// rewrite would drop what it held.
bool ReadRecord(const std::string& path, std::string& text) {
    text.clear();
    if (!FileExists(path)) return true;
    Bytes b;
    if (!ReadWholeFile(path, b)) return false;
    text.assign(b.begin(), b.end());
    return true;
}

bool WriteText(const std::string& path, const std::string& text) {
    return WriteWholeFile(path, Bytes(text.begin(), text.end()));
}

KeyPtr ReadPemKey(const std::string& path) {
    Bytes b;
    if (!ReadWholeFile(path, b)) return nullptr;
    BioPtr bio(BIO_new_mem_buf(b.data(), static_cast<int>(b.size())));
    KeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    return key;
}

bool CopyFile(const std::string& from, const std::string& to) {
    Bytes b;
    return ReadWholeFile(from, b) && WriteWholeFile(to, b);
}

// The index: one line per issued certificate, "serial<TAB>status".
bool ReadIndex(std::map<uint32_t, char>& index) {
    index.clear();
    std::string text;
    if (!ReadRecord(CaFolder() + "\\index.txt", text)) return false;
    std::istringstream in(text);
    uint32_t serial = 0;
    char status = 0;
    while (in >> serial >> status) index[serial] = status;
    return true;
}

std::map<uint32_t, char> ReadIndex() {
    std::map<uint32_t, char> index;
    ReadIndex(index);
    return index;
}

// The next serial, counted on in the authority's records.
bool TakeSerial(uint32_t& serial) {
    const std::string path = CaFolder() + "\\serial.txt";
    std::string text;
    if (!ReadRecord(path, text)) return false;
    serial = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    if (serial < kFirstSerial) serial = kFirstSerial;
    return WriteText(path, std::to_string(serial + 1));
}

bool WriteIndex(const std::map<uint32_t, char>& index) {
    std::string text;
    for (const auto& [serial, status] : index) text += std::to_string(serial) + "\t" + status + "\n";
    return WriteText(CaFolder() + "\\index.txt", text);
}

uint32_t SerialOf(X509* cert) {
    long v = ASN1_INTEGER_get(X509_get0_serialNumber(cert));
    return v > 0 ? static_cast<uint32_t>(v) : 0;
}

bool IssuedByCa(X509* cert, const CaCertificates& ca) {
    return X509_NAME_cmp(X509_get_issuer_name(cert), X509_get_subject_name(ca.ca.get())) == 0 &&
           X509_verify(cert, X509_get0_pubkey(ca.ca.get())) == 1;
}

std::string RootFileName(X509* cert) {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    char* dec = bn ? BN_bn2dec(bn) : nullptr;
    std::string name = SubjectKeyIdHex(cert) + "_" + (dec ? dec : "0") + ".der";
    OPENSSL_free(dec);
    BN_free(bn);
    return name;
}

std::string HomeFolder(uint32_t caId, int medium, int position) {
    char* text = cert_CaHomeDirectory(caId, medium, position);
    std::string folder = text ? text : "";
    cert_MemFree(text);
    return folder;
}

// An applicant registered with the CA: reference number, authorisation code,
// subject DN, registration number (may be empty) and policy OID.
struct Applicant {
    std::string reference, code, dn, number, policy;
};

std::vector<Applicant> ReadApplicants() {
    std::vector<Applicant> list;
    std::istringstream in(ReadText(CaFolder() + "\\applicants.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        std::string part;
        while (std::getline(fields, part, '\t')) f.push_back(part);
        if (f.size() >= 3)
            list.push_back({f[0], f[1], f[2], f.size() > 3 ? f[3] : "", f.size() > 4 ? f[4] : ""});
    }
    return list;
}

// A ready key from the seed pool, else a fresh one.
KeyPtr NextUserKey() {
    std::string counter = CaFolder() + "\\pool.txt";
    std::string count;
    if (!ReadRecord(counter, count)) return nullptr;
    int used = std::atoi(count.c_str());
    std::vector<std::string> pool = ListFiles(SeedFolder(), "user*.key");
    if (used < static_cast<int>(pool.size())) {
        KeyPtr key = ReadPemKey(pool[static_cast<size_t>(used)]);
        WriteText(counter, std::to_string(used + 1));
        if (key) return key;
    }
    return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048)));
}

bool AddName(X509_NAME* name, const std::string& dn) {
    std::vector<std::pair<std::string, std::string>> parts;
    std::istringstream in(dn);
    std::string part;
    while (std::getline(in, part, ',')) {
        size_t eq = part.find('=');
        if (eq == std::string::npos || eq == 0) return false;
        std::string key = part.substr(0, eq);
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        static const std::map<std::string, std::string> fields = {
            {"cn", "CN"}, {"ou", "OU"}, {"o", "O"},           {"c", "C"},
            {"l", "L"},   {"st", "ST"}, {"e", "emailAddress"}};
        auto f = fields.find(key);
        if (f == fields.end()) return false;
        parts.emplace_back(f->second, Cp949ToUtf8(part.substr(eq + 1)));
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (!X509_NAME_add_entry_by_txt(name, it->first.c_str(), MBSTRING_UTF8,
                                        reinterpret_cast<const unsigned char*>(it->second.c_str()), -1, -1,
                                        0))
            return false;
    }
    return !parts.empty();
}

bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

bool AddPolicy(X509* cert, const std::string& oid) {
    POLICYINFO* info = POLICYINFO_new();
    info->policyid = OBJ_txt2obj(oid.c_str(), 1);
    POLICYQUALINFO* cps = POLICYQUALINFO_new();
    cps->pqualid = OBJ_nid2obj(NID_id_qt_cps);
    cps->d.cpsuri = ASN1_IA5STRING_new();
    ASN1_STRING_set(cps->d.cpsuri, kCpsAddress, -1);
    POLICYQUALINFO* notice = POLICYQUALINFO_new();
    notice->pqualid = OBJ_nid2obj(NID_id_qt_unotice);
    notice->d.usernotice = USERNOTICE_new();
    notice->d.usernotice->exptext = ASN1_STRING_type_new(V_ASN1_UTF8STRING);
    std::string text = Cp949ToUtf8("이 인증서는 개발용입니다 (development certificate)");
    ASN1_STRING_set(notice->d.usernotice->exptext, text.data(), static_cast<int>(text.size()));
    info->qualifiers = sk_POLICYQUALINFO_new_null();
    sk_POLICYQUALINFO_push(info->qualifiers, cps);
    sk_POLICYQUALINFO_push(info->qualifiers, notice);
    CERTIFICATEPOLICIES* policies = sk_POLICYINFO_new_null();
    sk_POLICYINFO_push(policies, info);
    bool ok = info->policyid && X509_add1_ext_i2d(cert, NID_certificate_policies, policies, 0, 0) == 1;
    CERTIFICATEPOLICIES_free(policies);
    return ok;
}

struct Issued {
    X509Ptr cert;
    KeyPtr pair;
    Bytes key; // encrypted
};

// A signing certificate, or with keyManagement the key-management one of the
// same holder; both keys carry the holder's R.
int IssueCertificate(const CaCertificates& ca, const std::string& dn, const std::string& number,
                     const std::string& policy, const std::string& password, const KeyRandomInfo& r,
                     bool keyManagement, Issued& out) {
    KeyPtr key = NextUserKey();
    if (!key) return Fail(TV_CORE_ERR_CRYPTO, "CA: no key pair");

    uint32_t serial = 0;
    if (!TakeSerial(serial)) return Fail(TV_CORE_ERR_FILE_WRITE, "CA: serial");

    X509Ptr cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(serial));
    X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.ca.get()));
    if (!AddName(X509_get_subject_name(cert.get()), dn))
        return Fail(TV_CORE_ERR_CA_REFUSED, "CA: bad DN %s", dn.c_str());
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_time_adj_ex(X509_getm_notAfter(cert.get()), kUserValidityDays, 0, nullptr);
    X509_set_pubkey(cert.get(), key.get());
    bool ok = AddExtension(cert.get(), ca.ca.get(), NID_basic_constraints, "critical,CA:FALSE") &&
              AddExtension(cert.get(), ca.ca.get(), NID_key_usage,
                           keyManagement ? "critical,keyEncipherment"
                                         : "critical,digitalSignature,nonRepudiation") &&
              AddExtension(cert.get(), ca.ca.get(), NID_subject_key_identifier, "hash") &&
              AddExtension(cert.get(), ca.ca.get(), NID_authority_key_identifier, "keyid") &&
              AddExtension(cert.get(), ca.ca.get(), NID_crl_distribution_points,
                           (std::string("URI:") + kCrlAddress).c_str()) &&
              AddPolicy(cert.get(), policy.empty() ? kDefaultPolicy : policy);
    if (ok && !number.empty() && !keyManagement)
        ok = AddIdentity(cert.get(), CommonName(X509_get_subject_name(cert.get())), number, r);
    if (!ok) return Fail(TV_CORE_ERR_CRYPTO, "CA: extensions");
    if (X509_sign(cert.get(), ca.caKey.get(), EVP_sha256()) <= 0)
        return Fail(TV_CORE_ERR_CRYPTO, "CA: signing");
    int rc = EncryptKey(key.get(), &r, password, out.key);
    if (rc) return rc;
    Bytes der = CertificateDer(cert.get());
    if (!WriteWholeFile(CaFolder() + "\\certs\\" + std::to_string(serial) + ".der", der))
        return Fail(TV_CORE_ERR_FILE_WRITE, "CA: certificate not stored");
    out.cert = std::move(cert);
    out.pair = std::move(key);
    return 0;
}

// Results waiting for their confirmation.
enum class CaOperation { Issue, KeyNew, CertNew, Suspend, Revoke };
struct PendingResult {
    CaOperation operation;
    std::vector<uint32_t> serials;    // the new certificates
    std::vector<uint32_t> oldSerials; // the certificates they replace or acted on
    std::string folder;               // where the new set was written on a disk
    std::string tokenSet;             // or on a token
    std::string replacedTokenSet;     // the token set the new one replaces
};
std::map<uint32_t, PendingResult> g_pending;
uint32_t g_nextHandle = 1;

uint32_t AddPending(PendingResult result) {
    uint32_t handle = g_nextHandle++;
    g_pending[handle] = std::move(result);
    return handle;
}

bool IsDiskMedium(int medium) {
    return medium == TV_MEDIUM_HARDDISK || medium == TV_MEDIUM_DISKETTE ||
           medium >= TV_MEDIUM_REMOVABLE_FIRST;
}

bool IsTokenMedium(int medium) {
    return medium == TV_MEDIUM_PKCS11 || medium == TV_MEDIUM_USIM;
}

// A set's files go under temporary names beside it first and are put in
// place together: whatever fails, the folder holds the set that was there or
// the new one, whole.
int WriteSetFiles(const std::string& folder, const std::vector<std::pair<const char*, const Bytes*>>& files) {
    MakeFolders(folder);
    auto path = [&](const char* name, const char* suffix) { return folder + "\\" + name + suffix; };
    auto dropAll = [&](const char* suffix) {
        for (const auto& file : files) ::DeleteFileA(path(file.first, suffix).c_str());
    };
    for (const auto& [name, data] : files) {
        if (!WriteWholeFile(path(name, ".new"), *data)) {
            dropAll(".new");
            return Fail(TV_CORE_ERR_FILE_WRITE, "CA: set not written to %s", folder.c_str());
        }
    }
    std::vector<bool> hadOld(files.size(), false);
    size_t placed = 0;
    for (; placed < files.size(); ++placed) {
        const std::string target = path(files[placed].first, "");
        hadOld[placed] = FileExists(target);
        if (hadOld[placed] && !::MoveFileExA(target.c_str(), path(files[placed].first, ".old").c_str(),
                                             MOVEFILE_REPLACE_EXISTING))
            break;
        if (!::MoveFileExA(path(files[placed].first, ".new").c_str(), target.c_str(), 0)) {
            if (hadOld[placed])
                ::MoveFileExA(path(files[placed].first, ".old").c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING);
            break;
        }
    }
    if (placed < files.size()) {
        // What was put in place goes back to what was there.
        for (size_t i = 0; i < placed; ++i) {
            const std::string target = path(files[i].first, "");
            if (hadOld[i])
                ::MoveFileExA(path(files[i].first, ".old").c_str(), target.c_str(),
                              MOVEFILE_REPLACE_EXISTING);
            else
                ::DeleteFileA(target.c_str());
        }
        dropAll(".new");
        return Fail(TV_CORE_ERR_FILE_WRITE, "CA: set not put in place in %s", folder.c_str());
    }
    // What was there waits beside it until the authority confirms.
    return 0;
}

const char* const kSetFiles[] = {"signCert.der", "signPri.key", "kmCert.der", "kmPri.key"};

// Once the authority has answered: a confirmed set drops what it replaced;
// an unconfirmed one, which the authority does not know, gives way to the
// set that was there, or to nothing.
void SettleSetFiles(const std::string& folder, bool confirmed) {
    for (const char* name : kSetFiles) {
        const std::string target = folder + "\\" + name, old = target + ".old";
        if (confirmed)
            ::DeleteFileA(old.c_str());
        else if (FileExists(old))
            ::MoveFileExA(old.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
        else
            ::DeleteFileA(target.c_str());
    }
    if (!confirmed) ::RemoveDirectoryA(folder.c_str());
}

void FillBlock(CertKeySetBlock& block, const std::string& dn, const Bytes& certificate, const Bytes& key,
               uint8_t medium, const char* location) {
    std::memcpy(block.certificate, certificate.data(), certificate.size());
    block.certificateLength = static_cast<uint32_t>(certificate.size());
    std::memset(block.privateKey, 0, sizeof(block.privateKey));
    std::memcpy(block.privateKey, key.data(), key.size());
    block.privateKeyLength = static_cast<uint32_t>(key.size());
    std::memset(block.subjectDn, 0, sizeof(block.subjectDn));
    std::strncpy(block.subjectDn, dn.c_str(), sizeof(block.subjectDn) - 1);
    std::memset(block.location, 0, sizeof(block.location));
    std::strncpy(block.location, location, sizeof(block.location) - 1);
    block.medium = medium;
}

// The new set where the caller aimed it. A disk is written here and a token
// takes the set onto itself; a card, a USB key or the cloud store is the
// caller's to write, so nothing of the set is put on this PC for them: a
// copy on the hard disk would stand where the user's own set of the same DN
// may be. Both blocks of the context receive the set.
int PlaceNewSet(SD_API_CONTEXT_NEW* context, const std::string& dn, const Issued& signing,
                const Issued& keyManagement, const KeyRandomInfo& r, PendingResult& result) {
    CertKeySetBlock& sign = context->sign;
    const Bytes signDer = CertificateDer(signing.cert.get()),
                kmDer = CertificateDer(keyManagement.cert.get());
    for (const Bytes* b : {&signDer, &kmDer, &signing.key, &keyManagement.key})
        if (b->size() > sizeof(sign.privateKey) || b->size() > sizeof(sign.certificate))
            return Fail(TV_CORE_ERR_TOO_LONG, "CA: set does not fit the context");
    const uint8_t target = sign.targetMedium;
    uint8_t medium = sign.medium;
    std::string location(sign.location, strnlen(sign.location, sizeof(sign.location)));
    Bytes signKey = signing.key, kmKey = keyManagement.key;
    if (IsDiskMedium(target)) {
        std::string home = HomeFolder(TV_CA_OWN, target, 0);
        if (home.empty()) return Fail(TV_CORE_ERR_FILE_WRITE, "CA: no home folder for medium %d", target);
        result.folder = home + "\\User\\" + dn;
        if (int rc = WriteSetFiles(result.folder, {{"signCert.der", &signDer},
                                                   {"signPri.key", &signing.key},
                                                   {"kmCert.der", &kmDer},
                                                   {"kmPri.key", &keyManagement.key}}))
            return rc;
        medium = target;
        location = dn;
    } else if (IsTokenMedium(target)) {
        // A set renewed or reissued on the token replaces its old one there.
        if (IsTokenMedium(sign.medium))
            result.replacedTokenSet = TokenSetFolder(sign.privateKey, sign.privateKeyLength);
        TokenSet placed;
        if (int rc = TokenPutSet(signDer, signing.pair.get(), kmDer, keyManagement.pair.get(), &r,
                                 result.replacedTokenSet, placed))
            return rc;
        result.tokenSet = placed.folder;
        medium = target;
        location = placed.location;
        signKey.assign(placed.signReference.begin(), placed.signReference.end());
        kmKey.assign(placed.kmReference.begin(), placed.kmReference.end());
    }
    // The new set opens with the password it was made under.
    if (sign.newPassword.bytes[0] != 0) sign.password = sign.newPassword;
    FillBlock(sign, dn, signDer, signKey, medium, location.c_str());
    // The key-management pair shares the holder, medium and password.
    context->km = sign;
    FillBlock(context->km, dn, kmDer, kmKey, medium, location.c_str());
    return 0;
}

std::string TrimmedField(const char* field, size_t size) {
    std::string s(field, strnlen(field, size));
    while (s.size() > 1 && s.back() == ' ') s.pop_back();
    return s;
}

// The password of a new set: the new password, else the current one.
bool NewSetPassword(const CertKeySetBlock* block, Secret& password) {
    const char* value = reinterpret_cast<const char*>(block->newPassword.bytes);
    if (block->newPassword.bytes[0] == 0) value = reinterpret_cast<const char*>(block->password.bytes);
    return PasswordText(value, password) && !password.str().empty();
}

// The set the CA acts on: its certificate must be one of ours in force, and
// the holder proves the key with the set's password.
int ExistingSet(const CaCertificates& ca, const CertKeySetBlock* block, X509Ptr& cert, bool allowSuspended) {
    if (block->certificateLength == 0 || block->certificateLength > sizeof(block->certificate))
        return Fail(TV_CORE_ERR_NO_SET, "CA: no certificate in the context");
    cert = ParseCertificate(block->certificate, block->certificateLength);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "CA: unreadable certificate");
    if (!IssuedByCa(cert.get(), ca))
        return Fail(TV_CORE_ERR_CA_REFUSED, "CA: certificate of another authority");
    char status = CaStatus(cert.get());
    if (status == 'R') return Fail(TV_CORE_ERR_CERT_REVOKED, "CA: certificate is revoked");
    if (status == 'S' && !allowSuspended)
        return Fail(TV_CORE_ERR_CERT_SUSPENDED, "CA: certificate is suspended");
    if (status == 0) return Fail(TV_CORE_ERR_CA_REFUSED, "CA: certificate unknown to the CA");
    KeyPtr key;
    int rc = SetKey(block, key, nullptr);
    if (rc) return rc;
    if (X509_check_private_key(cert.get(), key.get()) != 1)
        return Fail(TV_CORE_ERR_CA_REFUSED, "CA: key does not belong to the certificate");
    return 0;
}

// Every CA operation starts here: a context, and the CA's state.
bool OpenCa(const SD_API_CONTEXT_NEW* context, CaCertificates& ca) {
    if (!context) {
        Fail(TV_CORE_ERR_ARGUMENT, "CA: context null");
        return false;
    }
    if (!CaAddressIsLocal()) {
        Fail(TV_CORE_ERR_CA_UNREACHABLE, "CA: no answer from the configured address");
        return false;
    }
    InitCrypto();
    return LoadCa(ca) == 0;
}

// The serials of the context's signing certificate and, when the context
// holds one of ours, its key-management certificate.
std::vector<uint32_t> HolderSerials(const CaCertificates& ca, const SD_API_CONTEXT_NEW* context) {
    std::vector<uint32_t> serials;
    for (const CertKeySetBlock* block : {&context->sign, &context->km}) {
        if (block == &context->km && context->keySetKind == TV_KEYSET_SIGN_ONLY) continue;
        if (block->certificateLength == 0 || block->certificateLength > sizeof(block->certificate)) continue;
        X509Ptr cert = ParseCertificate(block->certificate, block->certificateLength);
        if (cert && IssuedByCa(cert.get(), ca)) serials.push_back(SerialOf(cert.get()));
    }
    return serials;
}

uint32_t NewSet(SD_API_CONTEXT_NEW* context, CaOperation operation) {
    CaCertificates ca;
    if (!OpenCa(context, ca)) return 0;
    CertKeySetBlock* block = &context->sign;
    std::string dn, number, policy;
    std::vector<uint32_t> oldSerials;
    if (operation == CaOperation::Issue) {
        std::string reference = TrimmedField(block->referenceNumber, sizeof(block->referenceNumber));
        std::string code = TrimmedField(block->authorisationCode, sizeof(block->authorisationCode));
        for (const Applicant& a : ReadApplicants()) {
            if (a.reference == reference && a.code == code) {
                dn = a.dn;
                number = a.number;
                policy = a.policy;
            }
        }
        if (dn.empty()) {
            Fail(TV_CORE_ERR_CA_REFUSED, "CA: reference number or authorisation code refused");
            return 0;
        }
    } else {
        X509Ptr old;
        if (ExistingSet(ca, block, old, false)) return 0;
        dn = DnText(X509_get_subject_name(old.get()));
        oldSerials = HolderSerials(ca, context);
        for (const Applicant& a : ReadApplicants())
            if (a.dn == dn) number = a.number, policy = a.policy;
    }
    Secret password;
    if (!NewSetPassword(block, password)) {
        Fail(TV_CORE_ERR_ARGUMENT, "CA: no password for the new set");
        return 0;
    }
    KeyRandomInfo r{};
    r.kind = TV_R_PRESENT;
    r.length = kRandomBytes;
    if (RAND_bytes(r.r, static_cast<int>(kRandomBytes)) != 1) {
        Fail(TV_CORE_ERR_CRYPTO, "CA: random");
        return 0;
    }
    Issued signing, keyManagement;
    const bool notIssued = IssueCertificate(ca, dn, number, policy, password.str(), r, false, signing) ||
                           IssueCertificate(ca, dn, number, policy, password.str(), r, true, keyManagement);
    if (notIssued) {
        // A certificate the authority could not record holds no serial.
        OPENSSL_cleanse(&r, sizeof(r));
        return 0;
    }
    PendingResult result{operation,  {SerialOf(signing.cert.get()), SerialOf(keyManagement.cert.get())},
                         oldSerials, {},
                         {},         {}};
    const bool placed = PlaceNewSet(context, dn, signing, keyManagement, r, result) == 0;
    OPENSSL_cleanse(&r, sizeof(r));
    if (!placed) return 0;
    context->keySetKind = TV_KEYSET_BOTH;
    return AddPending(std::move(result));
}

uint32_t ChangeStatus(SD_API_CONTEXT_NEW* context, CaOperation operation) {
    CaCertificates ca;
    if (!OpenCa(context, ca)) return 0;
    X509Ptr cert;
    if (ExistingSet(ca, &context->sign, cert, operation == CaOperation::Revoke)) return 0;
    std::map<uint32_t, char> index;
    if (!ReadIndex(index)) {
        Fail(TV_CORE_ERR_FILE_READ, "CA: index not read");
        return 0;
    }
    std::vector<uint32_t> serials = HolderSerials(ca, context);
    for (uint32_t serial : serials) index[serial] = operation == CaOperation::Revoke ? 'R' : 'S';
    if (!WriteIndex(index)) {
        Fail(TV_CORE_ERR_FILE_WRITE, "CA: index not written");
        return 0;
    }
    return AddPending({operation, {}, serials, {}, {}, {}});
}

X509_CRL* MakeCrl(X509* issuer, EVP_PKEY* key, const std::map<uint32_t, char>& entries) {
    X509_CRL* crl = X509_CRL_new();
    X509_CRL_set_version(crl, 1);
    X509_CRL_set_issuer_name(crl, X509_get_subject_name(issuer));
    ASN1_TIME* now = X509_gmtime_adj(nullptr, 0);
    ASN1_TIME* next = X509_time_adj_ex(nullptr, 7, 0, nullptr);
    X509_CRL_set1_lastUpdate(crl, now);
    X509_CRL_set1_nextUpdate(crl, next);
    for (const auto& [serial, status] : entries) {
        if (status != 'R' && status != 'S') continue;
        X509_REVOKED* revoked = X509_REVOKED_new();
        ASN1_INTEGER* number = ASN1_INTEGER_new();
        ASN1_INTEGER_set(number, static_cast<long>(serial));
        X509_REVOKED_set_serialNumber(revoked, number);
        X509_REVOKED_set_revocationDate(revoked, now);
        ASN1_ENUMERATED* reason = ASN1_ENUMERATED_new();
        ASN1_ENUMERATED_set(reason, status == 'S' ? CRL_REASON_CERTIFICATE_HOLD : CRL_REASON_UNSPECIFIED);
        X509_REVOKED_add1_ext_i2d(revoked, NID_crl_reason, reason, 0, 0);
        ASN1_ENUMERATED_free(reason);
        ASN1_INTEGER_free(number);
        X509_CRL_add0_revoked(crl, revoked);
    }
    ASN1_TIME_free(now);
    ASN1_TIME_free(next);
    X509_CRL_sort(crl);
    if (X509_CRL_sign(crl, key, EVP_sha256()) <= 0) {
        X509_CRL_free(crl);
        return nullptr;
    }
    return crl;
}

int X509Error(int error) {
    switch (error) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return TV_CORE_ERR_CERT_EXPIRED;
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return TV_CORE_ERR_CERT_NOT_YET_VALID;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        return TV_CORE_ERR_CA_CERT_MISSING;
    default:
        return TV_CORE_ERR_CHAIN;
    }
}

} // namespace

int LoadCa(CaCertificates& out) {
    InitCrypto();
    std::string folder = CaFolder();
    if (!FileExists(folder + "\\ca.pem")) {
        std::string seed = SeedFolder();
        bool seeded = true;
        for (const char* name : {"root.pem", "root.key", "ca.pem", "ca.key"})
            seeded = seeded && CopyFile(seed + "\\" + name, folder + "\\" + name);
        if (!seeded) return Fail(TV_CORE_ERR_FILE_MISSING, "CA: no CA keys in %s", seed.c_str());
    }
    Bytes root, ca;
    ReadWholeFile(folder + "\\root.pem", root);
    ReadWholeFile(folder + "\\ca.pem", ca);
    out.root = ParseCertificate(root);
    out.ca = ParseCertificate(ca);
    out.caKey = ReadPemKey(folder + "\\ca.key");
    if (!out.root || !out.ca || !out.caKey) return Fail(TV_CORE_ERR_BAD_DATA, "CA: state is unreadable");
    // The CA's root is installed among the trusted roots as a real
    // installation would have done.
    std::string roots = HomeFolder(TV_CA_ANY, TV_MEDIUM_HARDDISK, 3);
    if (!roots.empty()) {
        std::string file = roots + "\\" + RootFileName(out.root.get());
        if (!FileExists(file) && !FileExists(folder + "\\root-installed")) {
            MakeFolders(roots);
            WriteWholeFile(file, CertificateDer(out.root.get()));
            WriteText(folder + "\\root-installed", file);
        }
    }
    return 0;
}

char CaStatus(X509* cert) {
    auto index = ReadIndex();
    auto it = index.find(SerialOf(cert));
    return it == index.end() ? 0 : it->second;
}

int CaDirectoryLookup(const std::string& dn, int id, Bytes& out) {
    if (id != 0 && id != 1) return Fail(TV_CORE_ERR_ARGUMENT, "directory: id %d", id);
    auto index = ReadIndex();
    for (auto it = index.rbegin(); it != index.rend(); ++it) {
        if (it->second != 'V') continue;
        Bytes der;
        if (!ReadWholeFile(CaFolder() + "\\certs\\" + std::to_string(it->first) + ".der", der)) continue;
        X509Ptr cert = ParseCertificate(der);
        if (cert && DnText(X509_get_subject_name(cert.get())) == dn &&
            IsKeyManagementCertificate(cert.get()) == (id == 1)) {
            out = std::move(der);
            return 0;
        }
    }
    return Fail(TV_CORE_ERR_NOT_FOUND, "directory: no certificate for %s", dn.c_str());
}

int CaCrl(bool authorityList, Bytes& out) {
    CaCertificates ca;
    int rc = LoadCa(ca);
    if (rc) return rc;
    KeyPtr rootKey;
    if (authorityList) {
        rootKey = ReadPemKey(CaFolder() + "\\root.key");
        if (!rootKey) return Fail(TV_CORE_ERR_FILE_MISSING, "CA: root key missing");
    }
    CrlPtr crl(authorityList ? MakeCrl(ca.root.get(), rootKey.get(), {})
                             : MakeCrl(ca.ca.get(), ca.caKey.get(), ReadIndex()));
    if (!crl) return Fail(TV_CORE_ERR_CRYPTO, "CA: revocation list not signed");
    unsigned char* der = nullptr;
    int n = i2d_X509_CRL(crl.get(), &der);
    if (n <= 0) return Fail(TV_CORE_ERR_CRYPTO, "CA: revocation list not encoded");
    out.assign(der, der + n);
    OPENSSL_free(der);
    return 0;
}

int ValidateCertificate(X509* cert, uint32_t options) {
    CaCertificates ca;
    LoadCa(ca); // without a CA the roots folder alone decides
    StorePtr store(X509_STORE_new());
    std::string roots = HomeFolder(TV_CA_ANY, TV_MEDIUM_HARDDISK, 3);
    for (const std::string& file : ListFiles(roots, "*.der")) {
        Bytes der;
        if (!ReadWholeFile(file, der)) continue;
        if (X509Ptr root = ParseCertificate(der)) X509_STORE_add_cert(store.get(), root.get());
    }
    CertStackPtr untrusted(sk_X509_new_null());
    if (ca.ca) sk_X509_push(untrusted.get(), X509_dup(ca.ca.get()));
    for (const std::string& file :
         ListFiles(HomeFolder(TV_CA_OWN, TV_MEDIUM_HARDDISK, 3) + "\\Pubs", "*.der")) {
        Bytes der;
        if (ReadWholeFile(file, der))
            if (X509Ptr c = ParseCertificate(der)) sk_X509_push(untrusted.get(), c.release());
    }
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, store.get(), cert, untrusted.get());
    int ok = X509_verify_cert(ctx);
    int error = X509_STORE_CTX_get_error(ctx);
    X509_STORE_CTX_free(ctx);
    ERR_clear_error();
    if (ok != 1)
        return Fail(X509Error(error), "validation: %s (%s)", X509_verify_cert_error_string(error),
                    DnText(X509_get_subject_name(cert)).c_str());
    if (ca.ca && IssuedByCa(cert, ca)) {
        char status = CaStatus(cert);
        if (status == 'R') return Fail(TV_CORE_ERR_CERT_REVOKED, "validation: certificate is revoked");
        if (status == 'S') return Fail(TV_CORE_ERR_CERT_SUSPENDED, "validation: certificate is suspended");
        if (status != 'V') return Fail(TV_CORE_ERR_CERT_REVOKED, "validation: certificate unknown to its CA");
    }
    if (options & TV_VALIDATE_KM) {
        uint32_t usage = X509_get_key_usage(cert);
        if (usage != UINT32_MAX && !(usage & (KU_KEY_ENCIPHERMENT | KU_DATA_ENCIPHERMENT)))
            return Fail(TV_CORE_ERR_KEY_USAGE, "validation: not a key-management certificate");
    }
    return 0;
}

} // namespace cm

using namespace cm;

extern "C" {

int __cdecl cert_CheckCertificateValidation(const CertBlob* certificate, uint32_t options) {
    if (BlobEmpty(certificate))
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_CheckCertificateValidation: no certificate");
    InitCrypto();
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_CheckCertificateValidation: unreadable certificate");
    return ValidateCertificate(cert.get(), options);
}

int __cdecl cert_GetCertificateFromDS(const char* dn, int id, CertBlob* out) {
    if (!dn || !*dn || !out) return Fail(TV_CORE_ERR_ARGUMENT, "cert_GetCertificateFromDS: null argument");
    Bytes der;
    int rc = CaDirectoryLookup(dn, id, der);
    return rc ? rc : GiveBlob(out, der);
}

int __cdecl cert_GetCaCertififcates(const CertBlob* certificate, CertBlob* caCertificate,
                                    CertBlob* rootCertificate) {
    if (BlobEmpty(certificate) || !caCertificate || !rootCertificate)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_GetCaCertififcates: null argument");
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_GetCaCertififcates: unreadable certificate");
    CaCertificates ca;
    int rc = LoadCa(ca);
    if (rc) return rc;
    if (!IssuedByCa(cert.get(), ca))
        return Fail(TV_CORE_ERR_NOT_FOUND, "cert_GetCaCertififcates: issuer unknown");
    // What was fetched is kept with the own CA's files for later validations.
    std::string pubs = HomeFolder(TV_CA_OWN, TV_MEDIUM_HARDDISK, 3) + "\\Pubs";
    MakeFolders(pubs);
    Bytes caDer = CertificateDer(ca.ca.get());
    WriteWholeFile(pubs + "\\" + SubjectKeyIdHex(ca.ca.get()) + ".der", caDer);
    if ((rc = GiveBlob(caCertificate, caDer)) != 0) return rc;
    return GiveBlob(rootCertificate, CertificateDer(ca.root.get()));
}

int __cdecl cert_GetCaPubs(const CertBlob* certificate, CertBlob* caCertificates) {
    if (BlobEmpty(certificate) || !caCertificates)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_GetCaPubs: null argument");
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_GetCaPubs: unreadable certificate");
    CaCertificates ca;
    int rc = LoadCa(ca);
    if (rc) return rc;
    if (!IssuedByCa(cert.get(), ca)) return Fail(TV_CORE_ERR_NOT_FOUND, "cert_GetCaPubs: issuer unknown");
    Bytes chain = CertificateDer(ca.ca.get());
    Bytes root = CertificateDer(ca.root.get());
    chain.insert(chain.end(), root.begin(), root.end());
    return GiveBlob(caCertificates, chain);
}

int __cdecl cert_GetCertificateCRLs(const CertBlob* caCertificate, CertBlob* authorityList,
                                    CertBlob* userList) {
    if (!authorityList || !userList)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_GetCertificateCRLs: null argument");
    CaCertificates ca;
    int rc = LoadCa(ca);
    if (rc) return rc;
    if (!BlobEmpty(caCertificate)) {
        X509Ptr given = ParseCertificate(caCertificate->data, caCertificate->length);
        if (!given) return Fail(TV_CORE_ERR_BAD_DATA, "cert_GetCertificateCRLs: unreadable CA certificate");
        if (X509_cmp(given.get(), ca.ca.get()) != 0)
            return Fail(TV_CORE_ERR_NOT_FOUND, "cert_GetCertificateCRLs: unknown CA");
    }
    Bytes arl, crl;
    if ((rc = CaCrl(true, arl)) != 0 || (rc = CaCrl(false, crl)) != 0) return rc;
    if ((rc = GiveBlob(authorityList, arl)) != 0) return rc;
    return GiveBlob(userList, crl);
}

int __cdecl cert_download_crl(const CertBlob* certificate, CertBlob* crl) {
    if (BlobEmpty(certificate) || !crl) return Fail(TV_CORE_ERR_ARGUMENT, "cert_download_crl: null argument");
    X509Ptr cert = ParseCertificate(certificate->data, certificate->length);
    if (!cert) return Fail(TV_CORE_ERR_BAD_DATA, "cert_download_crl: unreadable certificate");
    CaCertificates ca;
    int rc = LoadCa(ca);
    if (rc) return rc;
    bool user = IssuedByCa(cert.get(), ca);
    bool authority = X509_cmp(cert.get(), ca.ca.get()) == 0;
    if (!user && !authority) return Fail(TV_CORE_ERR_NO_CRL, "cert_download_crl: no list for this issuer");
    Bytes der;
    if ((rc = CaCrl(authority, der)) != 0) return rc;
    return GiveBlob(crl, der);
}

uint32_t __cdecl CMP_CertManager_Issue(SD_API_CONTEXT_NEW* context, void*) {
    return NewSet(context, CaOperation::Issue);
}

uint32_t __cdecl CMP_CertManager_KeyNew(SD_API_CONTEXT_NEW* context, void*) {
    return NewSet(context, CaOperation::KeyNew);
}

uint32_t __cdecl CMP_CertManager_CertNew(SD_API_CONTEXT_NEW* context, void*) {
    return NewSet(context, CaOperation::CertNew);
}

uint32_t __cdecl CMP_CertManager_Suspend(SD_API_CONTEXT_NEW* context, void*) {
    return ChangeStatus(context, CaOperation::Suspend);
}

uint32_t __cdecl CMP_CertManager_Revoke(SD_API_CONTEXT_NEW* context, void*) {
    return ChangeStatus(context, CaOperation::Revoke);
}

int __cdecl CMP_CertManagerConfirm(uint32_t handle, int commit, int) {
    auto it = g_pending.find(handle);
    if (it == g_pending.end()) {
        Fail(TV_CORE_ERR_CA_HANDLE, "CMP_CertManagerConfirm: unknown handle %u", handle);
        return 0;
    }
    PendingResult result = it->second;
    g_pending.erase(it);
    if (result.operation == CaOperation::Suspend || result.operation == CaOperation::Revoke) return 1;
    // Unconfirmed, the CA records nothing and a set written on a disk gives
    // way to the one that was there.
    auto unconfirmed = [&](int code, const char* why) {
        if (!result.folder.empty()) SettleSetFiles(result.folder, false);
        Fail(code, "CMP_CertManagerConfirm: %s", why);
        return 0;
    };
    if (!commit) {
        // Abandoned: the set that was written goes again, the CA records nothing.
        if (!result.folder.empty()) SettleSetFiles(result.folder, false);
        if (!result.tokenSet.empty()) TokenDropSet(result.tokenSet);
        return 1;
    }
    if (ConfirmationFaultDue())
        return unconfirmed(TV_CORE_ERR_CA_UNREACHABLE, "no answer to the confirmation");
    std::map<uint32_t, char> index;
    if (!ReadIndex(index)) return unconfirmed(TV_CORE_ERR_FILE_READ, "index not read");
    for (uint32_t serial : result.serials) index[serial] = 'V';
    // A reissue replaces the old keys; a renewal leaves the old certificates
    // to run out.
    if (result.operation == CaOperation::KeyNew)
        for (uint32_t serial : result.oldSerials) index[serial] = 'R';
    if (!WriteIndex(index)) return unconfirmed(TV_CORE_ERR_FILE_WRITE, "index not written");
    if (!result.folder.empty()) SettleSetFiles(result.folder, true);
    if (!result.replacedTokenSet.empty()) TokenDropSet(result.replacedTokenSet);
    return 1;
}

// Development only: registers an applicant with the CA, as a registration
// office would (number and policy may be null).
int __cdecl dev_CaRegisterApplicant(const char* reference, const char* code, const char* dn,
                                    const char* number, const char* policy) {
    if (!reference || !*reference || !code || !*code || !dn || !*dn)
        return Fail(TV_CORE_ERR_ARGUMENT, "dev_CaRegisterApplicant: null argument");
    std::string path = CaFolder() + "\\applicants.txt";
    std::string text;
    if (!ReadRecord(path, text)) return Fail(TV_CORE_ERR_FILE_READ, "dev_CaRegisterApplicant: not read");
    text += std::string(reference) + "\t" + code + "\t" + dn + "\t" + (number ? number : "") + "\t" +
            (policy ? policy : "") + "\n";
    return WriteText(path, text) ? 0 : Fail(TV_CORE_ERR_FILE_WRITE, "dev_CaRegisterApplicant: not stored");
}

// Development only: the same holder's key certified again under another DN,
// with a new serial and otherwise the source's contents, so that many
// distinct sets can be made without generating keys. The certificate is not
// entered in the CA's records.
int __cdecl dev_CaCertifyAgain(const CertBlob* certificate, const char* dn, CertBlob* out) {
    if (BlobEmpty(certificate) || !dn || !*dn || !out)
        return Fail(TV_CORE_ERR_ARGUMENT, "dev_CaCertifyAgain: null argument");
    CaCertificates ca;
    if (int rc = LoadCa(ca)) return rc;
    X509Ptr source = ParseCertificate(certificate->data, certificate->length);
    if (!source) return Fail(TV_CORE_ERR_BAD_DATA, "dev_CaCertifyAgain: unreadable certificate");
    X509Ptr cert(X509_dup(source.get()));
    X509_NAME* name = X509_NAME_new();
    const bool named = name && AddName(name, dn) && X509_set_subject_name(cert.get(), name) == 1;
    X509_NAME_free(name);
    if (!named) return Fail(TV_CORE_ERR_CA_REFUSED, "dev_CaCertifyAgain: bad DN %s", dn);
    uint32_t serial = 0;
    if (!TakeSerial(serial)) return Fail(TV_CORE_ERR_FILE_WRITE, "dev_CaCertifyAgain: serial");
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(serial));
    if (X509_sign(cert.get(), ca.caKey.get(), EVP_sha256()) <= 0)
        return Fail(TV_CORE_ERR_CRYPTO, "dev_CaCertifyAgain: signing");
    Bytes der = CertificateDer(cert.get());
    auto* data = static_cast<uint8_t*>(Allocate(der.size()));
    if (!data) return Fail(TV_CORE_ERR_NO_MEMORY, "dev_CaCertifyAgain: out of memory");
    std::memcpy(data, der.data(), der.size());
    out->data = data;
    out->length = static_cast<uint32_t>(der.size());
    return 0;
}

} // extern "C"
