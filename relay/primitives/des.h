// DES (FIPS 46-3), one block at a time: the cipher of the relay's number
// generator.
#pragma once

#include <cstdint>

namespace tarvo::relay {

class Des {
public:
    explicit Des(std::uint64_t key);
    ~Des();
    Des(const Des&) = delete;
    Des& operator=(const Des&) = delete;
    std::uint64_t Encrypt(std::uint64_t block) const;
    std::uint64_t Decrypt(std::uint64_t block) const;

private:
    std::uint64_t Crypt(std::uint64_t block, bool decrypt) const;
    std::uint64_t subkeys_[16];
};

} // namespace tarvo::relay
