// The relay entry points. Each call owns one session: set up, number, pairs,
// keys, one or two exchanges, then everything is wiped.
#include "relay/protocol/icrp.h"

#include "foundation/secret.h"
#include "relay/primitives/seed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tarvo::relay {
namespace {

enum SessionFlag : std::uint8_t {
    kHasSignPair = 0x01,
    kHasKmPair = 0x02,
    kHasNumber = 0x04,
    kSetUp = 0x08,
};

struct IcrpSession {
    std::uint8_t flags = 0;
    IcrpCertSet set;
    std::uint8_t option = 0; // sent after the pair mark of "S2"
    char number[kIcrpNumberLength] = {};
    IcrpKeys keys = {};
    bool keysDerived = false;
    char server[32] = {};
    std::uint16_t port = 0;
    unsigned timeout = kIcrpTimeoutSeconds;
    IcrpResponse last;

    IcrpSession() = default;
    ~IcrpSession() {
        SecureZero(number, sizeof number);
        SecureZero(&keys, sizeof keys);
    }
    IcrpSession(const IcrpSession&) = delete;
    IcrpSession& operator=(const IcrpSession&) = delete;
};

IcrpSession* CurrentIcrpSession = nullptr;
// "[icrp] message(status)" of the last failed exchange that brought a
// message; never cleared.
char IcrpServerMessage[kIcrpServerMessageMax + 1] = "";

// Makes the session current for the length of one entry call.
class SessionScope {
public:
    explicit SessionScope(IcrpSession& session) { CurrentIcrpSession = &session; }
    ~SessionScope() { CurrentIcrpSession = nullptr; }
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;
};

int IcrpSessionInit(IcrpSession& s, const char* server, int port, unsigned timeout) {
    if (!IsDottedQuad(server) || port <= 0) return kIcrpInvalidInput;
    std::strncpy(s.server, server, sizeof s.server - 1);
    s.port = static_cast<std::uint16_t>(port);
    s.timeout = timeout < kIcrpTimeoutMin   ? kIcrpTimeoutMin
                : timeout > kIcrpTimeoutMax ? kIcrpTimeoutMax
                                            : timeout;
    if (IcrpProbeServer(s.server, s.port, s.timeout) != kIcrpOk) return kIcrpConnectFailed;
    s.flags |= kSetUp;
    s.option = 0;
    return kIcrpOk;
}

bool IsTwelveDigits(const char* number, int length) {
    if (!number || length != static_cast<int>(kIcrpNumberLength)) return false;
    for (std::size_t i = 0; i < kIcrpNumberLength; ++i)
        if (number[i] < '0' || number[i] > '9') return false;
    return number[kIcrpNumberLength] == '\0';
}

int IcrpSetAuthNumber(IcrpSession& s, const char* number, int length) {
    if (!IsTwelveDigits(number, length)) return kIcrpInvalidInput;
    if (!(s.flags & kSetUp)) return kIcrpNotInitialized;
    std::memcpy(s.number, number, kIcrpNumberLength);
    s.flags |= kHasNumber;
    return kIcrpOk;
}

bool BlobHasData(const CertBlob* blob) {
    return blob && blob->data && blob->length > 0;
}

// Owned copies of a pair whose two blobs both hold data.
int CopyPair(const CertBlob* certificate, const CertBlob* key, SecretBytes& certificateOut,
             SecretBytes& keyOut) {
    if (!BlobHasData(certificate) || !BlobHasData(key)) return kIcrpInvalidInput;
    certificateOut.Assign(certificate->data, certificate->length);
    keyOut.Assign(key->data, key->length);
    return kIcrpOk;
}

int IcrpSetSignPair(IcrpSession& s, const CertBlob* certificate, const CertBlob* key) {
    const int rc = CopyPair(certificate, key, s.set.certificate, s.set.key);
    if (rc == kIcrpOk) s.flags |= kHasSignPair;
    return rc;
}

int IcrpSetKmPair(IcrpSession& s, const CertBlob* kmCertificate, const CertBlob* kmKey) {
    const int rc = CopyPair(kmCertificate, kmKey, s.set.kmCertificate, s.set.kmKey);
    if (rc == kIcrpOk) s.flags |= kHasKmPair;
    return rc;
}

int IcrpDeriveKeys(IcrpSession& s) {
    if (!(s.flags & kHasNumber)) {
        if (!MakeIcrpNumber(s.number)) return kIcrpNoRandom;
        s.flags |= kHasNumber;
    }
    DeriveIcrpKeys(s.number, s.keys);
    s.keysDerived = true;
    return kIcrpOk;
}

void DropNumber(IcrpSession& s) {
    SecureZero(s.number, sizeof s.number);
    SecureZero(&s.keys, sizeof s.keys);
    s.keysDerived = false;
    s.flags &= static_cast<std::uint8_t>(~kHasNumber);
}

int IcrpTransact(IcrpSession& s, const char type[2], const SecretBytes* cipher) {
    s.last = IcrpResponse{};
    SecretBytes request, body;
    if (!BuildIcrpRequest(type, s.keys.sessionId, cipher, request)) return kIcrpInvalidInput;
    int rc = IcrpExchange(s.server, s.port, s.timeout, type, request, body);
    if (rc != kIcrpOk) return rc;
    rc = ParseIcrpResponse(type, s.keys.sessionId, body.data(), body.size(), s.last);
    if (rc != kIcrpOk || type[0] != 'R' || type[1] != '2') return rc;
    // Nothing to decipher is an input the cipher refuses, as on sending.
    if (s.last.cipher.empty()) return kIcrpInvalidInput;
    SecretBytes plain;
    if (!SeedCbcDecrypt(s.keys.key, s.keys.iv, s.last.cipher.data(), s.last.cipher.size(), plain))
        return kIcrpDecryptFailed;
    IcrpCertSet received;
    rc = ParseIcrpPayload(plain.data(), plain.size(), received);
    if (rc != kIcrpOk) return rc;
    s.set = std::move(received);
    s.flags |= kHasSignPair | (s.set.hasKm ? kHasKmPair : 0);
    return kIcrpOk;
}

int SendWithType(IcrpSession& s, bool withKm) {
    SecretBytes plain;
    if (!BuildIcrpPayload(s.set, withKm, plain)) return kIcrpEncryptFailed;
    const SecretBytes cipher = SeedCbcEncrypt(s.keys.key, s.keys.iv, plain.data(), plain.size());
    return IcrpTransact(s, withKm ? "S2" : "S1", &cipher);
}

int IcrpSendCertSet(IcrpSession& s) {
    if (!(s.flags & kSetUp)) return kIcrpNotInitialized;
    if (!(s.flags & kHasNumber)) return kIcrpNoNumber;
    if (!(s.flags & kHasSignPair)) return kIcrpNoCertSet;
    int rc = IcrpDeriveKeys(s);
    if (rc != kIcrpOk) return rc;
    if (!(s.flags & kHasKmPair)) return SendWithType(s, false);
    rc = SendWithType(s, true);
    // A server that does not take both pairs closes without an answer; it
    // gets the signing pair alone.
    if (rc == kIcrpReceiveHeadFailed || rc == kIcrpReceiveBodyFailed) rc = SendWithType(s, false);
    return rc;
}

// A new number, its keys and its registration; a number the server did not
// take is dropped with its keys.
int IcrpRegisterAuthNumber(IcrpSession& s) {
    int rc = IcrpDeriveKeys(s);
    if (rc != kIcrpOk) return rc;
    rc = IcrpTransact(s, "R1", nullptr);
    if (rc != kIcrpOk) DropNumber(s);
    return rc;
}

int IcrpRequestCertSet(IcrpSession& s) {
    return IcrpTransact(s, "R2", nullptr);
}

void SetIcrpServerMessage(const IcrpSession& s) {
    std::snprintf(IcrpServerMessage, sizeof IcrpServerMessage, "[icrp] %s(%s)", s.last.serverMessage.c_str(),
                  s.last.status.c_str());
}

// The end of every entry: the server's message of a failure is kept.
int Finish(IcrpSession& s, int rc) {
    if (rc != kIcrpOk && s.last.hasServerMessage) SetIcrpServerMessage(s);
    return rc;
}

// A heap copy of the bytes with one zero byte after them, for the host.
int GiveBlob(const SecretBytes& from, CertBlob* to) {
    auto* p = static_cast<std::uint8_t*>(std::malloc(from.size() + 1));
    if (!p) return kIcrpNoMemory;
    if (from.size()) std::memcpy(p, from.data(), from.size());
    p[from.size()] = 0;
    to->data = p;
    to->length = static_cast<std::uint32_t>(from.size());
    return kIcrpOk;
}

void TakeBackBlob(CertBlob* blob) {
    if (blob->data) {
        SecureZero(blob->data, blob->length);
        std::free(blob->data);
    }
    blob->data = nullptr;
    blob->length = 0;
}

bool BlobEmpty(const CertBlob* blob) {
    return blob && blob->length == 0 && blob->data == nullptr;
}

} // namespace

int tv_icrp_ExportCert(const char* server, int port, const char* number, int numberLength,
                       const CertBlob* certificate, const CertBlob* key, const CertBlob* kmCertificate,
                       const CertBlob* kmKey) {
    // The number and the signing pair are judged before anything reaches
    // the network: a malformed argument is 11001 whether the relay is up or
    // not.
    if (!server || port <= 0 || !IsTwelveDigits(number, numberLength) || !BlobHasData(certificate) ||
        !BlobHasData(key))
        return kIcrpInvalidInput;
    IcrpSession s;
    SessionScope scope(s);
    int rc = IcrpSessionInit(s, server, port, kIcrpTimeoutSeconds);
    if (rc == kIcrpOk) rc = IcrpSetAuthNumber(s, number, numberLength);
    if (rc == kIcrpOk) rc = IcrpSetSignPair(s, certificate, key);
    if (rc == kIcrpOk) {
        // A key-management pair that is not whole is left out without a word.
        IcrpSetKmPair(s, kmCertificate, kmKey);
        rc = IcrpSendCertSet(s);
    }
    return Finish(s, rc);
}

int tv_icrp_GenAuthNum(const char* server, int port, char* out, int* length) {
    if (!server || port <= 0 || !out || !length || *length < static_cast<int>(kIcrpNumberLength))
        return kIcrpInvalidInput;
    IcrpSession s;
    SessionScope scope(s);
    int rc = IcrpSessionInit(s, server, port, kIcrpTimeoutSeconds);
    if (rc == kIcrpOk) rc = IcrpRegisterAuthNumber(s);
    if (rc == kIcrpOk) {
        std::memcpy(out, s.number, kIcrpNumberLength);
        *length = static_cast<int>(kIcrpNumberLength);
    }
    return Finish(s, rc);
}

int tv_icrp_ImportCert(const char* server, int port, const char* number, int numberLength,
                       CertBlob* certificate, CertBlob* key, CertBlob* kmCertificate, CertBlob* kmKey) {
    if (!server || port <= 0 || !IsTwelveDigits(number, numberLength) || !BlobEmpty(certificate) ||
        !BlobEmpty(key) || !BlobEmpty(kmCertificate) || !BlobEmpty(kmKey))
        return kIcrpInvalidInput;
    IcrpSession s;
    SessionScope scope(s);
    int rc = IcrpSessionInit(s, server, port, kIcrpTimeoutSeconds);
    if (rc == kIcrpOk) rc = IcrpSetAuthNumber(s, number, numberLength);
    if (rc == kIcrpOk) rc = IcrpDeriveKeys(s);
    if (rc == kIcrpOk) rc = IcrpRequestCertSet(s);
    if (rc == kIcrpOk && (rc = GiveBlob(s.set.certificate, certificate)) == kIcrpOk &&
        (rc = GiveBlob(s.set.key, key)) == kIcrpOk && s.set.hasKm) {
        if ((rc = GiveBlob(s.set.kmCertificate, kmCertificate)) == kIcrpOk) rc = GiveBlob(s.set.kmKey, kmKey);
    }
    if (rc != kIcrpOk)
        for (CertBlob* blob : {certificate, key, kmCertificate, kmKey}) TakeBackBlob(blob);
    return Finish(s, rc);
}

const char* tv_icrp_GetErrorString(int code) {
    if (const char* text = IcrpErrorText(code)) return text;
    if (CurrentIcrpSession && !CurrentIcrpSession->last.serverMessage.empty())
        return CurrentIcrpSession->last.serverMessage.c_str();
    if (IcrpServerMessage[0]) return IcrpServerMessage;
    return "Invalid error code";
}

} // namespace tarvo::relay
