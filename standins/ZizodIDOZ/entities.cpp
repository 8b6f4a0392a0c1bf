// The data objects the client hands out, each a slot table and the values
// it answers with. Texts and blobs belong to the object.
#include "internal.h"

namespace zizod {
namespace {

template <typename T, typename V> T* Make(const V* vtbl) {
    T* object = new T();
    object->vtbl = vtbl;
    return object;
}

template <typename T> void* __thiscall DestroyObject(T* self, unsigned flags) {
    if (flags & TV_CCW_DELETE_OBJECT) delete self;
    return self;
}
template <typename T> int __thiscall KindOf(T* self) {
    return self->kind;
}

// ---- kind 0 and kind 1 ---------------------------------------------------

struct CertEntity {
    const ICCWCertEntityVtbl* vtbl;
    int kind = TV_CCW_ENTITY_CERTIFICATE;
    std::wstring certId;
};
struct Reference {
    const ICCWReferenceVtbl* vtbl;
    int kind = TV_CCW_ENTITY_REFERENCE;
    std::wstring certId;
};

void __thiscall SetCertId(ICCWReference* self, const wchar_t* certId) {
    reinterpret_cast<Reference*>(self)->certId = certId ? certId : L"";
}
void __thiscall SetReference(ICCWCertEntity* self, ICCWEntity* reference) {
    auto* entity = reinterpret_cast<CertEntity*>(self);
    entity->certId.clear();
    if (reference && reference->vtbl->GetKind(reference) == TV_CCW_ENTITY_REFERENCE)
        entity->certId = reinterpret_cast<Reference*>(reference)->certId;
}

const ICCWCertEntityVtbl kCertEntityVtbl = {
    reinterpret_cast<void*(__thiscall*)(ICCWCertEntity*, unsigned)>(&DestroyObject<CertEntity>),
    reinterpret_cast<int(__thiscall*)(ICCWCertEntity*)>(&KindOf<CertEntity>), &SetReference};
const ICCWReferenceVtbl kReferenceVtbl = {
    reinterpret_cast<void*(__thiscall*)(ICCWReference*, unsigned)>(&DestroyObject<Reference>),
    reinterpret_cast<int(__thiscall*)(ICCWReference*)>(&KindOf<Reference>), &SetCertId};

// ---- kind 3 and kind 4 ---------------------------------------------------

struct User {
    const ICCWUserVtbl* vtbl;
    int kind = TV_CCW_ENTITY_USER;
    std::wstring name, phone;
};
const wchar_t* __thiscall UserName(ICCWUser* self) {
    return reinterpret_cast<User*>(self)->name.c_str();
}
const wchar_t* __thiscall UserPhone(ICCWUser* self) {
    return reinterpret_cast<User*>(self)->phone.c_str();
}
const ICCWUserVtbl kUserVtbl = {
    reinterpret_cast<void*(__thiscall*)(ICCWUser*, unsigned)>(&DestroyObject<User>),
    reinterpret_cast<int(__thiscall*)(ICCWUser*)>(&KindOf<User>), &UserName, &UserPhone};

struct Terms {
    const ICCWTermsVtbl* vtbl;
    int kind = TV_CCW_ENTITY_TERMS;
    std::wstring texts[3];
    bool third = false;
    bool filled = false;
};
const wchar_t* __thiscall TermsText(ICCWTerms* self, int index) {
    auto* terms = reinterpret_cast<Terms*>(self);
    if (!terms->filled || index < 0 || index > 2) return nullptr;
    if (index == 2 && !terms->third) return nullptr;
    return terms->texts[index].c_str();
}
const ICCWTermsVtbl kTermsVtbl = {
    reinterpret_cast<void*(__thiscall*)(ICCWTerms*, unsigned)>(&DestroyObject<Terms>),
    reinterpret_cast<int(__thiscall*)(ICCWTerms*)>(&KindOf<Terms>), &TermsText};

// ---- lists -----------------------------------------------------------------

struct List {
    const EntityListVtbl* vtbl;
    int kind = -1;
    std::vector<ICCWEntity*> items;
    ~List() {
        for (ICCWEntity* item : items) DestroyEntity(item);
    }
};
int __thiscall ListCount(EntityList* self) {
    return static_cast<int>(reinterpret_cast<List*>(self)->items.size());
}
ICCWEntity* __thiscall ListAt(EntityList* self, int index) {
    auto* list = reinterpret_cast<List*>(self);
    if (index < 0 || index >= static_cast<int>(list->items.size())) return nullptr;
    return list->items[static_cast<size_t>(index)];
}
const EntityListVtbl kListVtbl = {
    reinterpret_cast<void*(__thiscall*)(EntityList*, unsigned)>(&DestroyObject<List>),
    reinterpret_cast<int(__thiscall*)(EntityList*)>(&KindOf<List>), &ListCount, &ListAt};

// ---- list entries ----------------------------------------------------------

struct CertInfo {
    const ICCWCertInfoVtbl* vtbl;
    int kind = -1;
    std::wstring subject, issuer, extra, validityEnd, certId, policies, lock;
    bool delegated = false, threeYear = false;
};
#define CERT_INFO_TEXT(Name, field)                                                                          \
    const wchar_t* __thiscall Name(ICCWCertInfo* self) {                                                     \
        return reinterpret_cast<CertInfo*>(self)->field.c_str();                                             \
    }
CERT_INFO_TEXT(InfoSubject, subject)
CERT_INFO_TEXT(InfoIssuer, issuer)
CERT_INFO_TEXT(InfoExtra, extra)
CERT_INFO_TEXT(InfoValidity, validityEnd)
CERT_INFO_TEXT(InfoCertId, certId)
CERT_INFO_TEXT(InfoPolicies, policies)
CERT_INFO_TEXT(InfoLock, lock)
#undef CERT_INFO_TEXT
TvCcwBool __thiscall InfoDelegated(ICCWCertInfo* self) {
    return reinterpret_cast<CertInfo*>(self)->delegated;
}
TvCcwBool __thiscall InfoThreeYear(ICCWCertInfo* self) {
    return reinterpret_cast<CertInfo*>(self)->threeYear;
}
const ICCWCertInfoVtbl kCertInfoVtbl = {
    reinterpret_cast<void*(__thiscall*)(ICCWCertInfo*, unsigned)>(&DestroyObject<CertInfo>),
    reinterpret_cast<int(__thiscall*)(ICCWCertInfo*)>(&KindOf<CertInfo>),
    &InfoSubject,
    &InfoIssuer,
    &InfoExtra,
    &InfoValidity,
    &InfoCertId,
    &InfoPolicies,
    &InfoLock,
    &InfoDelegated,
    &InfoThreeYear};

// A fetched set: certificates in the clear, keys and key password sealed by
// the host's provider when the object is made.
struct Certificate {
    const ICCWCertificateVtbl* vtbl;
    int kind = -1;
    Bytes signCert, kmCert;
    Bytes signKey, kmKey, password; // sealed
};
CloudBlob* Plain(CloudBlob* out, Bytes& bytes) {
    out->data = bytes.empty() ? nullptr : bytes.data();
    out->length = static_cast<std::uint32_t>(bytes.size());
    return out;
}
CloudBlob* __thiscall GetSignCert(ICCWCertificate* self, CloudBlob* out) {
    return Plain(out, reinterpret_cast<Certificate*>(self)->signCert);
}
CloudBlob* __thiscall GetKmCert(ICCWCertificate* self, CloudBlob* out) {
    return Plain(out, reinterpret_cast<Certificate*>(self)->kmCert);
}
CloudBlob* __thiscall GetSignKey(ICCWCertificate* self, CloudBlob* out) {
    return Plain(out, reinterpret_cast<Certificate*>(self)->signKey);
}
CloudBlob* __thiscall GetKmKey(ICCWCertificate* self, CloudBlob* out) {
    return Plain(out, reinterpret_cast<Certificate*>(self)->kmKey);
}
CloudBlob* __thiscall GetKeyPassword(ICCWCertificate* self, CloudBlob* out) {
    return Plain(out, reinterpret_cast<Certificate*>(self)->password);
}
const ICCWCertificateVtbl kCertificateVtbl = {
    reinterpret_cast<void*(__thiscall*)(ICCWCertificate*, unsigned)>(&DestroyObject<Certificate>),
    reinterpret_cast<int(__thiscall*)(ICCWCertificate*)>(&KindOf<Certificate>),
    &GetSignCert,
    &GetKmCert,
    &GetSignKey,
    &GetKmKey,
    &GetKeyPassword};

struct DeviceEntry {
    const ICCWAutoConnectDeviceVtbl* vtbl;
    int kind = -1;
    Device device;
};
#define DEVICE_TEXT(Name, field)                                                                             \
    const wchar_t* __thiscall Name(ICCWAutoConnectDevice* self) {                                            \
        return reinterpret_cast<DeviceEntry*>(self)->device.field.c_str();                                   \
    }
DEVICE_TEXT(DeviceId, deviceId)
DEVICE_TEXT(DeviceModel, model)
DEVICE_TEXT(DevicePlatform, platform)
DEVICE_TEXT(DeviceAlias, alias)
DEVICE_TEXT(DeviceService, service)
#undef DEVICE_TEXT
const ICCWAutoConnectDeviceVtbl kDeviceVtbl = {
    reinterpret_cast<void*(__thiscall*)(ICCWAutoConnectDevice*, unsigned)>(&DestroyObject<DeviceEntry>),
    reinterpret_cast<int(__thiscall*)(ICCWAutoConnectDevice*)>(&KindOf<DeviceEntry>),
    &DeviceId,
    &DeviceModel,
    &DevicePlatform,
    &DeviceAlias,
    &DeviceService};

struct Nation {
    const ICCWNationCodeInfoVtbl* vtbl;
    int kind = -1;
    std::wstring name, code;
};
const wchar_t* __thiscall NationName(ICCWNationCodeInfo* self) {
    return reinterpret_cast<Nation*>(self)->name.c_str();
}
const wchar_t* __thiscall NationCode(ICCWNationCodeInfo* self) {
    return reinterpret_cast<Nation*>(self)->code.c_str();
}
const ICCWNationCodeInfoVtbl kNationVtbl = {
    reinterpret_cast<void*(__thiscall*)(ICCWNationCodeInfo*, unsigned)>(&DestroyObject<Nation>),
    reinterpret_cast<int(__thiscall*)(ICCWNationCodeInfo*)>(&KindOf<Nation>), &NationName, &NationCode};

struct AuthStatus {
    const ICCWAuthStatusVtbl* vtbl;
    int kind = -1;
    int state = TV_CCW_AUTH_PENDING;
    int wrongCodes = 0;
};
int __thiscall StatusWrongCodes(ICCWAuthStatus* self) {
    return reinterpret_cast<AuthStatus*>(self)->wrongCodes;
}
int __thiscall StatusState(ICCWAuthStatus* self) {
    return reinterpret_cast<AuthStatus*>(self)->state;
}
const ICCWAuthStatusVtbl kAuthStatusVtbl = {
    reinterpret_cast<void*(__thiscall*)(ICCWAuthStatus*, unsigned)>(&DestroyObject<AuthStatus>),
    reinterpret_cast<int(__thiscall*)(ICCWAuthStatus*)>(&KindOf<AuthStatus>), &StatusWrongCodes,
    &StatusState};

} // namespace

ICCWEntity* NewEntity(int kind) {
    switch (kind) {
    case TV_CCW_ENTITY_CERTIFICATE:
        return reinterpret_cast<ICCWEntity*>(Make<CertEntity>(&kCertEntityVtbl));
    case TV_CCW_ENTITY_REFERENCE:
        return reinterpret_cast<ICCWEntity*>(Make<Reference>(&kReferenceVtbl));
    case TV_CCW_ENTITY_USER:
        return reinterpret_cast<ICCWEntity*>(Make<User>(&kUserVtbl));
    case TV_CCW_ENTITY_TERMS:
        return reinterpret_cast<ICCWEntity*>(Make<Terms>(&kTermsVtbl));
    default:
        return nullptr;
    }
}

void DestroyEntity(void* entity) {
    if (!entity) return;
    auto* object = static_cast<ICCWEntity*>(entity);
    object->vtbl->Destroy(object, TV_CCW_DELETE_OBJECT);
}

EntityList* NewList() {
    return reinterpret_cast<EntityList*>(Make<List>(&kListVtbl));
}
void ListAdd(EntityList* list, ICCWEntity* item) {
    if (item) reinterpret_cast<List*>(list)->items.push_back(item);
}

ICCWEntity* NewCertInfo(const StoredSet& set) {
    auto* info = Make<CertInfo>(&kCertInfoVtbl);
    info->subject = set.subjectDn;
    info->issuer = set.issuerDn;
    info->extra = L"";
    info->validityEnd = set.validityEnd;
    info->certId = set.certId;
    info->policies = set.policyOids;
    info->lock = set.locked ? L"Y" : L"N";
    info->delegated = set.delegated;
    info->threeYear = set.threeYear;
    return reinterpret_cast<ICCWEntity*>(info);
}

ICCWEntity* NewCertificate(const StoredSet& set, const std::string& password, const Bytes& signKey,
                           const Bytes& kmKey) {
    auto* cert = Make<Certificate>(&kCertificateVtbl);
    cert->signCert = set.signCert;
    cert->kmCert = set.kmCert;
    bool sealed = SealSecret(signKey, cert->signKey) &&
                  SealSecret(Bytes(password.begin(), password.end()), cert->password) &&
                  (kmKey.empty() || SealSecret(kmKey, cert->kmKey));
    if (!sealed) {
        delete cert;
        return nullptr;
    }
    return reinterpret_cast<ICCWEntity*>(cert);
}

ICCWEntity* NewDevice(const Device& device) {
    auto* entry = Make<DeviceEntry>(&kDeviceVtbl);
    entry->device = device;
    return reinterpret_cast<ICCWEntity*>(entry);
}

ICCWEntity* NewNation(const std::wstring& name, const std::wstring& code) {
    auto* nation = Make<Nation>(&kNationVtbl);
    nation->name = name;
    nation->code = code;
    return reinterpret_cast<ICCWEntity*>(nation);
}

ICCWAuthStatus* NewAuthStatus(int state, int wrongCodes) {
    auto* status = Make<AuthStatus>(&kAuthStatusVtbl);
    status->state = state;
    status->wrongCodes = wrongCodes;
    return reinterpret_cast<ICCWAuthStatus*>(status);
}

std::wstring CertIdOf(ICCWEntity* certificate) {
    if (!certificate || certificate->vtbl->GetKind(certificate) != TV_CCW_ENTITY_CERTIFICATE) return {};
    return reinterpret_cast<CertEntity*>(certificate)->certId;
}

void FillUser(ICCWEntity* user, const Account& account) {
    auto* u = reinterpret_cast<User*>(user);
    u->name = account.name;
    u->phone = account.phone;
}

void FillTerms(ICCWEntity* terms, const std::wstring* texts, bool third) {
    auto* t = reinterpret_cast<Terms*>(terms);
    for (int i = 0; i < 3; ++i) t->texts[i] = texts[i];
    t->third = third;
    t->filled = true;
}

} // namespace zizod
