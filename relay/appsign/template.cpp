// The app's message texts: tokens and the signed template.
#include "relay/appsign/app_sign.h"

#include "tarvoif.h"

#include <cstdlib>
#include <cstring>

namespace tarvo::relay {
namespace {

constexpr const char* kTokens[] = {"$r=", "$dn=", "$data="};
constexpr char kDataToken[] = "$data=";

} // namespace

std::string MsgGetToken(const char* message, const char* key) {
    if (!message || !key) return {};
    const char* token = nullptr;
    for (const char* t : kTokens)
        if (std::strncmp(key, t, std::strlen(t)) == 0) token = t;
    if (!token) return {};
    const char* at = std::strstr(message, token);
    if (!at) return {};
    at += std::strlen(token);
    const char* end = std::strchr(at, '$');
    return end ? std::string(at, end) : std::string(at);
}

int FillSignTemplate(char* text, std::size_t length, const std::uint8_t* data, std::size_t dataLength,
                     int mode) {
    if (!text || length == 0) return 0;
    std::string copy(text, strnlen(text, length));
    std::size_t offset = 0;
    std::string encoded = copy;
    if (mode == 1) {
        std::size_t at = copy.find(kDataToken);
        if (at == std::string::npos) return 0;
        offset = at + std::strlen(kDataToken);
        encoded = MsgGetToken(copy.c_str(), kDataToken);
    }
    std::uint8_t* bytes = nullptr;
    std::uint32_t count = 0;
    if (tv_if_PEM2BIN(encoded.c_str(), &bytes, &count) != 1) return 0;
    int rc = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (bytes[i] != '?') continue;
        std::uint32_t j = i + 1;
        while (j < count && bytes[j] == 'G') ++j;
        if (j >= count || bytes[j] != '?') continue;
        std::size_t placeholder = j - i + 1;
        if (placeholder > dataLength) {
            rc = -2;
        } else {
            std::memcpy(bytes + i, data, placeholder);
        }
        break;
    }
    char* pem = nullptr;
    if (rc == 0 && tv_if_BIN2PEM(bytes, count, &pem) == 1) {
        std::size_t n = std::strlen(pem);
        // The text keeps its terminator: the new Base64 may not reach it.
        if (offset + n + 1 > length)
            rc = -2;
        else
            std::memcpy(text + offset, pem, n);
    }
    tv_if_MemFree(pem);
    tv_if_MemFree(bytes);
    return rc;
}

} // namespace tarvo::relay
