// The one client object: its slot table over the store, the sign-in through
// the host's registered dialogs, and the secrets that pass only through the
// host's provider.
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

namespace zizod {

// ---- errors, counters, injected failures -----------------------------------

void Count(const char* method) {
    ++St().counters[method];
}

void ClearError() {
    State& s = St();
    s.code = s.code2 = 0;
    s.text.clear();
    s.text2.clear();
}

bool Fail(int code, const wchar_t* text, int code2, const wchar_t* text2) {
    State& s = St();
    s.code = code;
    s.code2 = code2;
    s.text = text ? text : L"";
    s.text2 = text2 ? text2 : L"";
    return false;
}

bool InjectedFailure(const char* method) {
    State& s = St();
    auto it = s.failures.find(method);
    if (it == s.failures.end() || it->second.remaining <= 0) return false;
    State::Failure f = it->second;
    if (--it->second.remaining <= 0) s.failures.erase(it);
    Fail(f.code, f.text.c_str(), f.code2, f.text.c_str());
    return true;
}

// ---- secrets ----------------------------------------------------------------

bool TakeSecret(const CloudBlob* sealed, std::string& out) {
    State& s = St();
    out.clear();
    if (!sealed || !s.provider) {
        Count("SecretRefused");
        return Fail(kSecretRefused, L"보호되지 않은 값입니다.");
    }
    CloudBlob* plain = s.provider->vtbl->Unprotect(s.provider, sealed);
    if (!plain) {
        Count("SecretRefused");
        return Fail(kSecretRefused, L"보호되지 않은 값입니다.");
    }
    out.assign(reinterpret_cast<const char*>(plain->data), plain->length);
    s.provider->vtbl->Free(s.provider, plain);
    return true;
}

bool SealSecret(const Bytes& plain, Bytes& sealed) {
    State& s = St();
    sealed.clear();
    if (!s.provider) return false;
    CloudBlob in{const_cast<std::uint8_t*>(plain.data()), static_cast<std::uint32_t>(plain.size())};
    CloudBlob* out = s.provider->vtbl->Protect(s.provider, &in);
    if (!out) return false;
    sealed.assign(out->data, out->data + out->length);
    s.provider->vtbl->Free(s.provider, out);
    return !sealed.empty();
}

namespace {

void WipeText(std::string& text) {
    if (!text.empty()) SecureZeroMemory(text.data(), text.size());
    text.clear();
}

// ---- store look-ups --------------------------------------------------------

bool NeedUser() {
    if (ConnectedAccount()) return true;
    return Fail(kNoUser, L"로그인한 사용자가 없습니다.");
}

StoredSet* UserSet(ICCWEntity* certificate) {
    StoredSet* set = FindSet(CertIdOf(certificate));
    if (!set || set->userId != St().connectedUser) {
        Fail(kUnknownCertificate, L"보관된 인증서가 아닙니다.");
        return nullptr;
    }
    return set;
}

void RemoveUserData(const std::wstring& userId) {
    State& s = St();
    s.sets.erase(std::remove_if(s.sets.begin(), s.sets.end(),
                                [&](const StoredSet& set) { return set.userId == userId; }),
                 s.sets.end());
    s.devices.erase(std::remove_if(s.devices.begin(), s.devices.end(),
                                   [&](const Device& d) { return d.userId == userId; }),
                    s.devices.end());
    s.accounts.erase(userId);
    if (s.connectedUser == userId) s.connectedUser.clear();
}

// The PIN check every use of a stored set makes: wrong PINs count and lock.
bool CheckPin(StoredSet& set, const std::string& pin) {
    if (set.acceptanceLocked) return Fail(kAcceptanceLocked, L"인수 인증서가 잠겨 있습니다.");
    auto lockFailure = [&set] {
        return set.lockAsCode2 ? Fail(0, L"", kLockedCode2, L"인증서가 잠겨 있습니다.")
                               : Fail(kLockedAfterWrongPins, L"인증서가 잠겨 있습니다.");
    };
    if (set.locked) return lockFailure();
    if (!set.pinHash.empty() && PinHash(set.certId, pin) == set.pinHash) {
        if (set.wrongPins) {
            set.wrongPins = 0;
            Save();
        }
        return true;
    }
    ++set.wrongPins;
    Count("WrongPin");
    if (set.wrongPins >= kWrongPinLimit) {
        set.locked = true;
        Save();
        return lockFailure();
    }
    Save();
    wchar_t text[32];
    wsprintfW(text, L"%d/%d", set.wrongPins, kWrongPinLimit);
    return Fail(kWrongPin, text);
}

bool PinText(const std::string& pin) {
    if (pin.size() != 6 || !std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Fail(kBadArgument, L"간편비밀번호는 숫자 6자리입니다.");
    return true;
}

// ---- the registered dialogs ------------------------------------------------

enum Registered { kUserInfo = 0, kMo = 1, kHomeLandArs = 2, kAbroadArs = 3, kAgreement = 4 };

int RunRegistered(Registered which) {
    State& s = St();
    Count(which == kUserInfo      ? "Dialog.UserInfo"
          : which == kMo          ? "Dialog.Mo"
          : which == kHomeLandArs ? "Dialog.HomeLandArs"
          : which == kAbroadArs   ? "Dialog.AbroadArs"
                                  : "Dialog.Agreement");
    if (!s.procs[which]) return -1;
    return static_cast<int>(DialogBoxParamW(s.hostInstance, MAKEINTRESOURCEW(s.templates[which]), s.owner,
                                            s.procs[which], reinterpret_cast<LPARAM>(TheClient())));
}

void NewAuthCode() {
    State& s = St();
    s.auth.code = s.fixedAuthCode >= 0 ? s.fixedAuthCode : static_cast<int>(10 + GetTickCount() % 90);
    s.auth.polls = 0;
    s.auth.wrongCodes = 0;
    s.auth.verified = false;
}

// Runs the phone proof the user asked for, switching between SMS and ARS as
// the dialogs ask; true once the client saw it verified.
bool ProvePhone() {
    State& s = St();
    for (int switches = 0; switches < 16; ++switches) {
        Registered dialog = s.auth.method == AuthSession::kMo    ? kMo
                            : s.auth.method == AuthSession::kArs ? kHomeLandArs
                                                                 : kAbroadArs;
        int result = RunRegistered(dialog);
        if (result == 0 && s.auth.verified) return true;
        if (result != 1 || s.auth.method == AuthSession::kAbroad) return false;
        s.auth.method = s.auth.method == AuthSession::kMo ? AuthSession::kArs : AuthSession::kMo;
        NewAuthCode();
    }
    return false;
}

void AddThisDevice(const std::wstring& userId) {
    State& s = St();
    for (const Device& d : s.devices)
        if (d.userId == userId && d.deviceId == s.deviceId) return;
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &size);
    s.devices.push_back(Device{userId, s.deviceId, L"PC", L"Windows", name, L"클라우드 인증서"});
}

std::wstring FindAccountByPhone(const std::wstring& phone, const std::wstring& country) {
    for (const auto& [id, a] : St().accounts)
        if (a.phone == phone && a.countryCode == country) return id;
    return {};
}

} // namespace

StoredSet* FindSet(const std::wstring& certId) {
    if (certId.empty()) return nullptr;
    for (StoredSet& set : St().sets)
        if (set.certId == certId) return &set;
    return nullptr;
}

Account* ConnectedAccount() {
    State& s = St();
    if (s.connectedUser.empty()) return nullptr;
    auto it = s.accounts.find(s.connectedUser);
    return it == s.accounts.end() ? nullptr : &it->second;
}

int SignIn() {
    State& s = St();
    Count("SignIn");
    s.termsAgreed = false;
    if (RunRegistered(kAgreement) != 0 || !s.termsAgreed) return kSignInCancelled;
    s.auth = AuthSession{};
    if (RunRegistered(kUserInfo) != 0 || s.auth.method == AuthSession::kNone) return kSignInClosed;
    if (!ProvePhone()) return kSignInAborted;

    std::wstring userId = FindAccountByPhone(s.auth.mobile, s.auth.countryCode);
    if (userId.empty()) {
        wchar_t id[32];
        wsprintfW(id, L"user%04d", s.nextSerial++);
        userId = id;
        s.accounts[userId] =
            Account{userId, s.auth.name, s.auth.mobile, s.auth.birthDate, s.auth.countryCode};
    }
    s.connectedUser = userId;
    if (s.auth.autoConnect) AddThisDevice(userId);
    Save();
    return 0;
}

// ---- the slots --------------------------------------------------------------

namespace {

#define SELF ICCWClient* /*self*/

int __thiscall Init(SELF, HINSTANCE instance, HWND owner, int userInfoTemplate, DLGPROC userInfoProc,
                    int moTemplate, DLGPROC moProc, int homeLandArsTemplate, DLGPROC homeLandArsProc,
                    int arsTemplate, DLGPROC arsProc, int agreementTemplate, DLGPROC agreementProc,
                    void* configBlock) {
    State& s = St();
    Count("Init");
    Load();
    ClearError();
    if (InjectedFailure("Init")) return s.code;
    if (!s.provider) {
        Fail(kSecretRefused, L"보안 데이터 제공자가 없습니다.");
        return kSecretRefused;
    }
    if (!configBlock) {
        Fail(kBadArgument, L"설정이 없습니다.");
        return kBadArgument;
    }
    bool again = s.initialised;
    s.hostInstance = instance;
    s.owner = owner;
    s.templates[kUserInfo] = userInfoTemplate;
    s.procs[kUserInfo] = userInfoProc;
    s.templates[kMo] = moTemplate;
    s.procs[kMo] = moProc;
    s.templates[kHomeLandArs] = homeLandArsTemplate;
    s.procs[kHomeLandArs] = homeLandArsProc;
    s.templates[kAbroadArs] = arsTemplate;
    s.procs[kAbroadArs] = arsProc;
    s.templates[kAgreement] = agreementTemplate;
    s.procs[kAgreement] = agreementProc;
    s.configBlock = configBlock;
    s.initialised = true;
    return again ? TV_CCW_INIT_ALREADY : TV_CCW_INIT_OK;
}

// Every other slot opens with this: counted, error cleared, a test's failure
// reported, and Init required.
bool Open(const char* method) {
    Count(method);
    Load();
    ClearError();
    if (InjectedFailure(method)) return false;
    if (!St().initialised) return Fail(kNotReady, L"초기화되지 않았습니다.");
    return true;
}

TvCcwBool __thiscall CreateEntity(SELF, ICCWEntity** out, int kind) {
    Count("CreateEntity");
    if (!out) return Fail(kBadArgument);
    *out = NewEntity(kind);
    return *out ? 1 : Fail(kBadArgument, L"알 수 없는 종류입니다.");
}

void __thiscall ReleaseEntity(SELF, void* entity) {
    Count("ReleaseEntity");
    DestroyEntity(entity);
}

TvCcwBool __thiscall IsConnected(SELF) {
    Count("IsConnected");
    Load();
    return ConnectedAccount() != nullptr;
}

TvCcwBool __thiscall GetCertificateListInfo(SELF, EntityList** out) {
    if (!out) return Fail(kBadArgument);
    *out = nullptr;
    if (!Open("getCertificateListInfo")) return 0;
    if (!ConnectedAccount()) {
        int code = SignIn();
        if (code) return Fail(code, L"로그인을 마치지 못했습니다.");
    }
    EntityList* list = NewList();
    for (const StoredSet& set : St().sets)
        if (set.userId == St().connectedUser) ListAdd(list, NewCertInfo(set));
    *out = list;
    return 1;
}

TvCcwBool __thiscall GetAutoConnectInfo(SELF, EntityList** out) {
    if (!out) return Fail(kBadArgument);
    *out = nullptr;
    if (!Open("getAutoConnectInfo") || !NeedUser()) return 0;
    EntityList* list = NewList();
    for (const Device& d : St().devices)
        if (d.userId == St().connectedUser) ListAdd(list, NewDevice(d));
    *out = list;
    return 1;
}

TvCcwBool __thiscall GetCertificates(SELF, ICCWEntity* certificate, const CloudBlob* pin, EntityList** out) {
    if (out) *out = nullptr;
    if (!Open("getCertificates") || !NeedUser()) return 0;
    if (!out) return Fail(kBadArgument);
    StoredSet* set = UserSet(certificate);
    if (!set) return 0;
    std::string pinText;
    if (!TakeSecret(pin, pinText)) return 0;
    bool proved = CheckPin(*set, pinText);
    WipeText(pinText);
    if (!proved) return 0;
    ICCWEntity* cert = NewCertificate(*set, set->password, set->signKey, set->kmKey);
    if (!cert) return Fail(kSecretRefused, L"보안 데이터 제공자가 거부했습니다.");
    EntityList* list = NewList();
    ListAdd(list, cert);
    *out = list;
    return 1;
}

TvCcwBool __thiscall GetConnectedUser(SELF, ICCWEntity* user) {
    if (!Open("GetConnectedUser") || !NeedUser()) return 0;
    if (!user || user->vtbl->GetKind(user) != TV_CCW_ENTITY_USER) return Fail(kBadArgument);
    FillUser(user, *ConnectedAccount());
    return 1;
}

Bytes BlobBytes(const CloudBlob* blob) {
    if (!blob || !blob->data || blob->length == 0) return {};
    return Bytes(blob->data, blob->data + blob->length);
}

TvCcwBool __thiscall ImportCertificate(SELF, const CloudBlob* signCert, const CloudBlob* signKey,
                                       const CloudBlob* kmCert, const CloudBlob* kmKey,
                                       const CloudBlob* password, const CloudBlob* newPin) {
    if (!Open("importCertificate") || !NeedUser()) return 0;
    State& s = St();
    StoredSet set;
    set.userId = s.connectedUser;
    set.signCert = BlobBytes(signCert);
    set.kmCert = BlobBytes(kmCert);
    if (!ReadCertificate(set.signCert, set)) return Fail(kBadArgument, L"서명용 인증서를 읽을 수 없습니다.");
    std::string key, kmKeyText, pin;
    if (!TakeSecret(signKey, key)) return 0;
    set.signKey.assign(key.begin(), key.end());
    WipeText(key);
    if (!set.kmCert.empty()) {
        if (!TakeSecret(kmKey, kmKeyText)) return 0;
        set.kmKey.assign(kmKeyText.begin(), kmKeyText.end());
        WipeText(kmKeyText);
    }
    if (!TakeSecret(password, set.password) || !TakeSecret(newPin, pin)) return 0;
    if (!PinText(pin)) return 0;
    // A set whose key does not open with its password would be lost here.
    Bytes check;
    if (!ReencryptKey(set.signKey, set.password, set.password, check))
        return Fail(kBadArgument, L"개인키가 비밀번호로 열리지 않습니다.");
    for (const StoredSet& other : s.sets)
        if (other.userId == set.userId && other.signCert == set.signCert)
            return Fail(kAlreadyStored, L"이미 보관된 인증서입니다.");
    // A renewed certificate of a stored subject takes the older one's place.
    s.sets.erase(std::remove_if(s.sets.begin(), s.sets.end(),
                                [&](const StoredSet& other) {
                                    return other.userId == set.userId && other.subjectDn == set.subjectDn;
                                }),
                 s.sets.end());
    wchar_t id[32];
    wsprintfW(id, L"CLD%06d", s.nextSerial++);
    set.certId = id;
    set.pinHash = PinHash(set.certId, pin);
    WipeText(pin);
    s.sets.push_back(set);
    Save();
    return 1;
}

TvCcwBool __thiscall ExportCertificate(SELF, ICCWEntity* certificate, const CloudBlob* pin,
                                       const CloudBlob* second, EntityList** out) {
    if (out) *out = nullptr;
    if (!Open("exportCertificate") || !NeedUser()) return 0;
    if (!out) return Fail(kBadArgument);
    StoredSet* set = UserSet(certificate);
    if (!set) return 0;
    std::string pinText, password;
    if (!TakeSecret(pin, pinText)) return 0;
    if (second && !TakeSecret(second, password)) return 0;
    bool proved = CheckPin(*set, pinText);
    WipeText(pinText);
    if (!proved) {
        WipeText(password);
        return 0;
    }
    // The handed-out keys are protected by the second secret when one is given.
    Bytes signKey = set->signKey, kmKey = set->kmKey;
    if (second) {
        if (!ReencryptKey(set->signKey, set->password, password, signKey) ||
            (!set->kmKey.empty() && !ReencryptKey(set->kmKey, set->password, password, kmKey))) {
            WipeText(password);
            return Fail(kBadArgument, L"개인키를 다시 보호하지 못했습니다.");
        }
    } else {
        password = set->password;
    }
    ICCWEntity* cert = NewCertificate(*set, password, signKey, kmKey);
    WipeText(password);
    if (!cert) return Fail(kSecretRefused, L"보안 데이터 제공자가 거부했습니다.");
    EntityList* list = NewList();
    ListAdd(list, cert);
    *out = list;
    return 1;
}

TvCcwBool __thiscall ChangePin(SELF, const CloudBlob* newPin, const CloudBlob* pin, ICCWEntity* certificate) {
    if (!Open("ChangePin") || !NeedUser()) return 0;
    StoredSet* set = UserSet(certificate);
    if (!set) return 0;
    std::string current, next;
    if (!TakeSecret(newPin, next) || !TakeSecret(pin, current)) return 0;
    bool ok = PinText(next) && CheckPin(*set, current);
    if (ok) {
        set->pinHash = PinHash(set->certId, next);
        Save();
    }
    WipeText(current);
    WipeText(next);
    return ok;
}

TvCcwBool __thiscall Disconnect(SELF) {
    if (!Open("Disconnect")) return 0;
    St().connectedUser.clear();
    Save();
    return 1;
}

TvCcwBool __thiscall DeleteAccount(SELF) {
    if (!Open("DeleteAccount") || !NeedUser()) return 0;
    State& s = St();
    // Withdrawal is proved by SMS from the account's own phone.
    Account account = *ConnectedAccount();
    s.auth = AuthSession{};
    s.auth.method = account.countryCode.empty() ? AuthSession::kMo : AuthSession::kAbroad;
    s.auth.name = account.name;
    s.auth.mobile = account.phone;
    s.auth.countryCode = account.countryCode;
    NewAuthCode();
    if (!ProvePhone()) return Fail(kSignInAborted, L"본인 확인을 마치지 못했습니다.");
    RemoveUserData(account.userId);
    Save();
    return 1;
}

TvCcwBool __thiscall DeleteAutoConnect(SELF, const wchar_t* deviceId) {
    if (!Open("deleteAutoConnect") || !NeedUser()) return 0;
    State& s = St();
    auto it = std::find_if(s.devices.begin(), s.devices.end(), [&](const Device& d) {
        return deviceId && d.userId == s.connectedUser && d.deviceId == deviceId;
    });
    if (it == s.devices.end()) return Fail(kUnknownDevice, L"연결된 기기가 아닙니다.");
    s.devices.erase(it);
    Save();
    return 1;
}

TvCcwBool __thiscall DeleteCertificate(SELF, ICCWEntity* certificate) {
    if (!Open("DeleteCertificate") || !NeedUser()) return 0;
    StoredSet* set = UserSet(certificate);
    if (!set) return 0;
    State& s = St();
    s.sets.erase(s.sets.begin() + (set - s.sets.data()));
    Save();
    return 1;
}

TvCcwBool __thiscall ActiveCertificate(SELF, const wchar_t* certId) {
    if (!Open("activeCertificate") || !NeedUser()) return 0;
    StoredSet* set = FindSet(certId ? certId : L"");
    if (!set || set->userId != St().connectedUser)
        return Fail(kUnknownCertificate, L"보관된 인증서가 아닙니다.");
    set->locked = false;
    set->wrongPins = 0;
    Save();
    return 1;
}

TvCcwBool CopyOut(const std::wstring& text, wchar_t* buffer, int count) {
    if (!buffer || count <= 0 || text.size() >= static_cast<size_t>(count))
        return Fail(kBadArgument, L"버퍼가 작습니다.");
    std::wmemcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

TvCcwBool __thiscall GetCurrentDeviceId(SELF, wchar_t* buffer, int count) {
    if (!Open("getCurrentDeviceId")) return 0;
    return CopyOut(St().deviceId, buffer, count);
}

TvCcwBool __thiscall GetCurrentUserId(SELF, wchar_t* buffer, int count) {
    if (!Open("GetCurrentUserId") || !NeedUser()) return 0;
    return CopyOut(St().connectedUser, buffer, count);
}

int __thiscall GetErrorCode(SELF, const wchar_t** text) {
    Count("GetErrorCode");
    if (text) *text = St().text.c_str();
    return St().code;
}

int __thiscall GetErrorCode2(SELF, const wchar_t** text) {
    Count("GetErrorCode2");
    if (text) *text = St().text2.c_str();
    return St().code2;
}

// The three requests: the person is checked against the accounts (another
// name on the same phone asks for re-registration), then a code is drawn.
int Request(const char* method, AuthSession::Method kind, const wchar_t* name, const wchar_t* country,
            const wchar_t* mobile, const wchar_t* birthDate, int autoConnect) {
    State& s = St();
    if (!Open(method)) return s.code;
    if (!name || !*name || !mobile || !*mobile || !birthDate || !*birthDate ||
        (kind == AuthSession::kAbroad && (!country || !*country))) {
        Fail(kBadArgument, L"입력값이 없습니다.");
        return kBadArgument;
    }
    std::wstring countryCode = kind == AuthSession::kAbroad ? country : L"";
    std::wstring existing = FindAccountByPhone(mobile, countryCode);
    if (!existing.empty() && s.accounts[existing].name != name) {
        if (!s.reRegistrationConfirmed) {
            Fail(kOtherOwner, L"다른 이름으로 가입된 정보가 있습니다.");
            return kOtherOwner;
        }
        RemoveUserData(existing);
        Save();
    }
    s.reRegistrationConfirmed = false;
    s.auth = AuthSession{};
    s.auth.method = kind;
    s.auth.name = name;
    s.auth.mobile = mobile;
    s.auth.birthDate = birthDate;
    s.auth.countryCode = countryCode;
    s.auth.autoConnect = autoConnect ? 1 : 0;
    NewAuthCode();
    return 0;
}

int __thiscall RequestMoAuthentication(SELF, const wchar_t* name, const wchar_t* mobile,
                                       const wchar_t* birthDate, int autoConnect) {
    return Request("RequestMoAuthentication", AuthSession::kMo, name, nullptr, mobile, birthDate,
                   autoConnect);
}
int __thiscall RequestAbroadAuthentication(SELF, const wchar_t* name, const wchar_t* countryCode,
                                           const wchar_t* mobile, const wchar_t* birthDate, int autoConnect) {
    return Request("RequestAbroadAuthentication", AuthSession::kAbroad, name, countryCode, mobile, birthDate,
                   autoConnect);
}
int __thiscall RequestArsAuthentication(SELF, const wchar_t* name, const wchar_t* mobile,
                                        const wchar_t* birthDate, int autoConnect) {
    return Request("RequestArsAuthentication", AuthSession::kArs, name, nullptr, mobile, birthDate,
                   autoConnect);
}

void __thiscall ConfirmReRegistration(SELF, int confirmed) {
    Count("ConfirmReRegistration");
    St().reRegistrationConfirmed = confirmed != 0;
}
void __thiscall SetTermsAgreed(SELF, int agreed) {
    Count("SetTermsAgreed");
    St().termsAgreed = agreed != 0;
}
void __thiscall SetOwnerWindow(SELF, HWND owner) {
    Count("SetOwnerWindow");
    St().owner = owner;
}
int __thiscall GetAuthCode(SELF) {
    Count("GetAuthCode");
    return St().auth.code;
}
const wchar_t* __thiscall GetArsPhoneNumber(SELF) {
    Count("GetArsPhoneNumber");
    return St().arsNumber.c_str();
}
const wchar_t* __thiscall GetUserPhoneNumber(SELF) {
    Count("GetUserPhoneNumber");
    return St().auth.mobile.c_str();
}

// Each poll takes the next state of the script; the last one repeats.
ICCWAuthStatus* __thiscall GetAuthStatus(SELF) {
    Count("GetAuthStatus");
    State& s = St();
    int state = TV_CCW_AUTH_PENDING;
    if (!s.authScript.empty())
        state = s.authScript[std::min<size_t>(static_cast<size_t>(s.auth.polls), s.authScript.size() - 1)];
    ++s.auth.polls;
    if (state == TV_CCW_AUTH_WRONG_CODE) ++s.auth.wrongCodes;
    if (state == TV_CCW_AUTH_VERIFIED && s.auth.method != AuthSession::kNone) s.auth.verified = true;
    return NewAuthStatus(state, s.auth.wrongCodes);
}

int __thiscall GetTermsOfUse(SELF, ICCWEntity* terms) {
    if (!Open("GetTermsOfUse")) return St().code;
    if (!terms || terms->vtbl->GetKind(terms) != TV_CCW_ENTITY_TERMS) {
        Fail(kBadArgument);
        return kBadArgument;
    }
    FillTerms(terms, St().terms, !St().noThirdTerm);
    return 0;
}

void __thiscall SetSecureDataProvider(SELF, ICCWSecureData* provider) {
    Count("SetSecureDataProvider");
    St().provider = provider;
}

void __thiscall NotifyAcceptanceCertLocked(SELF, ICCWEntity* /*certificate*/) {
    Count("NotifyAcceptanceCertLocked");
}

TvCcwBool __thiscall GetNationCodeList(SELF, EntityList** out) {
    if (!out) return Fail(kBadArgument);
    *out = nullptr;
    if (!Open("GetNationCodeList")) return 0;
    EntityList* list = NewList();
    for (const auto& [name, code] : St().countries) ListAdd(list, NewNation(name, code));
    *out = list;
    return 1;
}

#undef SELF

const ICCWClientVtbl kClientVtbl = {
    &Init,
    &CreateEntity,
    &ReleaseEntity,
    &IsConnected,
    &GetCertificateListInfo,
    &GetAutoConnectInfo,
    &GetCertificates,
    &GetConnectedUser,
    &ImportCertificate,
    &ExportCertificate,
    &ChangePin,
    &Disconnect,
    &DeleteAccount,
    &DeleteAutoConnect,
    &DeleteCertificate,
    &ActiveCertificate,
    &GetCurrentDeviceId,
    &GetCurrentUserId,
    &GetErrorCode,
    &GetErrorCode2,
    &RequestMoAuthentication,
    &RequestAbroadAuthentication,
    &RequestArsAuthentication,
    &ConfirmReRegistration,
    &SetTermsAgreed,
    &SetOwnerWindow,
    &GetAuthCode,
    &GetArsPhoneNumber,
    &GetUserPhoneNumber,
    &GetAuthStatus,
    &GetTermsOfUse,
    &SetSecureDataProvider,
    &NotifyAcceptanceCertLocked,
    &GetNationCodeList,
};

ICCWClient g_client{&kClientVtbl};

} // namespace

ICCWClient* TheClient() {
    return &g_client;
}

} // namespace zizod

extern "C" __declspec(dllexport) void __cdecl CCWGetClient(ICCWClient** client) {
    zizod::Count("CCWGetClient");
    zizod::Load();
    if (client) *client = zizod::TheClient();
}
