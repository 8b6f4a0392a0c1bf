#include "operations/passthrough/pem.h"

#include "outside/TarvoCM.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tarvo {

namespace {

int Armoured(const uint8_t* data, uint32_t length, const char* begin, const char* end, char** out) {
    if (!out) return 0;
    *out = nullptr;
    CertBlob blob{length, const_cast<uint8_t*>(data)};
    char* base64 = cert_Bin2Pem(&blob);
    if (!base64) return 0;
    const std::size_t size = std::strlen(base64) + std::strlen(begin) + std::strlen(end) + 3;
    char* text = static_cast<char*>(std::calloc(size, 1));
    if (text) {
        if (*begin)
            std::snprintf(text, size, "%s\n%s\n%s", begin, base64, end);
        else
            std::memcpy(text, base64, std::strlen(base64));
    }
    cert_MemFree(base64);
    *out = text;
    return text ? 1 : 0;
}

} // namespace

int CertToPem(const uint8_t* data, uint32_t length, char** out) {
    return Armoured(data, length, "-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----", out);
}

int CrlToPem(const uint8_t* data, uint32_t length, char** out) {
    return Armoured(data, length, "-----BEGIN CRL-----", "-----END CRL-----", out);
}

int PrivateKeyToPem(const uint8_t* data, uint32_t length, char** out) {
    return Armoured(data, length, "", "", out);
}

} // namespace tarvo
