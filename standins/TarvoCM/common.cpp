#include <shlobj.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "standins/TarvoCM/internal.h"

namespace cm {

namespace {

constexpr int kComponentCore = 2; // "certapi32" in the Error Report key
constexpr DWORD kRegistryLockWaitMs = 30000;

HMODULE ThisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

} // namespace

bool IsVistaOrLater() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExA(&info)) return true;
#pragma GCC diagnostic pop
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 5;
}

int Fail(int code, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    const char* path = IsVistaOrLater() ? "Software\\AppDataLow\\Kestrelia\\Error Report"
                                        : "SoftWare\\Kestrelia\\Error Report";
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return code;
    // Writers of the shared key take one named mutex; after the wait the
    // write goes ahead anyway, as the other modules do.
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, "MutexToProtRegistry");
    bool owned = mutex && ::WaitForSingleObject(mutex, kRegistryLockWaitMs) == WAIT_OBJECT_0;
    DWORD component = kComponentCore;
    DWORD value = static_cast<DWORD>(code);
    ::RegSetValueExA(key, "lastcall_app_id", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&component),
                     sizeof(component));
    ::RegSetValueExA(key, "# of certapi32", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                     sizeof(value));
    ::RegSetValueExA(key, "msg of certapi32", 0, REG_SZ, reinterpret_cast<const BYTE*>(message),
                     static_cast<DWORD>(std::strlen(message)));
    if (owned) ::ReleaseMutex(mutex);
    if (mutex) ::CloseHandle(mutex);
    ::RegCloseKey(key);
    return code;
}

void* Allocate(size_t size) {
    return std::calloc(size + 1, 1);
}

int GiveBlob(CertBlob* out, const uint8_t* data, size_t length) {
    if (!out) return Fail(TV_CORE_ERR_ARGUMENT, "output blob is null");
    auto* p = static_cast<uint8_t*>(Allocate(length));
    if (!p) return Fail(TV_CORE_ERR_NO_MEMORY, "out of memory");
    if (length) std::memcpy(p, data, length);
    out->data = p;
    out->length = static_cast<uint32_t>(length);
    return 0;
}

char* GiveText(const std::string& text) {
    auto* p = static_cast<char*>(Allocate(text.size()));
    if (p) std::memcpy(p, text.data(), text.size());
    return p;
}

Bytes BlobBytes(const CertBlob* blob) {
    if (BlobEmpty(blob)) return {};
    return Bytes(blob->data, blob->data + blob->length);
}

void InitCrypto() {
    static std::once_flag once;
    std::call_once(once, [] {
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
    });
}

static std::string Convert(const std::string& text, UINT from, UINT to) {
    if (text.empty()) return {};
    int wide = ::MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    ::MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    int n = ::WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(to, 0, w.data(), wide, out.data(), n, nullptr, nullptr);
    return out;
}

std::string Cp949ToUtf8(const std::string& text) {
    return Convert(text, 949, CP_UTF8);
}

std::string Utf8ToCp949(const std::string& text) {
    return Convert(text, CP_UTF8, 949);
}

bool ReadWholeFile(const std::string& path, Bytes& out) {
    HANDLE file =
        ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD size = ::GetFileSize(file, nullptr);
    bool ok = size != INVALID_FILE_SIZE;
    if (ok) {
        out.assign(size, 0);
        DWORD read = 0;
        ok = size == 0 || (::ReadFile(file, out.data(), size, &read, nullptr) && read == size);
    }
    ::CloseHandle(file);
    return ok;
}

// The bytes go to a temporary file beside the target, which takes the
// target's place only once all are written: a disk that fails mid-way leaves
// the old file, not an empty or cut one. The authority's records (its index
// and serial counter) are written this way too, and a cut index would turn
// every certificate it issued into one it does not know.
bool WriteWholeFile(const std::string& path, const Bytes& data) {
    const std::string staged = path + ".tmp";
    HANDLE file = ::CreateFileA(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok =
        data.empty() || (::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                         written == data.size());
    ok = ::CloseHandle(file) && ok;
    ok = ok && ::MoveFileExA(staged.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok) ::DeleteFileA(staged.c_str());
    return ok;
}

bool FileExists(const std::string& path) {
    DWORD a = ::GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void MakeFolders(const std::string& path) {
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') ::CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
    }
}

std::vector<std::string> ListFiles(const std::string& folder, const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = ::FindFirstFileA((folder + "\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(folder + "\\" + data.cFileName);
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

std::string StateFolder() {
    char base[MAX_PATH] = {};
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, base)))
        ::GetTempPathA(MAX_PATH, base);
    std::string folder = std::string(base) + "\\TarvoCM";
    MakeFolders(folder);
    return folder;
}

std::string SeedFolder() {
    char value[MAX_PATH] = {};
    DWORD n = ::GetEnvironmentVariableA("TARVOCM_SEED", value, sizeof(value));
    if (n > 0 && n < sizeof(value)) return value;
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(ThisModule(), path, sizeof(path));
    std::string s = path;
    size_t slash = s.find_last_of('\\');
    return (slash == std::string::npos ? std::string(".") : s.substr(0, slash)) + "\\tarvocm-seed";
}

X509Ptr ParseCertificate(const uint8_t* data, size_t length) {
    if (!data || length == 0) return nullptr;
    const unsigned char* p = data;
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(length)));
    if (cert) return cert;
    BioPtr bio(BIO_new_mem_buf(data, static_cast<int>(length)));
    cert.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    return cert;
}

X509Ptr ParseCertificate(const Bytes& data) {
    return ParseCertificate(data.data(), data.size());
}

Bytes CertificateDer(X509* cert) {
    unsigned char* der = nullptr;
    int n = i2d_X509(cert, &der);
    if (n <= 0) return {};
    Bytes out(der, der + n);
    OPENSSL_free(der);
    return out;
}

std::vector<X509Ptr> ParseCertificateList(const Bytes& der) {
    std::vector<X509Ptr> certs;
    const unsigned char* p = der.data();
    const unsigned char* end = der.data() + der.size();
    while (p < end) {
        X509* cert = d2i_X509(nullptr, &p, static_cast<long>(end - p));
        if (!cert) break;
        certs.emplace_back(cert);
    }
    return certs;
}

static std::string EntryValue(const X509_NAME_ENTRY* entry) {
    unsigned char* utf8 = nullptr;
    int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
    if (n < 0) return {};
    std::string value(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
    OPENSSL_free(utf8);
    return Utf8ToCp949(value);
}

std::string DnText(const X509_NAME* name) {
    std::string text;
    for (int i = X509_NAME_entry_count(name) - 1; i >= 0; --i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry));
        std::string key;
        if (nid == NID_pkcs9_emailAddress)
            key = "e";
        else if (nid != NID_undef)
            key = OBJ_nid2sn(nid);
        else {
            char oid[80];
            OBJ_obj2txt(oid, sizeof(oid), X509_NAME_ENTRY_get_object(entry), 1);
            key = oid;
        }
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!text.empty()) text += ",";
        text += key + "=" + EntryValue(entry);
    }
    return text;
}

std::string CommonName(const X509_NAME* name) {
    int i = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    return i < 0 ? std::string() : EntryValue(X509_NAME_get_entry(name, i));
}

std::string LowerHex(const uint8_t* data, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::string LocalTimeText(const ASN1_TIME* time) {
    struct tm utc {};
    if (!time || !ASN1_TIME_to_tm(time, &utc)) return {};
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(utc.tm_year + 1900);
    st.wMonth = static_cast<WORD>(utc.tm_mon + 1);
    st.wDay = static_cast<WORD>(utc.tm_mday);
    st.wHour = static_cast<WORD>(utc.tm_hour);
    st.wMinute = static_cast<WORD>(utc.tm_min);
    st.wSecond = static_cast<WORD>(utc.tm_sec);
    SYSTEMTIME local{};
    if (!::SystemTimeToTzSpecificLocalTime(nullptr, &st, &local)) local = st;
    char text[32];
    std::snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay,
                  local.wHour, local.wMinute, local.wSecond);
    return text;
}

std::string SubjectKeyIdHex(X509* cert) {
    const ASN1_OCTET_STRING* ski = X509_get0_subject_key_id(cert);
    if (ski) return LowerHex(ASN1_STRING_get0_data(ski), static_cast<size_t>(ASN1_STRING_length(ski)));
    // Without the extension: SHA-1 of the key bits, as identifiers are usually made.
    const ASN1_BIT_STRING* bits = X509_get0_pubkey_bitstr(cert);
    unsigned char digest[20];
    SHA1(ASN1_STRING_get0_data(bits), static_cast<size_t>(ASN1_STRING_length(bits)), digest);
    return LowerHex(digest, sizeof(digest));
}

bool IsKeyManagementCertificate(X509* cert) {
    uint32_t usage = X509_get_key_usage(cert);
    return usage != UINT32_MAX && (usage & (KU_KEY_ENCIPHERMENT | KU_DATA_ENCIPHERMENT)) &&
           !(usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION));
}

} // namespace cm

extern "C" void __cdecl cert_MemFree(void* p) {
    std::free(p);
}
