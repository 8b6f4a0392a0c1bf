// Development stand-in for the smartphone signing gateway. In place of the
// signing service and the phone it signs at once with a key of its own (a
// P-256 key and a self-signed certificate made on first use), so that what
// comes back is real CMS SignedData. Test hooks: dev_GatewaySetMode chooses
// the app's answer, dev_GatewaySetCertificateSize the size of the signer's
// certificate, dev_GatewayLastCall tells what the last request carried.
#include "outside/tvpcgateway.h"

#include <windows.h>

#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstring>
#include <string>

namespace {

// kLongPlaceholder signs a template whose placeholder is longer than the payload.
enum Mode { kSign = 0, kCancel = 1, kError = 2, kEmpty = 3, kGarbage = 4, kLongPlaceholder = 5 };

int g_mode = kSign;
uint32_t g_certificateSize = 0; // 0: the signer's own certificate
X509* g_sizedCert = nullptr;
std::wstring g_signed;
std::string g_lastText;
uint32_t g_lastTextLength = 0, g_lastPayloadLength = 0, g_lastOpcode = 0;
EVP_PKEY* g_key = nullptr;
X509* g_cert = nullptr;

const char kSignerName[] = "/C=KR/O=Tarvo Example/OU=Smartphone/CN=Pocketkey Test User";
const char kSignerDn[] = "cn=Pocketkey Test User,ou=Smartphone,o=Tarvo Example,c=KR";

// The signer's certificate, signed by its own key: its name, the key and,
// when padding is not 0, an extension of that many bytes.
X509* MakeCertificate(std::size_t padding) {
    X509* cert = X509_new();
    if (!cert) return nullptr;
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 7);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 365);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("KR"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Tarvo Example"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "OU", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Smartphone"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Pocketkey Test User"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, g_key);
    if (padding) {
        std::string filler(padding, 'P');
        ASN1_OCTET_STRING* value = ASN1_OCTET_STRING_new();
        ASN1_OBJECT* id = OBJ_txt2obj("1.3.6.1.4.1.55555.7", 1);
        ASN1_OCTET_STRING_set(value, reinterpret_cast<const unsigned char*>(filler.data()),
                              static_cast<int>(filler.size()));
        X509_EXTENSION* extension = X509_EXTENSION_create_by_OBJ(nullptr, id, 0, value);
        if (extension) X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
        ASN1_OBJECT_free(id);
        ASN1_OCTET_STRING_free(value);
    }
    if (X509_sign(cert, g_key, EVP_sha256()) <= 0) {
        X509_free(cert);
        return nullptr;
    }
    return cert;
}

// A certificate of exactly size bytes of DER: the padding is set from the
// size the last try had, and the signature's length varies, so it is tried
// until it comes out right.
X509* MakeCertificateOfSize(uint32_t size) {
    const int base = i2d_X509(g_cert, nullptr);
    long padding = static_cast<long>(size) - base - 32;
    for (int tries = 0; tries < 50 && padding > 0; ++tries) {
        X509* cert = MakeCertificate(static_cast<std::size_t>(padding));
        if (!cert) return nullptr;
        const int length = i2d_X509(cert, nullptr);
        if (length == static_cast<int>(size)) return cert;
        X509_free(cert);
        padding += static_cast<long>(size) - length;
    }
    return nullptr;
}

bool EnsureSigner() {
    if (g_key && g_cert) return true;
    // The library unloads the gateway after every signing; OpenSSL's thread
    // and exit handlers must not outlive the module, so it stays loaded.
    HMODULE self = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCSTR>(&EnsureSigner), &self);
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    g_key = EVP_EC_gen("P-256");
    if (!g_key) return false;
    g_cert = MakeCertificate(0);
    return g_cert != nullptr;
}

X509* Signer() {
    if (!g_certificateSize) return g_cert;
    if (!g_sizedCert || i2d_X509(g_sizedCert, nullptr) != static_cast<int>(g_certificateSize)) {
        X509_free(g_sizedCert);
        g_sizedCert = MakeCertificateOfSize(g_certificateSize);
    }
    return g_sizedCert;
}

std::string Utf8(const wchar_t* text, uint32_t length) {
    if (!text || !length) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring Base64Wide(const unsigned char* data, int length) {
    std::string b64(static_cast<std::size_t>(4 * ((length + 2) / 3)) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), data, length);
    return std::wstring(b64.begin(), b64.begin() + n);
}

// The app signs the text; for the template opcodes the content carries a
// placeholder that the library fills with the payload.
bool Sign(uint32_t opcode, const std::string& text, uint32_t payloadLength) {
    if (!EnsureSigner()) return false;
    X509* signer = Signer();
    if (!signer) return false;
    std::string content = text;
    if (opcode == 7 || opcode == 8) {
        std::size_t inner = payloadLength < 2 ? 0 : (payloadLength > 34 ? 32 : payloadLength - 2);
        if (g_mode == kLongPlaceholder) inner = payloadLength;
        content += " ?" + std::string(inner, 'G') + "? end";
    }
    BIO* in = BIO_new_mem_buf(content.data(), static_cast<int>(content.size()));
    CMS_ContentInfo* cms = CMS_sign(signer, g_key, nullptr, in, CMS_BINARY);
    BIO_free(in);
    if (!cms) return false;
    unsigned char* der = nullptr;
    int n = i2d_CMS_ContentInfo(cms, &der);
    CMS_ContentInfo_free(cms);
    if (n <= 0) return false;
    std::wstring b64 = Base64Wide(der, n);
    OPENSSL_free(der);
    if (opcode == 4 || opcode == 8) {
        std::string dn = kSignerDn;
        g_signed = L"$r=0000$dn=" + std::wstring(dn.begin(), dn.end()) + L"$data=" + b64;
    } else {
        g_signed = b64;
    }
    return true;
}

void PutWide(wchar_t* field, std::size_t size, const wchar_t* text) {
    std::wcsncpy(field, text, size);
}

} // namespace

extern "C" {

__declspec(dllexport) int __cdecl tvRemoteAuth(uint32_t, const wchar_t*, uint32_t, const wchar_t*, uint32_t,
                                               uint32_t, uint32_t, uint32_t opcode, const wchar_t* text,
                                               uint32_t textLength, const wchar_t*, uint32_t, uint32_t,
                                               uint32_t, uint32_t, uint32_t, uint32_t, const wchar_t*,
                                               uint32_t, uint32_t payloadLength) {
    g_lastOpcode = opcode;
    g_lastText = Utf8(text, textLength);
    g_lastTextLength = textLength;
    g_lastPayloadLength = payloadLength;
    g_signed.clear();
    if (g_mode == kCancel) return 1;
    if (g_mode == kError) return 9;
    if (g_mode == kEmpty) return 0;
    if (g_mode == kGarbage) {
        g_signed = L"!!not base64!!";
        return 0;
    }
    return Sign(opcode, g_lastText, payloadLength) ? 0 : 9;
}

__declspec(dllexport) int __cdecl tvResultDataBox(PocketkeyResultBox* box, int32_t* length) {
    if (!length) return 5;
    if (!box) {
        *length = static_cast<int32_t>(g_signed.size());
        return 0;
    }
    if (!box->signedText || *length < static_cast<int32_t>(g_signed.size())) return 5;
    std::memcpy(box->signedText, g_signed.c_str(), (g_signed.size() + 1) * sizeof(wchar_t));
    PutWide(box->text1, 30, L"approved in the signing app");
    // Longer than the result's field: the library cuts it.
    PutWide(box->text2, 30, L"0123456789012345678901234567890");
    box->word1 = 1;
    box->word2 = 2;
    PutWide(box->text3, 10, L"20261229");
    return 0;
}

__declspec(dllexport) int __cdecl tvSignature(void) {
    return 0;
}

__declspec(dllexport) void __cdecl dev_GatewaySetMode(int mode) {
    g_mode = mode;
}

// The signer's certificate is made exactly size bytes long (0: its own).
__declspec(dllexport) void __cdecl dev_GatewaySetCertificateSize(uint32_t size) {
    g_certificateSize = size;
}

// The last request: its text (UTF-8, cut to size), text and payload lengths.
__declspec(dllexport) uint32_t
    __cdecl dev_GatewayLastCall(char* text, uint32_t size, uint32_t* textLength, uint32_t* payloadLength) {
    if (text && size) {
        std::strncpy(text, g_lastText.c_str(), size - 1);
        text[size - 1] = '\0';
    }
    if (textLength) *textLength = g_lastTextLength;
    if (payloadLength) *payloadLength = g_lastPayloadLength;
    return g_lastOpcode;
}
}
