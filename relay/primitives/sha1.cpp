#include "relay/primitives/sha1.h"

#include "foundation/secret.h"

#include <cstring>

namespace tarvo::relay {
namespace {

std::uint32_t Rotl(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

} // namespace

Sha1::Sha1() : h_{0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u}, buffer_{} {}

Sha1::~Sha1() {
    SecureZero(this, sizeof *this);
}

void Sha1::Block(const std::uint8_t* block) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = (std::uint32_t{block[4 * t]} << 24) | (std::uint32_t{block[4 * t + 1]} << 16) |
               (std::uint32_t{block[4 * t + 2]} << 8) | block[4 * t + 3];
    for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3], e = h_[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        std::uint32_t temp = Rotl(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = Rotl(b, 30);
        b = a;
        a = temp;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
    h_[4] += e;
    SecureZero(w, sizeof w);
}

void Sha1::Update(const void* data, std::size_t length) {
    auto* p = static_cast<const std::uint8_t*>(data);
    total_ += length;
    while (length > 0) {
        std::size_t take = sizeof buffer_ - used_;
        if (take > length) take = length;
        std::memcpy(buffer_ + used_, p, take);
        used_ += take;
        p += take;
        length -= take;
        if (used_ == sizeof buffer_) {
            Block(buffer_);
            used_ = 0;
        }
    }
}

void Sha1::Final(std::uint8_t digest[kSha1Length]) {
    std::uint64_t bits = total_ * 8;
    static const std::uint8_t kPad = 0x80;
    Update(&kPad, 1);
    static const std::uint8_t kZero[64] = {};
    std::size_t zeros = (used_ <= 56) ? 56 - used_ : 120 - used_;
    Update(kZero, zeros);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Update(length, sizeof length);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * j));
    SecureZero(h_, sizeof h_);
    SecureZero(buffer_, sizeof buffer_);
}

void Sha1Digest(const void* data, std::size_t length, std::uint8_t digest[kSha1Length]) {
    Sha1 hash;
    hash.Update(data, length);
    hash.Final(digest);
}

} // namespace tarvo::relay
