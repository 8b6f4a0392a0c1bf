#include "relay/primitives/seed.h"

#include "foundation/secret.h"

#include <cstring>
#include <utility>

namespace tarvo::relay {
namespace {

#include "relay/primitives/seed_tables.inc"

constexpr std::uint32_t kGolden = 0x9E3779B9u; // KC_i is this rotated left by i

std::uint32_t Rotl(std::uint32_t x, int n) {
    return n == 0 ? x : (x << n) | (x >> (32 - n));
}

// G: the S-boxes, then a byte mix by the masks m0..m3.
std::uint32_t G(std::uint32_t x) {
    constexpr std::uint8_t m0 = 0xFC, m1 = 0xF3, m2 = 0xCF, m3 = 0x3F;
    std::uint8_t y0 = kSeedS1[x & 0xFF], y1 = kSeedS2[(x >> 8) & 0xFF];
    std::uint8_t y2 = kSeedS1[(x >> 16) & 0xFF], y3 = kSeedS2[x >> 24];
    std::uint32_t z0 = (y0 & m0) ^ (y1 & m1) ^ (y2 & m2) ^ (y3 & m3);
    std::uint32_t z1 = (y0 & m1) ^ (y1 & m2) ^ (y2 & m3) ^ (y3 & m0);
    std::uint32_t z2 = (y0 & m2) ^ (y1 & m3) ^ (y2 & m0) ^ (y3 & m1);
    std::uint32_t z3 = (y0 & m3) ^ (y1 & m0) ^ (y2 & m1) ^ (y3 & m2);
    return (z3 << 24) | (z2 << 16) | (z1 << 8) | z0;
}

std::uint32_t Load(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void Store(std::uint32_t v, std::uint8_t* p) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// F: the round function on the right half (c, d) with one round key pair.
void F(std::uint32_t k0, std::uint32_t k1, std::uint32_t& c, std::uint32_t& d) {
    std::uint32_t t0 = c ^ k0;
    std::uint32_t t1 = (d ^ k1) ^ t0;
    t1 = G(t1);
    t0 = G(t0 + t1);
    t1 = G(t1 + t0);
    t0 += t1;
    c = t0;
    d = t1;
}

void Rounds(const std::uint32_t* k, bool decrypt, const std::uint8_t in[16], std::uint8_t out[16]) {
    std::uint32_t l0 = Load(in), l1 = Load(in + 4), r0 = Load(in + 8), r1 = Load(in + 12);
    for (int round = 0; round < 16; ++round) {
        int i = decrypt ? 15 - round : round;
        std::uint32_t c = r0, d = r1;
        F(k[2 * i], k[2 * i + 1], c, d);
        std::uint32_t nl0 = r0, nl1 = r1;
        r0 = l0 ^ c;
        r1 = l1 ^ d;
        l0 = nl0;
        l1 = nl1;
    }
    // The last round does not swap the halves.
    Store(r0, out);
    Store(r1, out + 4);
    Store(l0, out + 8);
    Store(l1, out + 12);
}

} // namespace

Seed128::Seed128(const std::uint8_t key[16]) {
    std::uint32_t a = Load(key), b = Load(key + 4), c = Load(key + 8), d = Load(key + 12);
    for (int i = 0; i < 16; ++i) {
        std::uint32_t kc = Rotl(kGolden, i);
        k_[2 * i] = G(a + c - kc);
        k_[2 * i + 1] = G(b - d + kc);
        if (i % 2 == 0) { // A||B rotated right by 8
            std::uint32_t t = a;
            a = (a >> 8) | (b << 24);
            b = (b >> 8) | (t << 24);
        } else { // C||D rotated left by 8
            std::uint32_t t = c;
            c = (c << 8) | (d >> 24);
            d = (d << 8) | (t >> 24);
        }
    }
    SecureZero(&a, sizeof a);
    SecureZero(&b, sizeof b);
    SecureZero(&c, sizeof c);
    SecureZero(&d, sizeof d);
}

Seed128::~Seed128() {
    SecureZero(k_, sizeof k_);
}

void Seed128::EncryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const {
    Rounds(k_, false, in, out);
}

void Seed128::DecryptBlock(const std::uint8_t in[16], std::uint8_t out[16]) const {
    Rounds(k_, true, in, out);
}

SecretBytes SeedCbcEncrypt(const std::uint8_t key[16], const std::uint8_t iv[16], const std::uint8_t* data,
                           std::size_t length) {
    std::size_t pad = kSeedBlock - length % kSeedBlock;
    SecretBytes out(data, length);
    out.Resize(length + pad);
    std::memset(out.data() + length, static_cast<int>(pad), pad);
    Seed128 cipher(key);
    std::uint8_t chain[kSeedBlock];
    std::memcpy(chain, iv, kSeedBlock);
    for (std::size_t at = 0; at < out.size(); at += kSeedBlock) {
        for (std::size_t i = 0; i < kSeedBlock; ++i) chain[i] ^= out.data()[at + i];
        cipher.EncryptBlock(chain, chain);
        std::memcpy(out.data() + at, chain, kSeedBlock);
    }
    SecureZero(chain, sizeof chain);
    return out;
}

bool SeedCbcDecrypt(const std::uint8_t key[16], const std::uint8_t iv[16], const std::uint8_t* cipher,
                    std::size_t length, SecretBytes& plain) {
    plain.Clear();
    if (length == 0 || length % kSeedBlock != 0) return false;
    SecretBytes out;
    out.Resize(length);
    Seed128 seed(key);
    std::uint8_t chain[kSeedBlock];
    std::memcpy(chain, iv, kSeedBlock);
    for (std::size_t at = 0; at < length; at += kSeedBlock) {
        seed.DecryptBlock(cipher + at, out.data() + at);
        for (std::size_t i = 0; i < kSeedBlock; ++i) out.data()[at + i] ^= chain[i];
        std::memcpy(chain, cipher + at, kSeedBlock);
    }
    std::size_t pad = out.data()[length - 1];
    if (pad > kSeedBlock) return false;
    out.Resize(length - pad);
    plain = std::move(out);
    return true;
}

} // namespace tarvo::relay
