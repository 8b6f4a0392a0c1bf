// The client's store: accounts, stored sets, devices and the signed-in user,
// kept in one file of a folder of its own so that a later process sees them.
#include "internal.h"

// Before OpenSSL, whose headers then drop the platform's clashing names.
#include <wincrypt.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <mutex>
#include <sstream>

namespace zizod {

State& St() {
    static State state;
    return state;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2 + 1);
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out.empty() ? "-" : out;
}

Bytes Unhex(const std::string& text) {
    Bytes out;
    if (text == "-") return out;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) return {};
        out.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return out;
}

namespace {

std::string HexText(const std::wstring& text) {
    std::string utf8 = Narrow(text);
    return Hex(Bytes(utf8.begin(), utf8.end()));
}
std::wstring TextHex(const std::string& hex) {
    Bytes bytes = Unhex(hex);
    return Widen(std::string(bytes.begin(), bytes.end()));
}

// The key password rests sealed for this Windows user.
std::string SealAtRest(const std::string& password) {
    DATA_BLOB in{static_cast<DWORD>(password.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(password.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return "-";
    std::string hex = Hex(Bytes(out.pbData, out.pbData + out.cbData));
    LocalFree(out.pbData);
    return hex;
}
std::string OpenAtRest(const std::string& hex) {
    Bytes sealed = Unhex(hex);
    if (sealed.empty()) return {};
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), sealed.data()};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    std::string password(reinterpret_cast<char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return password;
}

std::wstring StoreFile() {
    return StoreFolder() + L"\\store.txt";
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (in >> field) fields.push_back(field);
    return fields;
}

void Defaults(State& s) {
    s.terms[0] = L"클라우드 인증서 보관 서비스 이용약관\r\n\r\n제1조 (목적) 이 약관은 인증서를 "
                 L"클라우드에 보관하고 이용하는 조건을 정합니다.";
    s.terms[1] = L"개인정보 수집 및 이용 안내\r\n\r\n수집 항목: 이름, 휴대폰 번호, 생년월일\r\n"
                 L"이용 목적: 본인 확인과 인증서 보관";
    s.terms[2] = L"개인정보 제3자 제공 안내\r\n\r\n제공받는 자: 휴대폰 본인확인 기관\r\n"
                 L"제공 항목: 이름, 휴대폰 번호, 생년월일";
    s.noThirdTerm = false;
    s.countries = {{L"미국", L"1"},    {L"일본", L"81"},   {L"중국", L"86"},  {L"영국", L"44"},
                   {L"독일", L"49"},   {L"프랑스", L"33"}, {L"캐나다", L"1"}, {L"호주", L"61"},
                   {L"베트남", L"84"}, {L"필리핀", L"63"}, {L"태국", L"66"},  {L"싱가포르", L"65"}};
    s.arsNumber = L"1588-0000";
    s.authScript = {TV_CCW_AUTH_PENDING, TV_CCW_AUTH_VERIFIED};
    s.fixedAuthCode = -1;
}

std::wstring NewDeviceId() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &size);
    wchar_t id[64];
    wsprintfW(id, L"PC-%s-%08lX", name, GetTickCount());
    return id;
}

} // namespace

std::wstring StoreFolder() {
    wchar_t buffer[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(L"ZIZOD_STORE_DIR", buffer, MAX_PATH);
    if (n > 0 && n < MAX_PATH) return buffer;
    n = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) n = GetTempPathW(MAX_PATH, buffer);
    std::wstring folder = buffer;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder + L"\\ZizodIDOZ";
}

void Load() {
    State& s = St();
    if (s.loaded) return;
    s.loaded = true;
    Defaults(s);
    std::ifstream in(StoreFile().c_str());
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f = Fields(line);
        if (f.empty()) continue;
        if (f[0] == "A" && f.size() >= 6) {
            Account a{TextHex(f[1]), TextHex(f[2]), TextHex(f[3]), TextHex(f[4]), TextHex(f[5])};
            s.accounts[a.userId] = a;
        } else if (f[0] == "S" && f.size() >= 11) {
            StoredSet set;
            set.certId = TextHex(f[1]);
            set.userId = TextHex(f[2]);
            set.signCert = Unhex(f[3]);
            set.signKey = Unhex(f[4]);
            set.kmCert = Unhex(f[5]);
            set.kmKey = Unhex(f[6]);
            set.password = OpenAtRest(f[7]);
            set.pinHash = f[8];
            set.wrongPins = std::atoi(f[9].c_str());
            int flags = std::atoi(f[10].c_str());
            set.locked = flags & 1;
            set.lockAsCode2 = flags & 2;
            set.acceptanceLocked = flags & 4;
            set.delegated = flags & 8;
            set.threeYear = flags & 16;
            if (ReadCertificate(set.signCert, set)) s.sets.push_back(set);
        } else if (f[0] == "D" && f.size() >= 7) {
            s.devices.push_back(Device{TextHex(f[1]), TextHex(f[2]), TextHex(f[3]), TextHex(f[4]),
                                       TextHex(f[5]), TextHex(f[6])});
        } else if (f[0] == "C" && f.size() >= 2) {
            s.connectedUser = TextHex(f[1]);
        } else if (f[0] == "I" && f.size() >= 2) {
            s.deviceId = TextHex(f[1]);
        } else if (f[0] == "N" && f.size() >= 2) {
            s.nextSerial = std::max(1, std::atoi(f[1].c_str()));
        }
    }
    if (s.deviceId.empty()) {
        s.deviceId = NewDeviceId();
        Save();
    }
}

void Save() {
    State& s = St();
    std::wstring folder = StoreFolder();
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring temporary = StoreFile() + L".new";
    {
        std::ofstream out(temporary.c_str(), std::ios::trunc);
        out << "zizod-store 1\n";
        out << "I " << HexText(s.deviceId) << "\n";
        out << "N " << s.nextSerial << "\n";
        if (!s.connectedUser.empty()) out << "C " << HexText(s.connectedUser) << "\n";
        for (const auto& [id, a] : s.accounts)
            out << "A " << HexText(a.userId) << ' ' << HexText(a.name) << ' ' << HexText(a.phone) << ' '
                << HexText(a.birthDate) << ' ' << HexText(a.countryCode) << "\n";
        for (const StoredSet& set : s.sets) {
            int flags = (set.locked ? 1 : 0) | (set.lockAsCode2 ? 2 : 0) | (set.acceptanceLocked ? 4 : 0) |
                        (set.delegated ? 8 : 0) | (set.threeYear ? 16 : 0);
            out << "S " << HexText(set.certId) << ' ' << HexText(set.userId) << ' ' << Hex(set.signCert)
                << ' ' << Hex(set.signKey) << ' ' << Hex(set.kmCert) << ' ' << Hex(set.kmKey) << ' '
                << SealAtRest(set.password) << ' ' << (set.pinHash.empty() ? "-" : set.pinHash) << ' '
                << set.wrongPins << ' ' << flags << "\n";
        }
        for (const Device& d : s.devices)
            out << "D " << HexText(d.userId) << ' ' << HexText(d.deviceId) << ' ' << HexText(d.model) << ' '
                << HexText(d.platform) << ' ' << HexText(d.alias) << ' ' << HexText(d.service) << "\n";
    }
    MoveFileExW(temporary.c_str(), StoreFile().c_str(), MOVEFILE_REPLACE_EXISTING);
}

void Wipe() {
    State& s = St();
    DeleteFileW(StoreFile().c_str());
    HINSTANCE instance = s.hostInstance;
    HWND owner = s.owner;
    int templates[5];
    DLGPROC procs[5];
    std::memcpy(templates, s.templates, sizeof(templates));
    std::memcpy(procs, s.procs, sizeof(procs));
    void* block = s.configBlock;
    bool initialised = s.initialised;
    ICCWSecureData* provider = s.provider;
    s = State{};
    // What the host set up stays: a reset empties the store, not the process.
    s.hostInstance = instance;
    s.owner = owner;
    std::memcpy(s.templates, templates, sizeof(templates));
    std::memcpy(s.procs, procs, sizeof(procs));
    s.configBlock = block;
    s.initialised = initialised;
    s.provider = provider;
    Load();
}

// ---- certificates ----------------------------------------------------------

namespace {

void InitCrypto() {
    static std::once_flag once;
    std::call_once(once, [] {
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
    });
}

std::wstring DnText(const X509_NAME* name) {
    std::wstring text;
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
        unsigned char* utf8 = nullptr;
        int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entry));
        std::string value = n > 0 ? std::string(reinterpret_cast<char*>(utf8), n) : std::string();
        OPENSSL_free(utf8);
        if (!text.empty()) text += L",";
        text += Widen(key) + L"=" + Widen(value);
    }
    return text;
}

std::wstring LocalTimeText(const ASN1_TIME* time) {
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
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &st, &local)) local = st;
    wchar_t text[32];
    wsprintfW(text, L"%04u-%02u-%02u %02u:%02u:%02u", local.wYear, local.wMonth, local.wDay, local.wHour,
              local.wMinute, local.wSecond);
    return text;
}

std::wstring PolicyText(X509* cert) {
    std::wstring text;
    auto* policies =
        static_cast<CERTIFICATEPOLICIES*>(X509_get_ext_d2i(cert, NID_certificate_policies, nullptr, nullptr));
    if (!policies) return text;
    for (int i = 0; i < sk_POLICYINFO_num(policies); ++i) {
        char oid[80];
        OBJ_obj2txt(oid, sizeof(oid), sk_POLICYINFO_value(policies, i)->policyid, 1);
        if (!text.empty()) text += L";";
        text += Widen(oid);
    }
    CERTIFICATEPOLICIES_free(policies);
    return text;
}

} // namespace

bool ReadCertificate(const Bytes& der, StoredSet& set) {
    InitCrypto();
    const unsigned char* p = der.data();
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    if (!cert) {
        ERR_clear_error();
        return false;
    }
    set.subjectDn = DnText(X509_get_subject_name(cert));
    set.issuerDn = DnText(X509_get_issuer_name(cert));
    set.validityEnd = LocalTimeText(X509_get0_notAfter(cert));
    set.policyOids = PolicyText(cert);
    X509_free(cert);
    return true;
}

std::string PinHash(const std::wstring& certId, const std::string& pin) {
    InitCrypto();
    std::string input = Narrow(certId) + ":" + pin;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
    SecureZeroMemory(input.data(), input.size());
    return Hex(Bytes(digest, digest + length));
}

bool ReencryptKey(const Bytes& key, const std::string& oldPassword, const std::string& newPassword,
                  Bytes& out) {
    InitCrypto();
    const unsigned char* p = key.data();
    X509_SIG* sig = d2i_X509_SIG(nullptr, &p, static_cast<long>(key.size()));
    if (!sig) {
        ERR_clear_error();
        return false;
    }
    PKCS8_PRIV_KEY_INFO* p8 =
        PKCS8_decrypt_ex(sig, oldPassword.data(), static_cast<int>(oldPassword.size()), nullptr, nullptr);
    X509_SIG_free(sig);
    if (!p8) {
        ERR_clear_error();
        return false;
    }
    X509_SIG* again =
        PKCS8_encrypt_ex(-1, EVP_seed_cbc(), newPassword.data(), static_cast<int>(newPassword.size()),
                         nullptr, 0, 2048, p8, nullptr, nullptr);
    PKCS8_PRIV_KEY_INFO_free(p8);
    if (!again) {
        ERR_clear_error();
        return false;
    }
    unsigned char* der = nullptr;
    int n = i2d_X509_SIG(again, &der);
    X509_SIG_free(again);
    if (n <= 0) return false;
    out.assign(der, der + n);
    OPENSSL_free(der);
    return true;
}

} // namespace zizod
