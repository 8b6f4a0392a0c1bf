// Set-up calls, encodings and hashes.
#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstring>
#include <string>

#include "standins/TarvoCM/internal.h"

namespace cm {

namespace {

int g_compatibilityMode = 0;
int g_language = 0;
bool g_pathValidation = true;
std::string g_envPath;
std::string g_cmpAddress = "127.0.0.1";
int g_cmpPort = 4502;

constexpr size_t kMaxPath = 800;

const EVP_MD* HashAlgorithm(int algorithm) {
    switch (algorithm) {
    case TV_HASH_SHA1:
        return EVP_sha1();
    case TV_HASH_SHA256_ALT:
    case TV_HASH_SHA256:
        return EVP_sha256();
    case TV_HASH_SHA384:
        return EVP_sha384();
    case TV_HASH_SHA512:
        return EVP_sha512();
    default:
        return nullptr;
    }
}

} // namespace

bool PathValidationOn() {
    return g_pathValidation;
}

bool CaAddressIsLocal() {
    return g_cmpAddress == "127.0.0.1" || g_cmpAddress == "localhost" || g_cmpAddress == "::1";
}

} // namespace cm

using namespace cm;

extern "C" {

int __cdecl cert_Pem2Bin(const char* pem, CertBlob* out) {
    if (!pem || !out) return Fail(TV_CORE_ERR_ARGUMENT, "cert_Pem2Bin: null argument");
    out->length = 0;
    out->data = nullptr;
    // Header lines, if any, are dropped; what is left must be Base64.
    std::string text = pem;
    size_t begin = text.find("-----BEGIN");
    if (begin != std::string::npos) {
        size_t bodyStart = text.find("-----", begin + 10);
        size_t end = text.find("-----END", bodyStart + 5);
        if (bodyStart == std::string::npos || end == std::string::npos)
            return Fail(TV_CORE_ERR_BAD_DATA, "cert_Pem2Bin: broken PEM armour");
        text = text.substr(bodyStart + 5, end - bodyStart - 5);
    }
    std::string b64;
    for (char c : text)
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') b64 += c;
    if (b64.empty() || b64.size() % 4 != 0) return Fail(TV_CORE_ERR_BAD_DATA, "cert_Pem2Bin: not Base64");
    Bytes bin(b64.size() / 4 * 3);
    int n = EVP_DecodeBlock(bin.data(), reinterpret_cast<const unsigned char*>(b64.data()),
                            static_cast<int>(b64.size()));
    if (n < 0) return Fail(TV_CORE_ERR_BAD_DATA, "cert_Pem2Bin: not Base64");
    size_t padding = (b64.back() == '=') + (b64.size() > 1 && b64[b64.size() - 2] == '=');
    bin.resize(static_cast<size_t>(n) - padding);
    return GiveBlob(out, bin);
}

char* __cdecl cert_Bin2Pem(const CertBlob* in) {
    if (BlobEmpty(in)) {
        Fail(TV_CORE_ERR_ARGUMENT, "cert_Bin2Pem: no data");
        return nullptr;
    }
    std::string text(4 * ((in->length + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), in->data,
                            static_cast<int>(in->length));
    text.resize(static_cast<size_t>(n));
    char* out = GiveText(text);
    if (!out) Fail(TV_CORE_ERR_NO_MEMORY, "cert_Bin2Pem: out of memory");
    return out;
}

int __cdecl cert_encode_utf8(const char* text, CertBlob* out) {
    if (!text || !out) return Fail(TV_CORE_ERR_ARGUMENT, "cert_encode_utf8: null argument");
    std::string utf8 = Cp949ToUtf8(text);
    if (utf8.empty() && *text) return Fail(TV_CORE_ERR_BAD_DATA, "cert_encode_utf8: not CP949 text");
    return GiveBlob(out, reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
}

int __cdecl cert_decode_utf8(const char* utf8, CertBlob* out) {
    if (!utf8 || !out) return Fail(TV_CORE_ERR_ARGUMENT, "cert_decode_utf8: null argument");
    int check = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (check == 0) return Fail(TV_CORE_ERR_BAD_DATA, "cert_decode_utf8: not UTF-8");
    std::string text = Utf8ToCp949(utf8);
    return GiveBlob(out, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

int __cdecl cert_Hash(int algorithm, const CertBlob* data, CertBlob* out) {
    if (!data || !out || (!data->data && data->length))
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_Hash: null argument");
    InitCrypto();
    const EVP_MD* md = HashAlgorithm(algorithm);
    if (!md) return Fail(TV_CORE_ERR_ALGORITHM, "cert_Hash: unknown algorithm %d", algorithm);
    if (HashFaultDue()) return Fail(TV_CORE_ERR_CRYPTO, "cert_Hash: digest failed");
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    static const uint8_t empty = 0;
    if (EVP_Digest(data->length ? data->data : &empty, data->length, digest, &n, md, nullptr) != 1)
        return Fail(TV_CORE_ERR_CRYPTO, "cert_Hash: digest failed");
    return GiveBlob(out, digest, n);
}

int __cdecl cert_InitContextApp(CryptoCoreContext* context, uint32_t application, uint32_t options) {
    if (!context) return Fail(TV_CORE_ERR_ARGUMENT, "cert_InitContextApp: context null");
    std::memset(context, 0, sizeof(*context));
    context->magic = TV_CORE_CONTEXT_MAGIC;
    context->application = application;
    context->options = options;
    InitCrypto();
    return 0;
}

int __cdecl cert_setApiCompMode(int mode) {
    if (mode != 0 && mode != 1) return Fail(TV_CORE_ERR_ARGUMENT, "cert_setApiCompMode: mode %d", mode);
    g_compatibilityMode = mode;
    return 0;
}

int __cdecl cert_getApiCompMode(void) {
    return g_compatibilityMode;
}

int __cdecl cert_SetEnvPath(const char* path) {
    if (!path || !*path) {
        g_envPath.clear();
        return 0;
    }
    if (std::strlen(path) > kMaxPath) return Fail(TV_CORE_ERR_TOO_LONG, "cert_SetEnvPath: path too long");
    DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return Fail(TV_CORE_ERR_FILE_MISSING, "cert_SetEnvPath: no folder %s", path);
    g_envPath = path;
    return 0;
}

int __cdecl cert_BillSetData(const char* text, int flags) {
    if (!text || std::strncmp(text, "/setdata=", 9) != 0 || flags != 0)
        return Fail(TV_CORE_ERR_ARGUMENT, "cert_BillSetData: not a billing record");
    // The CA collects the lines with its next operation; here they are kept
    // with its state.
    std::string path = StateFolder() + "\\billing.txt";
    Bytes old;
    ReadWholeFile(path, old);
    std::string line = std::string(text) + "\r\n";
    old.insert(old.end(), line.begin(), line.end());
    if (!WriteWholeFile(path, old)) return Fail(TV_CORE_ERR_FILE_WRITE, "cert_BillSetData: not stored");
    return 0;
}

int __cdecl CMP_SetLanguage(int language) {
    if (language != 0 && language != 1) return Fail(TV_CORE_ERR_ARGUMENT, "CMP_SetLanguage: %d", language);
    g_language = language;
    return 0;
}

int __cdecl CMP_SetCmpConfig(const char* address, int port) {
    if (!address || !*address) {
        g_cmpAddress = "127.0.0.1";
        g_cmpPort = 4502;
        return 0;
    }
    std::string host = address;
    size_t colon = host.find(':');
    if (colon != std::string::npos) {
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
    if (host.empty() || host.size() > 255 || port <= 0 || port > 65535)
        return Fail(TV_CORE_ERR_ARGUMENT, "CMP_SetCmpConfig: bad address %s port %d", address, port);
    g_cmpAddress = host;
    g_cmpPort = port;
    return 0;
}

int __cdecl cert_PathValidationOnOff(int on) {
    if (on != 0 && on != 1) return Fail(TV_CORE_ERR_ARGUMENT, "cert_PathValidationOnOff: %d", on);
    g_pathValidation = on == 1;
    return 0;
}

} // extern "C"
