// The library's PEM and Base64 exports as the sign template calls them; in
// the DLL they pass through to the crypto core, here they are the harness's
// strict reader and the library's own encoder without line breaks.
#include "relay/primitives/base64.h"
#include "support/base64_check.h"
#include "tarvoif.h"

#include <cstdlib>
#include <cstring>

using tarvo::fuzz::DecodeBase64;

int TV_IF_CALL tv_if_PEM2BIN(const char* pem, uint8_t** out, uint32_t* length) {
    if (!out || !length) return 0;
    *out = nullptr;
    *length = 0;
    if (!pem || !*pem) return 0;
    auto bytes = DecodeBase64(pem);
    if (!bytes) return 0;
    auto* copy = static_cast<uint8_t*>(std::calloc(bytes->size() + 1, 1));
    if (!copy) return 0;
    if (!bytes->empty()) std::memcpy(copy, bytes->data(), bytes->size());
    *out = copy;
    *length = static_cast<uint32_t>(bytes->size());
    return 1;
}

int TV_IF_CALL tv_if_BIN2PEM(const uint8_t* data, uint32_t length, char** out) {
    if (!out) return 0;
    *out = nullptr;
    if (!data || length == 0) return 0;
    std::string text = tarvo::relay::Base64Encode(data, length);
    std::string flat;
    for (char c : text)
        if (c != '\n') flat += c;
    char* copy = static_cast<char*>(std::calloc(flat.size() + 1, 1));
    if (!copy) return 0;
    std::memcpy(copy, flat.data(), flat.size());
    *out = copy;
    return 1;
}

void TV_IF_CALL tv_if_MemFree(void* p) {
    std::free(p);
}
