// The cloud-store client stand-in: one client object over a small store kept
// in files, presenting the slot tables of outside/ZizodIDOZ.h. Everything
// runs on the host's calling thread, like the real client.
#pragma once

#include "outside/ZizodIDOZ.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zizod {

using Bytes = std::vector<std::uint8_t>;

// Codes this client reports through GetErrorCode; the library acts on the
// ones outside/ZizodIDOZ.h names and on the PIN and lock codes here.
enum ClientCode : int {
    kOk = 0,
    kNoUser = 20001, // the call needs a signed-in user
    kUnknownCertificate = 20002,
    kUnknownDevice = 20003,
    kSecretRefused = 20004, // a secret that did not come through the provider
    kBadArgument = 20005,
    kNotReady = 20006, // Init was not called
    kOtherOwner = TV_CCW_OTHER_OWNER,
    kAlreadyStored = TV_CCW_ALREADY_STORED,
    kLockedAfterWrongPins = 20012,
    kWrongPin = 20109,
    kAcceptanceLocked = 21001,
    kLockedCode2 = 5180, // the lock as the second code reports it
    kSignInCancelled = TV_CCW_SIGN_IN_CANCELLED,
    kSignInClosed = TV_CCW_SIGN_IN_CLOSED,
    kSignInAborted = TV_CCW_SIGN_IN_ABORTED,
};

inline constexpr int kWrongPinLimit = 5;

struct StoredSet {
    std::wstring certId;
    std::wstring userId;
    Bytes signCert, signKey, kmCert, kmKey;
    std::string password; // the key password the keys open with
    std::string pinHash;  // hex SHA-256 of certId and PIN
    int wrongPins = 0;
    bool locked = false;
    bool lockAsCode2 = false; // report a lock as code 0 then 5180
    bool acceptanceLocked = false;
    bool delegated = false;
    bool threeYear = false;
    // Read from the certificate.
    std::wstring subjectDn, issuerDn, validityEnd, policyOids;
};

struct Device {
    std::wstring userId, deviceId, model, platform, alias, service;
};

struct Account {
    std::wstring userId, name, phone, birthDate, countryCode;
};

// A phone authentication in progress.
struct AuthSession {
    enum Method { kNone, kMo, kArs, kAbroad } method = kNone;
    std::wstring name, mobile, birthDate, countryCode;
    int autoConnect = 0;
    int code = 0;
    int polls = 0;
    int wrongCodes = 0;
    bool verified = false;
};

struct State {
    bool loaded = false;
    std::map<std::wstring, Account> accounts;
    std::vector<StoredSet> sets;
    std::vector<Device> devices;
    std::wstring connectedUser; // empty: nobody signed in
    std::wstring deviceId;      // this PC
    int nextSerial = 1;
    std::wstring terms[3];
    bool noThirdTerm = false;
    std::vector<std::pair<std::wstring, std::wstring>> countries; // name, code
    std::wstring arsNumber;

    // Not kept in files.
    HINSTANCE hostInstance = nullptr;
    HWND owner = nullptr;
    int templates[5] = {};
    DLGPROC procs[5] = {};
    void* configBlock = nullptr;
    bool initialised = false;
    ICCWSecureData* provider = nullptr;
    int code = 0, code2 = 0;
    std::wstring text, text2;
    bool termsAgreed = false;
    bool reRegistrationConfirmed = false;
    AuthSession auth;
    std::vector<int> authScript; // states GetAuthStatus gives in turn; the last repeats
    int fixedAuthCode = -1;
    std::map<std::string, int> counters;
    struct Failure {
        int code = 0, code2 = 0;
        std::wstring text;
        int remaining = 0;
    };
    std::map<std::string, Failure> failures; // by method name
};

State& St();

// Files.
std::wstring StoreFolder();
void Load();
void Save();
void Wipe(); // memory and files

// Certificates.
bool ReadCertificate(const Bytes& der, StoredSet& set);
std::string PinHash(const std::wstring& certId, const std::string& pin);
// The key re-encrypted under another password, same attributes; false when
// it does not open with the old one.
bool ReencryptKey(const Bytes& key, const std::string& oldPassword, const std::string& newPassword,
                  Bytes& out);

// Errors and counters.
void Count(const char* method);
void ClearError();
bool Fail(int code, const wchar_t* text = L"", int code2 = 0, const wchar_t* text2 = L"");
// A failure set up by a test for this method, reported; true when there was one.
bool InjectedFailure(const char* method);

// Secrets in and out through the host's provider.
bool TakeSecret(const CloudBlob* sealed, std::string& out);
// A copy of the provider's sealed form; false without a provider or on failure.
bool SealSecret(const Bytes& plain, Bytes& sealed);

// Entities.
ICCWEntity* NewEntity(int kind);
void DestroyEntity(void* entity);
EntityList* NewList();
void ListAdd(EntityList* list, ICCWEntity* item);
ICCWEntity* NewCertInfo(const StoredSet& set);
ICCWEntity* NewCertificate(const StoredSet& set, const std::string& password, const Bytes& signKey,
                           const Bytes& kmKey);
ICCWEntity* NewDevice(const Device& device);
ICCWEntity* NewNation(const std::wstring& name, const std::wstring& code);
ICCWAuthStatus* NewAuthStatus(int state, int wrongCodes);
std::wstring CertIdOf(ICCWEntity* certificate); // kind 0; empty when unset
void FillUser(ICCWEntity* user, const Account& account);
void FillTerms(ICCWEntity* terms, const std::wstring* texts, bool third);

// The sign-in through the host's registered dialogs; 0 or a sign-in code.
int SignIn();
StoredSet* FindSet(const std::wstring& certId);
Account* ConnectedAccount();

// Text helpers.
std::string Narrow(const std::wstring& text); // UTF-8
std::wstring Widen(const std::string& text);  // from UTF-8
std::string Hex(const Bytes& bytes);
Bytes Unhex(const std::string& text);

ICCWClient* TheClient();

} // namespace zizod
