// The relay's formats: key derivation, the payload and its cipher, requests
// and responses. No sockets here, so every rule is tested on bytes.
#include "relay/protocol/icrp.h"

#include "foundation/secret.h"
#include "relay/primitives/random.h"
#include "relay/primitives/sha1.h"

#include <cstring>

namespace tarvo::relay {

bool ParseDottedQuad(const char* text, std::uint8_t (&address)[4]) {
    if (!text) return false;
    int groups = 0;
    const char* p = text;
    while (true) {
        int digits = 0, value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            if (value > 255) return false;
            ++digits;
            ++p;
        }
        if (digits == 0) return false;
        address[groups++] = static_cast<std::uint8_t>(value);
        if (*p == '\0') return groups == 4;
        if (*p != '.' || groups == 4) return false;
        ++p;
    }
}

bool IsDottedQuad(const char* text) {
    std::uint8_t address[4];
    return ParseDottedQuad(text, address);
}

void DeriveIcrpKeys(const char number[kIcrpNumberLength], IcrpKeys& out) {
    constexpr int kRounds = 1024;
    std::uint8_t h[kSha1Length];
    Sha1Digest(number, kIcrpNumberLength, h);
    for (int i = 1; i < kRounds; ++i) Sha1Digest(h, sizeof h, h);
    std::memcpy(out.key, h, sizeof out.key);
    std::memcpy(out.iv, h + 4, sizeof out.iv);
    std::uint8_t id[kSha1Length];
    Sha1Digest(h, sizeof h, id);
    static const char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < kSha1Length; ++i) {
        out.sessionId[2 * i] = kHex[id[i] >> 4];
        out.sessionId[2 * i + 1] = kHex[id[i] & 15];
    }
    out.sessionId[kIcrpSessionIdLength] = '\0';
    SecureZero(h, sizeof h);
    SecureZero(id, sizeof id);
}

bool MakeIcrpNumber(char number[kIcrpNumberLength]) {
    std::uint8_t bytes[kIcrpNumberLength];
    ScopedWipe wipe(bytes);
    if (!RandBytes(bytes, sizeof bytes)) return false;
    for (std::size_t i = 0; i < kIcrpNumberLength; ++i) number[i] = static_cast<char>('0' + bytes[i] % 10);
    return true;
}

namespace {

void PutU16(SecretBytes& out, std::size_t value) {
    std::uint8_t b[2] = {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    out.Append(b, 2);
}

bool PutItem(SecretBytes& out, const SecretBytes& item) {
    if (item.size() > 0xFFFF) return false;
    PutU16(out, item.size());
    out.Append(item.data(), item.size());
    return true;
}

// Reads bytes from a received buffer, never past its end.
struct Reader {
    const std::uint8_t* p;
    std::size_t left;
    bool Take(std::size_t n, const std::uint8_t*& at) {
        if (n > left) return false;
        at = p;
        p += n;
        left -= n;
        return true;
    }
    bool U8(std::size_t& v) {
        const std::uint8_t* at;
        if (!Take(1, at)) return false;
        v = at[0];
        return true;
    }
    bool U16(std::size_t& v) {
        const std::uint8_t* at;
        if (!Take(2, at)) return false;
        v = (std::size_t{at[0]} << 8) | at[1];
        return true;
    }
    bool Item(SecretBytes& out) {
        std::size_t n;
        const std::uint8_t* at;
        if (!U16(n) || !Take(n, at)) return false;
        out.Assign(at, n);
        return true;
    }
};

} // namespace

bool BuildIcrpPayload(const IcrpCertSet& set, bool withKm, SecretBytes& out) {
    out.Clear();
    return PutItem(out, set.certificate) && PutItem(out, set.key) &&
           (!withKm || (PutItem(out, set.kmCertificate) && PutItem(out, set.kmKey)));
}

int ParseIcrpPayload(const std::uint8_t* plain, std::size_t length, IcrpCertSet& out) {
    Reader in{plain, length};
    if (!in.Item(out.certificate) || !in.Item(out.key)) return kIcrpInvalidResponse;
    out.hasSign = true;
    if (in.left == 0) return kIcrpOk;
    if (!in.Item(out.kmCertificate) || !in.Item(out.kmKey)) return kIcrpInvalidResponse;
    out.hasKm = true; // anything after the fourth item is ignored
    return kIcrpOk;
}

bool BuildIcrpRequest(const char type[2], const char* sessionId, const SecretBytes* cipher,
                      SecretBytes& out) {
    SecretBytes body;
    body.Append(sessionId, kIcrpSessionIdLength);
    const bool isS1 = type[0] == 'S' && type[1] == '1', isS2 = type[0] == 'S' && type[1] == '2';
    const std::uint8_t nameLength = 0; // the entries never name the sender
    if (!isS1) body.Append(&nameLength, 1);
    if (isS2) {
        const std::uint8_t pairMark = 1, option = 0;
        body.Append(&pairMark, 1);
        body.Append(&option, 1);
    }
    if (isS1 || isS2) {
        if (!cipher || cipher->size() > 0xFFFF) return false;
        PutU16(body, cipher->size());
        body.Append(cipher->data(), cipher->size());
    }
    if (body.size() > 0xFFFF) return false;
    out.Clear();
    PutU16(out, body.size());
    out.Append(body.data(), body.size());
    return true;
}

int ParseIcrpResponse(const char type[2], const char* sessionId, const std::uint8_t* body, std::size_t length,
                      IcrpResponse& out) {
    out = IcrpResponse{};
    if (length <= kIcrpSessionIdLength) return kIcrpInvalidResponse;
    Reader in{body, length};
    const std::uint8_t* at;
    in.Take(kIcrpSessionIdLength, at);
    if (std::memcmp(at, sessionId, kIcrpSessionIdLength) != 0) return kIcrpWrongSessionId;
    std::size_t n;
    if (!in.U8(n) || !in.Take(n, at)) return kIcrpInvalidResponse;
    out.status.assign(reinterpret_cast<const char*>(at), n);
    int statusCode = kIcrpOk;
    if (n != kIcrpStatusLength)
        statusCode = kIcrpInvalidResponse;
    else if (out.status == "SC200" || out.status == "SC201" || out.status == "SC202" || out.status == "SC203")
        statusCode = kIcrpOk;
    else if (out.status == "PT115")
        statusCode = kIcrpNoCertificate;
    else
        statusCode = kIcrpWrongNumber;
    if (!in.U16(n) || !in.Take(n, at)) return kIcrpInvalidResponse;
    out.serverMessage.assign(reinterpret_cast<const char*>(at), n);
    out.hasServerMessage = true;
    if (statusCode != kIcrpOk) return statusCode;
    if (type[0] != 'R' || type[1] != '2') return kIcrpOk;
    if (!in.U16(n) || !in.Take(n, at)) return kIcrpInvalidResponse;
    out.cipher.Assign(at, n);
    return kIcrpOk;
}

const char* IcrpErrorText(int code) {
    switch (code) {
    case kIcrpOk:
        return "no error";
    case kIcrpInvalidInput:
        return "[icrp] invalid input";
    case kIcrpNotInitialized:
        return "[icrp] not initialized";
    case kIcrpNoMemory:
        return "[icrp] failure in allocating memory";
    case kIcrpNoNumber:
        return "[icrp] no input authnum";
    case kIcrpNoSignPair:
        return "[icrp] cert and key does not exist(sign)";
    case kIcrpNoKmPair:
        return "[icrp] cert and key does not exist(km)";
    case kIcrpNoRandom:
        return "[icrp] failure in generating random-number";
    case kIcrpEncryptFailed:
        return "[icrp] failure in encrypting data";
    case kIcrpDecryptFailed:
        return "[icrp] failure in decrypting data";
    case kIcrpConnectFailed:
        return "[icrp] failure in connecting to relay-server";
    case kIcrpSendHeadFailed:
        return "[icrp] failure in sending msg-head";
    case kIcrpSendBodyFailed:
        return "[icrp] failure in sending msg-body";
    case kIcrpReceiveHeadFailed:
        return "[icrp] failure in receiving msg-head";
    case kIcrpReceiveLengthFailed:
        return "[icrp] failure in receiving msg-length";
    case kIcrpWrongType:
        return "[icrp] invalid message type";
    case kIcrpReceiveBodyFailed:
        return "[icrp] failure in receiving msg-body";
    case kIcrpNoCertificate:
        return "[icrp] no certificate in server";
    case kIcrpWrongNumber:
        return "[icrp] incorrect authentication number";
    case kIcrpInvalidResponse:
        return "[icrp] invalid response";
    case kIcrpWrongSessionId:
        return "[icrp] local-index != remote-index";
    case kIcrpNoCertSet:
        return "[icrp] no input certset";
    default:
        return nullptr;
    }
}

} // namespace tarvo::relay
