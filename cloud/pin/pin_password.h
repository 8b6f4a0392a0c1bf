// The key password derived from a cloud PIN. A key fetched from the cloud
// store is re-encrypted under it, so the PIN alone, with the seed kept beside
// the cached key, proves the user again without the store. The derivation's
// constants guard the key and appear in no text or log.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvo::cloud {

inline constexpr std::size_t kPinPasswordBuffer = 33; // zero-filled, 15 characters used
inline constexpr std::uint32_t kPinPasswordLength = 15;

// The seed of the last derivation, kept only while the PIN may be proved
// without the cloud; the selection stores it beside the cached key.
extern std::uint32_t LastPinSeed;

// A seed from the platform's cryptographic random source: positive, below
// 2^31. false when the source fails.
bool DrawPinSeed(std::uint32_t& seed);

// The password of a six-digit PIN under a seed, written into out (33 bytes,
// zero-filled first). false when the PIN is not six digits or a hash or the
// encoding fails; out is then all zeros.
bool DerivePinPasswordWithSeed(const char* pin, std::uint32_t seed, char* out);

// A fresh derivation: draws the seed, derives, and keeps the seed in
// LastPinSeed when the offline check is on. false (out all zeros) when the
// random source, a hash or the encoding fails.
bool DerivePinPasswordFresh(const char* pin, char* out);

} // namespace tarvo::cloud
