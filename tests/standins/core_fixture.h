// A certificate set issued by the stand-in's local CA, for tests that need a
// real set to sign, decrypt and export with.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "outside/TarvoCM.h"
#include "tests/support/import_table.h"

namespace tarvo::test {

// The stand-in's development calls (not part of the core's interface).
using RegisterApplicantFn = int(__cdecl*)(const char*, const char*, const char*, const char*, const char*);
using TokenCreateFn = int(__cdecl*)(const char*, const char*, int);
using TokenConditionFn = int(__cdecl*)(const char*, int, int);
using CoreFaultFn = void(__cdecl*)(int);

template <typename F> F StandinCall(const char* name) {
    return ProcAt<F>(::GetModuleHandleA("TarvoCM.dll"), name);
}

inline const char kSetPassword[] = "pass1234word";
inline const char kHolderNumber[] = "8001011234567";

// Registers an applicant and has the CA issue its set onto the hard disk.
// Returns the CA's handle result of the confirmation (1) or 0.
inline int IssueSet(SD_API_CONTEXT_NEW& context, const char* reference, const char* dn,
                    const char* number = kHolderNumber) {
    auto registerApplicant = StandinCall<RegisterApplicantFn>("dev_CaRegisterApplicant");
    if (!registerApplicant || registerApplicant(reference, "AUTH-0001", dn, number, nullptr) != 0) return 0;
    std::memset(&context, 0, sizeof(context));
    std::strcpy(context.sign.referenceNumber, reference);
    std::strcpy(context.sign.authorisationCode, "AUTH-0001");
    context.sign.targetMedium = TV_MEDIUM_HARDDISK;
    std::strcpy(reinterpret_cast<char*>(context.sign.newPassword.bytes), kSetPassword);
    uint32_t handle = CMP_CertManager_Issue(&context, nullptr);
    return handle ? CMP_CertManagerConfirm(handle, 1, 1) : 0;
}

// A block's key under another password, with the same R: the core's result;
// out takes at most *outLength bytes and r, when given, the R.
inline int Reencrypt(const CertKeySetBlock& block, const char* from, const char* to, uint8_t* out,
                     uint32_t* outLength, KeyRandomInfo* r = nullptr) {
    uint8_t plain[2048];
    uint32_t plainLength = sizeof plain;
    KeyRandomInfo random{};
    int result =
        cert_DecryptPriKey(block.privateKey, block.privateKeyLength, from, plain, &plainLength, &random);
    if (result == 0) result = cert_EncryptPriKey(plain, plainLength, &random, to, out, outLength);
    ::SecureZeroMemory(plain, sizeof plain);
    if (r) *r = random;
    return result;
}

// A core context pointing at a set, as a preset context does.
inline void PointAt(CryptoCoreContext& core, CertKeySetBlock& set) {
    cert_InitContextApp(&core, 0, 0);
    core.set = &set;
    core.mode = TV_CORE_MODE_PRESET;
    core.medium = set.medium;
}

// The last code the crypto core recorded in the Error Report key.
inline int CoreErrorCode() {
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof(value);
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\AppDataLow\\Kestrelia\\Error Report", 0, KEY_READ,
                        &key) != 0)
        return -1;
    ::RegQueryValueExA(key, "# of certapi32", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    return static_cast<int>(value);
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::vector<uint8_t> data;
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return data;
    data.resize(::GetFileSize(f, nullptr));
    DWORD read = 0;
    if (!data.empty()) ::ReadFile(f, data.data(), static_cast<DWORD>(data.size()), &read, nullptr);
    ::CloseHandle(f);
    return data;
}

inline bool WriteFileBytes(const std::string& path, const void* data, size_t length) {
    HANDLE f = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = length == 0 || ::WriteFile(f, data, static_cast<DWORD>(length), &written, nullptr);
    ::CloseHandle(f);
    return ok && written == length;
}

// The system's list of token drivers.
inline std::string TokenDriverList() {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system) + "\\npki_pkcs11.cnf";
}

// Lists one token driver, and a USIM driver when one is named. A token
// driver's module must load, so a copy of a harmless module stands in for it
// in the system folder.
inline bool ListTokenDriver(const char* driver, const char* usimDriver = nullptr) {
    std::string list = std::string("[PKCS#11.Driver]\r\nDriver=token") + (usimDriver ? " usim" : "") +
                       "\r\n[token]\r\nInfo=Tarvo Token\r\nName=" + driver + "\r\n";
    if (usimDriver) list = list + "[usim]\r\nInfo=Mobile USIM\r\nName=" + usimDriver + "\r\n";
    char system[MAX_PATH] = {}, module[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    ::SearchPathA(nullptr, "TarvoIC.dll", nullptr, MAX_PATH, module, nullptr);
    ::CopyFileA(module, (std::string(system) + "\\" + driver).c_str(), FALSE);
    return WriteFileBytes(TokenDriverList(), list.data(), list.size());
}

} // namespace tarvo::test
