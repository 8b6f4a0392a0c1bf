#include "cloud/pin/pin_password.h"

#include "cloud/client/cloud_client.h"
#include "cloud/pin/pin_rule.h"
#include "foundation/secret.h"
#include "outside/TarvoCM.h"

#include <windows.h>
#include <ntsecapi.h>

#include <cstring>

namespace tarvo::cloud {

std::uint32_t LastPinSeed = 0;

namespace {

// The derivation's constants. They must stay the same for as long as any
// cached key derived under them may be proved again.
constexpr std::uint32_t kSeedBase = 0x2F1D;
constexpr std::uint64_t kSeedSpan = 0x7FFF0000ull - kSeedBase;
constexpr std::uint32_t kSeedModulus = 97;
constexpr std::uint32_t kRepeatModulus = 7;
constexpr std::uint32_t kCountMultiplier = 29;
constexpr std::uint32_t kFirstAddend = 113;
constexpr std::uint32_t kSecondAddend = 3;
constexpr std::uint32_t kThirdAddend = 41;
constexpr std::uint32_t kWindowMask = 0x0F;

constexpr std::size_t kInputBuffer = 257;
constexpr std::size_t kDigestLength = 32;
constexpr std::size_t kEncodedLength = 44;
constexpr int kSha256 = TV_HASH_SHA256;

static_assert(kSeedBase > 0 && kSeedBase + kSeedSpan < 0x80000000ull, "seed positive below 2^31");
static_assert(kSecondAddend > 0 && kThirdAddend > 0, "divisor never 0, at least one round");
static_assert(kCloudPinLength * kRepeatModulus < kInputBuffer, "the repeated PIN fits its buffer");
static_assert(kWindowMask + kPinPasswordLength <= kEncodedLength, "15 characters remain");

struct CoreText {
    char* text = nullptr;
    ~CoreText() {
        if (text) {
            SecureZero(text, std::strlen(text));
            cert_MemFree(text);
        }
    }
};

} // namespace

bool DrawPinSeed(std::uint32_t& seed) {
    std::uint32_t r = 0;
    if (!RtlGenRandom(&r, sizeof r)) return false;
    seed = kSeedBase + static_cast<std::uint32_t>((static_cast<std::uint64_t>(r) * kSeedSpan) >> 32);
    return true;
}

bool DerivePinPasswordWithSeed(const char* pin, std::uint32_t seed, char* out) {
    if (!out) return false;
    SecureZero(out, kPinPasswordBuffer);
    if (!pin || !IsSixDigitPin(pin)) return false;

    std::uint32_t d[kCloudPinLength];
    std::uint32_t sum = 0;
    for (int i = 0; i < kCloudPinLength; ++i) {
        d[i] = static_cast<std::uint32_t>(pin[i] - '0');
        sum += d[i];
    }
    ScopedWipe wipeDigits(d);
    const std::uint32_t s = seed % kSeedModulus;
    const std::uint32_t rounds =
        (kCountMultiplier * sum + kFirstAddend) / (d[1] + d[4] + d[5] + kSecondAddend) + s + d[0] + d[2] +
        d[3] + kThirdAddend;
    const std::uint32_t repeats = s % kRepeatModulus + 1;

    SecretBuffer<kInputBuffer> input;
    for (std::uint32_t k = 0; k < repeats; ++k)
        std::memcpy(input.data() + k * kCloudPinLength, pin, kCloudPinLength);
    std::uint32_t inputLength = repeats * kCloudPinLength;

    for (std::uint32_t round = 0; round < rounds; ++round) {
        CertBlob in{inputLength, reinterpret_cast<std::uint8_t*>(input.data())};
        CertBlob digest{0, nullptr};
        const int rc = cert_Hash(kSha256, &in, &digest);
        input.clear();
        const bool fits = rc == 0 && digest.data && digest.length == kDigestLength;
        if (fits) std::memcpy(input.data(), digest.data, kDigestLength);
        if (digest.data) {
            SecureZero(digest.data, digest.length);
            cert_MemFree(digest.data);
        }
        if (!fits) return false;
        inputLength = kDigestLength;
    }

    CertBlob last{kDigestLength, reinterpret_cast<std::uint8_t*>(input.data())};
    CoreText text{cert_Bin2Pem(&last)};
    if (!text.text || std::strlen(text.text) != kEncodedLength) return false;
    const std::uint32_t start = (s + sum) & kWindowMask;
    std::memcpy(out, text.text + start, kPinPasswordLength);
    return true;
}

bool DerivePinPasswordFresh(const char* pin, char* out) {
    std::uint32_t seed = 0;
    if (!DrawPinSeed(seed)) {
        if (out) SecureZero(out, kPinPasswordBuffer);
        return false;
    }
    if (!DerivePinPasswordWithSeed(pin, seed, out)) return false;
    if (Switches().offlineCheck == 1) LastPinSeed = seed;
    return true;
}

} // namespace tarvo::cloud
