// Development calls that tests use to steer the client and read what it
// holds. They take plain values: nothing here goes through the provider.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace zizod;

namespace {

std::wstring Text(const wchar_t* text) {
    return text ? text : L"";
}

Bytes Plain(const CloudBlob* blob) {
    if (!blob || !blob->data || !blob->length) return {};
    return Bytes(blob->data, blob->data + blob->length);
}

int CopyText(const std::wstring& text, wchar_t* out, int count) {
    if (!out || count <= 0 || text.size() >= static_cast<size_t>(count)) return -1;
    std::wmemcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

bool ReadFileBytes(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int AddSet(const std::wstring& userId, Bytes signCert, Bytes signKey, Bytes kmCert, Bytes kmKey,
           const char* password, const char* pin, wchar_t* certIdOut, int count) {
    State& s = St();
    Load();
    if (!s.accounts.count(userId) || !password || !pin) return kBadArgument;
    StoredSet set;
    set.userId = userId;
    set.signCert = std::move(signCert);
    set.signKey = std::move(signKey);
    set.kmCert = std::move(kmCert);
    set.kmKey = set.kmCert.empty() ? Bytes() : std::move(kmKey);
    set.password = password;
    if (!ReadCertificate(set.signCert, set) || set.signKey.empty()) return kBadArgument;
    wchar_t id[32];
    wsprintfW(id, L"CLD%06d", s.nextSerial++);
    set.certId = id;
    set.pinHash = PinHash(set.certId, pin);
    s.sets.push_back(set);
    Save();
    if (certIdOut) CopyText(set.certId, certIdOut, count);
    return 0;
}

} // namespace

extern "C" {

// Empties the store (memory and files), the counters and every steering value.
__declspec(dllexport) int __cdecl dev_CloudReset() {
    Wipe();
    return 0;
}

// An account; signedIn non-zero makes it the signed-in user.
__declspec(dllexport) int __cdecl dev_CloudSeedUser(const wchar_t* userId, const wchar_t* name,
                                                    const wchar_t* phone, const wchar_t* birthDate,
                                                    int signedIn) {
    State& s = St();
    Load();
    if (!userId || !*userId) return kBadArgument;
    s.accounts[userId] = Account{userId, Text(name), Text(phone), Text(birthDate), L""};
    if (signedIn) s.connectedUser = userId;
    Save();
    return 0;
}

// A stored set from plain blobs, its key opening with password; the new
// certificate id is copied to certIdOut (count characters).
__declspec(dllexport) int __cdecl dev_CloudSeedSet(const wchar_t* userId, const CloudBlob* signCert,
                                                   const CloudBlob* signKey, const CloudBlob* kmCert,
                                                   const CloudBlob* kmKey, const char* password,
                                                   const char* pin, wchar_t* certIdOut, int count) {
    return AddSet(Text(userId), Plain(signCert), Plain(signKey), Plain(kmCert), Plain(kmKey), password, pin,
                  certIdOut, count);
}

// The same from a set folder: signCert.der, signPri.key and, when present,
// kmCert.der and kmPri.key.
__declspec(dllexport) int __cdecl dev_CloudSeedSetFromFolder(const wchar_t* userId, const char* folder,
                                                             const char* password, const char* pin,
                                                             wchar_t* certIdOut, int count) {
    if (!folder) return kBadArgument;
    std::string base = std::string(folder) + "\\";
    Bytes signCert, signKey, kmCert, kmKey;
    if (!ReadFileBytes(base + "signCert.der", signCert) || !ReadFileBytes(base + "signPri.key", signKey))
        return kBadArgument;
    if (ReadFileBytes(base + "kmCert.der", kmCert)) ReadFileBytes(base + "kmPri.key", kmKey);
    return AddSet(Text(userId), signCert, signKey, kmCert, kmKey, password, pin, certIdOut, count);
}

// The next `times` calls of the named slot fail with these codes (GetErrorCode
// gives code and text, GetErrorCode2 gives code2); times 0 clears it.
__declspec(dllexport) int __cdecl dev_CloudFailNext(const char* method, int code, int code2,
                                                    const wchar_t* text, int times) {
    if (!method) return kBadArgument;
    if (times <= 0) {
        St().failures.erase(method);
        return 0;
    }
    St().failures[method] = State::Failure{code, code2, Text(text), times};
    return 0;
}

// How often a slot (by its name), a registered dialog ("Dialog.Agreement",
// "Dialog.UserInfo", "Dialog.Mo", "Dialog.HomeLandArs", "Dialog.AbroadArs")
// or an event ("SignIn", "WrongPin", "SecretRefused") happened.
__declspec(dllexport) int __cdecl dev_CloudCounter(const char* name) {
    if (!name) return -1;
    auto it = St().counters.find(name);
    return it == St().counters.end() ? 0 : it->second;
}

__declspec(dllexport) int __cdecl dev_CloudResetCounters() {
    St().counters.clear();
    return 0;
}

namespace {
int* IntFlag(StoredSet& set, const std::string& flag) {
    if (flag == "wrongPins") return &set.wrongPins;
    return nullptr;
}
bool* BoolFlag(StoredSet& set, const std::string& flag) {
    if (flag == "locked") return &set.locked;
    if (flag == "lockAsCode2") return &set.lockAsCode2;
    if (flag == "acceptanceLocked") return &set.acceptanceLocked;
    if (flag == "delegated") return &set.delegated;
    if (flag == "threeYear") return &set.threeYear;
    return nullptr;
}
} // namespace

// A stored set's state: "locked", "wrongPins", "lockAsCode2",
// "acceptanceLocked", "delegated", "threeYear". -1 for an unknown set or flag.
__declspec(dllexport) int __cdecl dev_CloudSetCertFlag(const wchar_t* certId, const char* flag, int value) {
    Load();
    StoredSet* set = FindSet(Text(certId));
    if (!set || !flag) return -1;
    if (int* i = IntFlag(*set, flag))
        *i = value;
    else if (bool* b = BoolFlag(*set, flag))
        *b = value != 0;
    else
        return -1;
    Save();
    return 0;
}

__declspec(dllexport) int __cdecl dev_CloudGetCertFlag(const wchar_t* certId, const char* flag) {
    Load();
    StoredSet* set = FindSet(Text(certId));
    if (!set || !flag) return -1;
    if (int* i = IntFlag(*set, flag)) return *i;
    if (bool* b = BoolFlag(*set, flag)) return *b ? 1 : 0;
    return -1;
}

// Whether the PIN opens the set now (nothing counted).
__declspec(dllexport) int __cdecl dev_CloudCheckPin(const wchar_t* certId, const char* pin) {
    Load();
    StoredSet* set = FindSet(Text(certId));
    if (!set || !pin) return -1;
    return PinHash(set->certId, pin) == set->pinHash ? 1 : 0;
}

// The states GetAuthStatus gives in turn from the start of each phone proof;
// the last repeats. count 0: the default, pending then verified.
__declspec(dllexport) int __cdecl dev_CloudSetAuthScript(const int* states, int count) {
    State& s = St();
    if (count <= 0 || !states)
        s.authScript = {TV_CCW_AUTH_PENDING, TV_CCW_AUTH_VERIFIED};
    else
        s.authScript.assign(states, states + count);
    return 0;
}

// The code GetAuthCode gives (-1: a drawn two-digit code).
__declspec(dllexport) int __cdecl dev_CloudSetAuthCode(int code) {
    St().fixedAuthCode = code;
    St().auth.code = code >= 0 ? code : St().auth.code;
    return 0;
}

// The user's stored set ids, separated by ';'; the number of sets, or -1.
__declspec(dllexport) int __cdecl dev_CloudListSets(const wchar_t* userId, wchar_t* out, int count) {
    Load();
    std::wstring ids;
    int n = 0;
    for (const StoredSet& set : St().sets)
        if (set.userId == Text(userId)) {
            if (n++) ids += L";";
            ids += set.certId;
        }
    if (out && CopyText(ids, out, count) != 0) return -1;
    return n;
}

// A stored value: "signCert", "signKey", "kmCert", "kmKey", "password",
// "subjectDn" (UTF-8). Its length (copied when it fits capacity), or -1.
__declspec(dllexport) int __cdecl dev_CloudGetSetValue(const wchar_t* certId, const char* which,
                                                       std::uint8_t* out, std::uint32_t capacity) {
    Load();
    StoredSet* set = FindSet(Text(certId));
    if (!set || !which) return -1;
    std::string w = which;
    Bytes value;
    if (w == "signCert")
        value = set->signCert;
    else if (w == "signKey")
        value = set->signKey;
    else if (w == "kmCert")
        value = set->kmCert;
    else if (w == "kmKey")
        value = set->kmKey;
    else if (w == "password")
        value.assign(set->password.begin(), set->password.end());
    else if (w == "subjectDn") {
        std::string dn = Narrow(set->subjectDn);
        value.assign(dn.begin(), dn.end());
    } else
        return -1;
    if (out && value.size() <= capacity) std::memcpy(out, value.data(), value.size());
    return static_cast<int>(value.size());
}

__declspec(dllexport) int __cdecl dev_CloudSeedDevice(const wchar_t* userId, const wchar_t* deviceId,
                                                      const wchar_t* model, const wchar_t* platform,
                                                      const wchar_t* alias, const wchar_t* service) {
    Load();
    if (!deviceId || !*deviceId || !St().accounts.count(Text(userId))) return kBadArgument;
    St().devices.push_back(
        Device{Text(userId), deviceId, Text(model), Text(platform), Text(alias), Text(service)});
    Save();
    return 0;
}

__declspec(dllexport) int __cdecl dev_CloudDeviceCount(const wchar_t* userId) {
    Load();
    return static_cast<int>(std::count_if(St().devices.begin(), St().devices.end(),
                                          [&](const Device& d) { return d.userId == Text(userId); }));
}

// This PC's device id.
__declspec(dllexport) int __cdecl dev_CloudThisDevice(wchar_t* out, int count) {
    Load();
    return CopyText(St().deviceId, out, count);
}

// 1 and the user id when someone is signed in, else 0.
__declspec(dllexport) int __cdecl dev_CloudConnectedUser(wchar_t* out, int count) {
    Load();
    if (!ConnectedAccount()) return 0;
    if (out) CopyText(St().connectedUser, out, count);
    return 1;
}

// The number of accounts; with a phone, whether one exists for it (1 or 0).
__declspec(dllexport) int __cdecl dev_CloudAccountCount(const wchar_t* phone) {
    Load();
    if (!phone) return static_cast<int>(St().accounts.size());
    for (const auto& [id, a] : St().accounts)
        if (a.phone == phone) return 1;
    return 0;
}

// The three terms texts; a null third one makes GetTermsOfUse give none.
__declspec(dllexport) int __cdecl dev_CloudSetTerms(const wchar_t* first, const wchar_t* second,
                                                    const wchar_t* third) {
    State& s = St();
    Load();
    s.terms[0] = Text(first);
    s.terms[1] = Text(second);
    s.terms[2] = Text(third);
    s.noThirdTerm = third == nullptr;
    return 0;
}

// The country list as "name=code;name=code"; an empty text gives an empty list.
__declspec(dllexport) int __cdecl dev_CloudSetCountries(const wchar_t* list) {
    State& s = St();
    Load();
    s.countries.clear();
    std::wstring text = Text(list);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L';', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring item = text.substr(start, end - start);
        size_t eq = item.find(L'=');
        if (eq != std::wstring::npos) s.countries.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        start = end + 1;
    }
    return 0;
}

__declspec(dllexport) int __cdecl dev_CloudSetArsNumber(const wchar_t* number) {
    Load();
    St().arsNumber = Text(number);
    return 0;
}

// The last phone authentication request: "mo|name||mobile|birth|auto",
// "ars|..." or "abroad|name|country|mobile|birth|auto"; 0, or -1 for none.
__declspec(dllexport) int __cdecl dev_CloudLastRequest(wchar_t* out, int count) {
    const AuthSession& a = St().auth;
    if (a.method == AuthSession::kNone) return -1;
    std::wstring kind = a.method == AuthSession::kMo    ? L"mo"
                        : a.method == AuthSession::kArs ? L"ars"
                                                        : L"abroad";
    std::wstring text = kind + L"|" + a.name + L"|" + a.countryCode + L"|" + a.mobile + L"|" + a.birthDate +
                        L"|" + (a.autoConnect ? L"1" : L"0");
    return CopyText(text, out, count);
}

// What the host handed to Init: the configuration block's address, and the
// registered template id at index 0 to 4 (user data, SMS, domestic ARS, ARS
// abroad, terms); null or 0 before Init.
__declspec(dllexport) void* __cdecl dev_CloudConfigBlock() {
    return St().configBlock;
}
__declspec(dllexport) int __cdecl dev_CloudTemplate(int index) {
    return index >= 0 && index < 5 ? St().templates[index] : 0;
}
__declspec(dllexport) HWND __cdecl dev_CloudOwnerWindow() {
    return St().owner;
}

} // extern "C"
