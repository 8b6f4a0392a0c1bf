// PEM texts of certificates, revocation lists and keys, made from the crypto
// core's Base64. The texts are the library's: the host frees them with
// tv_if_MemFree.
#pragma once

#include <cstdint>

namespace tarvo {

// "-----BEGIN CERTIFICATE-----\n<Base64>\n-----END CERTIFICATE-----"; 1, or 0
// when the core made no text (out stays null).
int CertToPem(const uint8_t* data, uint32_t length, char** out);
// The same with "-----BEGIN CRL-----" and "-----END CRL-----".
int CrlToPem(const uint8_t* data, uint32_t length, char** out);
// The bare Base64 text.
int PrivateKeyToPem(const uint8_t* data, uint32_t length, char** out);

} // namespace tarvo
