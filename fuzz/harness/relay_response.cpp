// Relay server answers: the response body after its type and length, its
// cipher, and the decrypted payload of a certificate set. Byte 0 picks the
// request type and whether the body's own first 40 bytes stand for the local
// session id, so that most inputs get past the id comparison.
#include "relay/primitives/seed.h"
#include "relay/protocol/icrp.h"
#include "support/fuzz_input.h"

#include <algorithm>
#include <cstring>

using namespace tarvo::relay;
using tarvo::SecretBytes;

namespace {

const char* LocalSessionId() {
    static IcrpKeys keys = [] {
        IcrpKeys k{};
        DeriveIcrpKeys("123456789012", k);
        return k;
    }();
    return keys.sessionId;
}

void CheckResponse(const char type[2], const std::uint8_t* body, std::size_t length, bool ownId) {
    char sessionId[kIcrpSessionIdLength + 1] = {};
    std::memcpy(sessionId, LocalSessionId(), kIcrpSessionIdLength);
    if (ownId && length >= kIcrpSessionIdLength) std::memcpy(sessionId, body, kIcrpSessionIdLength);

    IcrpResponse response;
    const int rc = ParseIcrpResponse(type, sessionId, body, length, response);
    FUZZ_CHECK(rc == kIcrpOk || rc == kIcrpInvalidResponse || rc == kIcrpWrongSessionId ||
               rc == kIcrpNoCertificate || rc == kIcrpWrongNumber);
    // Every field came out of the body, one after the other.
    const std::size_t afterId = length > kIcrpSessionIdLength ? length - kIcrpSessionIdLength : 0;
    FUZZ_CHECK(response.status.size() + response.serverMessage.size() + response.cipher.size() <= afterId);
    FUZZ_CHECK(response.status.size() <= 0xFF && response.serverMessage.size() <= 0xFFFF &&
               response.cipher.size() <= 0xFFFF);
    if (rc == kIcrpOk) {
        FUZZ_CHECK(response.hasServerMessage && response.status.size() == kIcrpStatusLength);
        FUZZ_CHECK(response.status.compare(0, 4, "SC20") == 0);
    }
    if (rc == kIcrpWrongSessionId) FUZZ_CHECK(std::memcmp(body, sessionId, kIcrpSessionIdLength) != 0);
    if (!(type[0] == 'R' && type[1] == '2')) FUZZ_CHECK(response.cipher.empty());
}

// A response's cipher comes back as whole blocks with a padding count of at
// most one block; what it deciphers to enciphers back to the same cipher
// (the padding bytes themselves are not checked, so only the length is).
void CheckCipher(const std::uint8_t* cipher, std::size_t length) {
    static const std::uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    static const std::uint8_t iv[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
    SecretBytes plain;
    if (!SeedCbcDecrypt(key, iv, cipher, length, plain)) {
        FUZZ_CHECK(plain.empty());
        return;
    }
    FUZZ_CHECK(length % kSeedBlock == 0 && plain.size() <= length && plain.size() + kSeedBlock >= length);
    const SecretBytes again = SeedCbcEncrypt(key, iv, plain.data(), plain.size());
    SecretBytes back;
    FUZZ_CHECK(SeedCbcDecrypt(key, iv, again.data(), again.size(), back) &&
               std::equal(back.data(), back.data() + back.size(), plain.data(), plain.data() + plain.size()));
}

// A payload that parses is rebuilt into exactly the bytes it was read from.
void CheckPayload(const std::uint8_t* plain, std::size_t length) {
    IcrpCertSet set;
    const int rc = ParseIcrpPayload(plain, length, set);
    FUZZ_CHECK(rc == kIcrpOk || rc == kIcrpInvalidResponse);
    if (rc != kIcrpOk) return;
    FUZZ_CHECK(set.hasSign);
    SecretBytes rebuilt;
    FUZZ_CHECK(BuildIcrpPayload(set, set.hasKm, rebuilt));
    FUZZ_CHECK(rebuilt.size() <= length);
    FUZZ_CHECK(std::memcmp(rebuilt.data(), plain, rebuilt.size()) == 0);
    if (!set.hasKm) FUZZ_CHECK(rebuilt.size() == length);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const char kTypes[4][2] = {{'R', '1'}, {'R', '2'}, {'S', '1'}, {'S', '2'}};
    const char* type = kTypes[data[0] & 3];
    const bool ownId = (data[0] & 4) != 0;
    // The body is the rest of libFuzzer's own exactly-sized copy, so a read
    // past it is caught by the address sanitizer.
    CheckResponse(type, data + 1, size - 1, ownId);
    CheckCipher(data + 1, size - 1);
    CheckPayload(data + 1, size - 1);
    return 0;
}
