#include "relay/primitives/random.h"

#include "foundation/secret.h"
#include "relay/primitives/des.h"

#include <windows.h>
#include <wincrypt.h>

#include <cstring>

namespace tarvo::relay {
namespace {

// The generator's two fixed DES keys and its seed masks.
constexpr std::uint64_t kDateKey = 0x3A91C45E07B2D86Full;
constexpr std::uint64_t kStateKey = 0xC16F25A8943E0BD7ull;
constexpr std::uint32_t kSeedMaskHigh = 0x5C2E93A7u;
constexpr std::uint32_t kSeedMaskLow = 0xB4710DE9u;

struct GeneratorState {
    std::uint64_t date = 0; // the X9.17 date-time word, stepped on every block
    std::uint64_t state = 0;
    bool seeded = false;
};
GeneratorState Generator;

bool PlatformRandom(void* out, DWORD length) {
    HCRYPTPROV provider = 0;
    if (!::CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL,
                                CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
        return false;
    BOOL ok = ::CryptGenRandom(provider, length, static_cast<BYTE*>(out));
    ::CryptReleaseContext(provider, 0);
    return ok != 0;
}

bool Seed() {
    std::uint64_t words[2];
    if (!PlatformRandom(words, sizeof words)) return false;
    Generator.date = words[0] ^ ((std::uint64_t{kSeedMaskHigh} << 32) | kSeedMaskLow);
    Generator.state = words[1];
    Generator.seeded = true;
    SecureZero(words, sizeof words);
    return true;
}

std::uint64_t Step() {
    Des dateCipher(kDateKey), stateCipher(kStateKey);
    std::uint64_t intermediate = dateCipher.Encrypt(Generator.date++);
    std::uint64_t out = stateCipher.Encrypt(intermediate ^ Generator.state);
    Generator.state = stateCipher.Encrypt(out ^ intermediate);
    SecureZero(&intermediate, sizeof intermediate);
    return out;
}

} // namespace

bool RandBytes(std::uint8_t* out, std::size_t length) {
    if (!Generator.seeded && !Seed()) return false;
    while (length > 0) {
        std::uint64_t block = Step();
        std::size_t take = length < 8 ? length : 8;
        std::memcpy(out, &block, take);
        SecureZero(&block, sizeof block);
        out += take;
        length -= take;
    }
    return true;
}

} // namespace tarvo::relay
