// SEED-128 (RFC 4269), one block at a time, and CBC with PKCS#7 padding as
// the relay payload uses it.
#pragma once

#include "foundation/secret.h"

#include <cstddef>
#include <cstdint>

namespace tarvo::relay {

inline constexpr std::size_t kSeedBlock = 16;

class Seed128 {
public:
    explicit Seed128(const std::uint8_t key[16]);
    ~Seed128();
    Seed128(const Seed128&) = delete;
    Seed128& operator=(const Seed128&) = delete;
    void EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const;
    void DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const;

private:
    std::uint32_t k_[32];
};

// PKCS#7: p = 16 - length mod 16 bytes of value p, a whole block when aligned.
SecretBytes SeedCbcEncrypt(const std::uint8_t key[16], const std::uint8_t iv[16], const std::uint8_t* data,
                           std::size_t length);

// Deciphers a cipher of whole blocks into plain and drops the padding its
// last byte counts. False for an empty or partial-block cipher and for a
// padding count above 16 (plain is then left empty). The padding bytes
// themselves are not checked, so a count of 0 drops nothing: peers rely on
// that leniency.
bool SeedCbcDecrypt(const std::uint8_t key[16], const std::uint8_t iv[16], const std::uint8_t* cipher,
                    std::size_t length, SecretBytes& plain);

} // namespace tarvo::relay
