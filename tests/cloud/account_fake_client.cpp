#include "tests/cloud/account_fake_client.h"

#include <windows.h>

#include <memory>

namespace tarvo::test {

namespace {

FakeClient* Self(ICCWClient* c) {
    return reinterpret_cast<FakeClient*>(c);
}

// ---- data objects --------------------------------------------------------

struct Terms {
    ICCWTerms base;
    FakeClient* owner;
};
const wchar_t* __thiscall TermsText(ICCWTerms* t, int index) {
    auto* self = reinterpret_cast<Terms*>(t);
    if (index < 0 || index > 2 || self->owner->terms[index].empty()) return nullptr;
    return self->owner->terms[index].c_str();
}
int __thiscall TermsKind(ICCWTerms*) {
    return TV_CCW_ENTITY_TERMS;
}
const ICCWTermsVtbl kTermsVtbl = {nullptr, TermsKind, TermsText};

struct User {
    ICCWUser base;
    FakeClient* owner;
};
int __thiscall UserKind(ICCWUser*) {
    return TV_CCW_ENTITY_USER;
}
const wchar_t* __thiscall UserName(ICCWUser* u) {
    return reinterpret_cast<User*>(u)->owner->userName.c_str();
}
const wchar_t* __thiscall UserPhone(ICCWUser* u) {
    return reinterpret_cast<User*>(u)->owner->userPhone.c_str();
}
const ICCWUserVtbl kUserVtbl = {nullptr, UserKind, UserName, UserPhone};

struct Status {
    ICCWAuthStatus base;
    int wrong;
    int state;
};
int __thiscall StatusKind(ICCWAuthStatus*) {
    return 5;
}
int __thiscall StatusWrong(ICCWAuthStatus* s) {
    return reinterpret_cast<Status*>(s)->wrong;
}
int __thiscall StatusState(ICCWAuthStatus* s) {
    return reinterpret_cast<Status*>(s)->state;
}
const ICCWAuthStatusVtbl kStatusVtbl = {nullptr, StatusKind, StatusWrong, StatusState};

struct Device {
    ICCWAutoConnectDevice base;
    const FakeDevice* d;
};
int __thiscall DeviceKind(ICCWAutoConnectDevice*) {
    return 6;
}
#define DEVICE_TEXT(Name, field)                                                                             \
    const wchar_t* __thiscall Name(ICCWAutoConnectDevice* d) {                                               \
        return reinterpret_cast<Device*>(d)->d->field.c_str();                                               \
    }
DEVICE_TEXT(DeviceId, id)
DEVICE_TEXT(DeviceModel, model)
DEVICE_TEXT(DevicePlatform, platform)
DEVICE_TEXT(DeviceAlias, alias)
DEVICE_TEXT(DeviceService, service)
const ICCWAutoConnectDeviceVtbl kDeviceVtbl = {nullptr,        DeviceKind,  DeviceId,     DeviceModel,
                                               DevicePlatform, DeviceAlias, DeviceService};

struct Country {
    ICCWNationCodeInfo base;
    const FakeCountry* c;
};
int __thiscall CountryKind(ICCWNationCodeInfo*) {
    return 7;
}
const wchar_t* __thiscall CountryName(ICCWNationCodeInfo* c) {
    return reinterpret_cast<Country*>(c)->c->name.c_str();
}
const wchar_t* __thiscall CountryCode(ICCWNationCodeInfo* c) {
    return reinterpret_cast<Country*>(c)->c->code.c_str();
}
const ICCWNationCodeInfoVtbl kCountryVtbl = {nullptr, CountryKind, CountryName, CountryCode};

struct List {
    EntityList base;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::unique_ptr<Country>> countries;
};
int __thiscall ListKind(EntityList*) {
    return 8;
}
int __thiscall ListCount(EntityList* l) {
    auto* self = reinterpret_cast<List*>(l);
    return static_cast<int>(self->devices.size() + self->countries.size());
}
ICCWEntity* __thiscall ListAt(EntityList* l, int i) {
    auto* self = reinterpret_cast<List*>(l);
    if (i < 0 || i >= ListCount(l)) return nullptr;
    if (!self->devices.empty()) return reinterpret_cast<ICCWEntity*>(self->devices[i].get());
    return reinterpret_cast<ICCWEntity*>(self->countries[i].get());
}
const EntityListVtbl kListVtbl = {nullptr, ListKind, ListCount, ListAt};

std::vector<std::unique_ptr<List>> lists;

// ---- the client ------------------------------------------------------------

TvCcwBool __thiscall CreateEntity(ICCWClient* c, ICCWEntity** out, int kind) {
    if (kind == TV_CCW_ENTITY_TERMS) {
        auto* t = new Terms{{&kTermsVtbl}, Self(c)};
        *out = reinterpret_cast<ICCWEntity*>(t);
        return 1;
    }
    if (kind == TV_CCW_ENTITY_USER) {
        auto* u = new User{{&kUserVtbl}, Self(c)};
        *out = reinterpret_cast<ICCWEntity*>(u);
        return 1;
    }
    *out = nullptr;
    return 0;
}
void __thiscall ReleaseEntity(ICCWClient* c, void* entity) {
    ++Self(c)->releasedEntities;
    auto* e = static_cast<ICCWEntity*>(entity);
    const int kind = e->vtbl->GetKind(e);
    if (kind == TV_CCW_ENTITY_TERMS)
        delete static_cast<Terms*>(entity);
    else if (kind == TV_CCW_ENTITY_USER)
        delete static_cast<User*>(entity);
    else if (kind == 5)
        delete static_cast<Status*>(entity);
    // lists belong to the fake and go with the test program
}
int __thiscall GetTermsOfUse(ICCWClient* c, ICCWEntity*) {
    return Self(c)->termsRead ? 0 : 1;
}
void __thiscall SetTermsAgreed(ICCWClient* c, int agreed) {
    Self(c)->termsAgreed = agreed;
}
int __thiscall GetAuthCode(ICCWClient* c) {
    return Self(c)->authCode;
}
const wchar_t* __thiscall GetArsPhoneNumber(ICCWClient* c) {
    return Self(c)->arsNumber.c_str();
}
const wchar_t* __thiscall GetUserPhoneNumber(ICCWClient* c) {
    return Self(c)->userPhone.c_str();
}
ICCWAuthStatus* __thiscall GetAuthStatus(ICCWClient* c) {
    ++Self(c)->statusPolls;
    return reinterpret_cast<ICCWAuthStatus*>(
        new Status{{&kStatusVtbl}, Self(c)->wrongCodes, Self(c)->authState});
}
std::wstring Record(const wchar_t* kind, const wchar_t* name, const wchar_t* country, const wchar_t* mobile,
                    const wchar_t* birth, int autoConnect) {
    return std::wstring(kind) + L"|" + name + L"|" + (country ? country : L"") + L"|" + mobile + L"|" +
           birth + L"|" + std::to_wstring(autoConnect);
}
int __thiscall RequestMo(ICCWClient* c, const wchar_t* name, const wchar_t* mobile, const wchar_t* birth,
                         int autoConnect) {
    Self(c)->requests.push_back(Record(L"SMS", name, nullptr, mobile, birth, autoConnect));
    return Self(c)->requestAnswer;
}
int __thiscall RequestArs(ICCWClient* c, const wchar_t* name, const wchar_t* mobile, const wchar_t* birth,
                          int autoConnect) {
    Self(c)->requests.push_back(Record(L"ARS", name, nullptr, mobile, birth, autoConnect));
    return Self(c)->requestAnswer;
}
int __thiscall RequestAbroad(ICCWClient* c, const wchar_t* name, const wchar_t* country,
                             const wchar_t* mobile, const wchar_t* birth, int autoConnect) {
    Self(c)->requests.push_back(Record(L"ABROAD", name, country, mobile, birth, autoConnect));
    return Self(c)->requestAnswer;
}
void __thiscall ConfirmReRegistration(ICCWClient* c, int) {
    ++Self(c)->reRegistrations;
}
TvCcwBool __thiscall DeleteAutoConnect(ICCWClient* c, const wchar_t* id) {
    Self(c)->released.push_back(id);
    return Self(c)->releaseSucceeds ? 1 : 0;
}
int __thiscall GetErrorCode(ICCWClient* c, const wchar_t**) {
    return Self(c)->errorCode;
}
int __thiscall GetErrorCode2(ICCWClient* c, const wchar_t**) {
    return Self(c)->errorCode2;
}
TvCcwBool __thiscall GetNationCodeList(ICCWClient* c, EntityList** out) {
    auto list = std::make_unique<List>();
    list->base.vtbl = &kListVtbl;
    for (const FakeCountry& country : Self(c)->countries)
        list->countries.push_back(std::make_unique<Country>(Country{{&kCountryVtbl}, &country}));
    *out = &list->base;
    lists.push_back(std::move(list));
    return 1;
}
TvCcwBool __thiscall GetConnectedUser(ICCWClient* c, ICCWEntity*) {
    return Self(c)->userSignedIn ? 1 : 0;
}
TvCcwBool __thiscall Disconnect(ICCWClient* c) {
    ++Self(c)->disconnects;
    return 1;
}

ICCWClientVtbl MakeVtbl() {
    ICCWClientVtbl v{};
    v.CreateEntity = CreateEntity;
    v.ReleaseEntity = ReleaseEntity;
    v.GetConnectedUser = GetConnectedUser;
    v.Disconnect = Disconnect;
    v.deleteAutoConnect = DeleteAutoConnect;
    v.GetErrorCode = GetErrorCode;
    v.GetErrorCode2 = GetErrorCode2;
    v.RequestMoAuthentication = RequestMo;
    v.RequestAbroadAuthentication = RequestAbroad;
    v.RequestArsAuthentication = RequestArs;
    v.ConfirmReRegistration = ConfirmReRegistration;
    v.SetTermsAgreed = SetTermsAgreed;
    v.GetAuthCode = GetAuthCode;
    v.GetArsPhoneNumber = GetArsPhoneNumber;
    v.GetUserPhoneNumber = GetUserPhoneNumber;
    v.GetAuthStatus = GetAuthStatus;
    v.GetTermsOfUse = GetTermsOfUse;
    v.GetNationCodeList = GetNationCodeList;
    return v;
}
const ICCWClientVtbl kClientVtbl = MakeVtbl();

} // namespace

FakeClient::FakeClient() {
    client.vtbl = &kClientVtbl;
}

EntityList* FakeClient::DeviceList() {
    auto list = std::make_unique<List>();
    list->base.vtbl = &kListVtbl;
    for (const FakeDevice& device : devices)
        list->devices.push_back(std::make_unique<Device>(Device{{&kDeviceVtbl}, &device}));
    EntityList* out = &list->base;
    lists.push_back(std::move(list));
    return out;
}

std::wstring Wide(const char* text) {
    wchar_t out[512] = {};
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, out, 511);
    return out;
}

} // namespace tarvo::test
