// SHA-1 (FIPS 180-4). The relay derives its keys from it and the PC identity
// its fingerprints; neither may depend on what the crypto core offers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo::relay {

inline constexpr std::size_t kSha1Length = 20;

class Sha1 {
public:
    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    void Update(const void* data, std::size_t length);
    // Writes the digest and wipes the state.
    void Final(std::uint8_t digest[kSha1Length]);

private:
    void Block(const std::uint8_t* block);
    std::uint32_t h_[5];
    std::uint8_t buffer_[64];
    std::size_t used_ = 0;
    std::uint64_t total_ = 0;
};

void Sha1Digest(const void* data, std::size_t length, std::uint8_t digest[kSha1Length]);

} // namespace tarvo::relay
