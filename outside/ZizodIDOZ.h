/* The cloud-store client ZizodIDOZ.dll, loaded at run time. Its one export,
 * CCWGetClient, gives the process's one client object.
 *
 * The real client is built with Microsoft's compiler, so every interface here
 * is spelled out as its table of slots in that compiler's conventions rather
 * than as a C++ class, which GCC would lay out differently:
 *   - methods are __thiscall (object in ECX, arguments on the stack, the
 *     callee pops them);
 *   - a virtual destructor takes one slot, the "scalar deleting destructor",
 *     which takes a flags word (bit 0: free the object) and returns the
 *     object's address;
 *   - a method that returns a record by value takes a hidden pointer to the
 *     caller's record as its first stack argument and returns that pointer;
 *   - a yes/no result is a one-byte boolean in AL.
 * Texts are UTF-16 and belong to the object they come from; a caller copies
 * them before the object is released. Secrets (marked P) pass as blobs
 * protected by the host's ICCWSecureData provider. */
#ifndef TARVO_OUTSIDE_ZIZODIDOZ_H
#define TARVO_OUTSIDE_ZIZODIDOZ_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TV_CCW_MODULE_NAME "ZizodIDOZ.dll"
#define TV_CCW_ENTRY_NAME "CCWGetClient"

/* Client results and codes the library acts on. */
enum {
    TV_CCW_INIT_OK = 0,
    TV_CCW_INIT_ALREADY = 20500,      /* Init: the client was ready already */
    TV_CCW_OTHER_OWNER = 20010,       /* Request*Authentication: registered under another name */
    TV_CCW_ALREADY_STORED = 20011,    /* importCertificate: the set is in the store already */
    TV_CCW_SIGN_IN_CANCELLED = 20700, /* 20700 to 20702: the user ended the client's sign-in */
    TV_CCW_SIGN_IN_CLOSED = 20701,
    TV_CCW_SIGN_IN_ABORTED = 20702
};

/* Entity kinds of CreateEntity. */
enum {
    TV_CCW_ENTITY_CERTIFICATE = 0, /* names a stored set through a reference */
    TV_CCW_ENTITY_REFERENCE = 1,   /* carries a certificate id */
    TV_CCW_ENTITY_USER = 3,        /* the signed-in user's name and phone */
    TV_CCW_ENTITY_TERMS = 4        /* the three terms texts */
};

/* States of ICCWAuthStatus. */
enum {
    TV_CCW_AUTH_VERIFIED = 0,
    TV_CCW_AUTH_PENDING = 1,
    TV_CCW_AUTH_FAILED = 2,
    TV_CCW_AUTH_WRONG_CODE = 3,
    TV_CCW_AUTH_EXPIRED = 4,
    TV_CCW_AUTH_REFUSED = 5
};
#define TV_CCW_AUTH_MAX_WRONG_CODES 5

/* {data, length}: the reverse order of CertBlob. A blob made by the secure
 * data provider has one zero byte after its data. */
typedef struct CloudBlob {
    uint8_t* data;
    uint32_t length;
} CloudBlob;

#ifdef __cplusplus
static_assert(sizeof(CloudBlob) == 8, "CloudBlob is 8 bytes");
static_assert(offsetof(CloudBlob, length) == 4, "CloudBlob length at 4");
#endif

typedef unsigned char TvCcwBool;

/* The scalar deleting destructor of every interface. */
#define TV_CCW_DESTRUCTOR(Self) void*(__thiscall * Destroy)(Self * self, unsigned flags)
#define TV_CCW_DELETE_OBJECT 1u

/* ---- the host's secret protector ------------------------------------- */

typedef struct ICCWSecureData ICCWSecureData;
typedef struct ICCWSecureDataVtbl {
    TV_CCW_DESTRUCTOR(ICCWSecureData);
    CloudBlob*(__thiscall* Protect)(ICCWSecureData* self, const CloudBlob* plain);
    CloudBlob*(__thiscall* Unprotect)(ICCWSecureData* self, const CloudBlob* sealed);
    void(__thiscall* Free)(ICCWSecureData* self, CloudBlob* blob);
} ICCWSecureDataVtbl;
struct ICCWSecureData {
    const ICCWSecureDataVtbl* vtbl;
};

/* ---- data objects ----------------------------------------------------- */

/* Every data object starts with these two slots; the rest of its table
 * depends on what it is. Objects handed out by the client are released with
 * ICCWClient::ReleaseEntity, never through Destroy by the host. */
typedef struct ICCWEntity ICCWEntity;
#define TV_CCW_ENTITY_SLOTS(Self)                                                                            \
    TV_CCW_DESTRUCTOR(Self);                                                                                 \
    int(__thiscall * GetKind)(Self * self)

typedef struct ICCWEntityVtbl {
    TV_CCW_ENTITY_SLOTS(ICCWEntity);
} ICCWEntityVtbl;
struct ICCWEntity {
    const ICCWEntityVtbl* vtbl;
};

/* Kind 0: a certificate named for getCertificates, exportCertificate,
 * ChangePin, DeleteCertificate and NotifyAcceptanceCertLocked. */
typedef struct ICCWCertEntity ICCWCertEntity;
typedef struct ICCWCertEntityVtbl {
    TV_CCW_ENTITY_SLOTS(ICCWCertEntity);
    void(__thiscall* SetReference)(ICCWCertEntity* self, ICCWEntity* reference);
} ICCWCertEntityVtbl;
struct ICCWCertEntity {
    const ICCWCertEntityVtbl* vtbl;
};

/* Kind 1: the reference that carries the certificate id. */
typedef struct ICCWReference ICCWReference;
typedef struct ICCWReferenceVtbl {
    TV_CCW_ENTITY_SLOTS(ICCWReference);
    void(__thiscall* SetCertId)(ICCWReference* self, const wchar_t* certId);
} ICCWReferenceVtbl;
struct ICCWReference {
    const ICCWReferenceVtbl* vtbl;
};

/* Kind 3: filled by GetConnectedUser. */
typedef struct ICCWUser ICCWUser;
typedef struct ICCWUserVtbl {
    TV_CCW_ENTITY_SLOTS(ICCWUser);
    const wchar_t*(__thiscall* GetName)(ICCWUser* self);
    const wchar_t*(__thiscall* GetPhone)(ICCWUser* self);
} ICCWUserVtbl;
struct ICCWUser {
    const ICCWUserVtbl* vtbl;
};

/* Kind 4: filled by GetTermsOfUse; index 0 to 2, the third may be null. */
typedef struct ICCWTerms ICCWTerms;
typedef struct ICCWTermsVtbl {
    TV_CCW_ENTITY_SLOTS(ICCWTerms);
    const wchar_t*(__thiscall* GetText)(ICCWTerms* self, int index);
} ICCWTermsVtbl;
struct ICCWTerms {
    const ICCWTermsVtbl* vtbl;
};

/* A list of entities: certificate entries, devices, countries, or the one
 * ICCWCertificate that getCertificates and exportCertificate give. */
typedef struct EntityList EntityList;
typedef struct EntityListVtbl {
    TV_CCW_ENTITY_SLOTS(EntityList);
    int(__thiscall* Count)(EntityList* self);
    ICCWEntity*(__thiscall* At)(EntityList* self, int index);
} EntityListVtbl;
struct EntityList {
    const EntityListVtbl* vtbl;
};

/* An entry of getCertificateListInfo. Texts: DNs, validity end as
 * "YYYY-MM-DD hh:mm:ss", policy OIDs separated by ';'. */
typedef struct ICCWCertInfo ICCWCertInfo;
typedef struct ICCWCertInfoVtbl {
    TV_CCW_ENTITY_SLOTS(ICCWCertInfo);
    const wchar_t*(__thiscall* GetSubjectDN)(ICCWCertInfo* self);
    const wchar_t*(__thiscall* GetIssuerDN)(ICCWCertInfo* self);
    const wchar_t*(__thiscall* GetExtraText)(ICCWCertInfo* self);
    const wchar_t*(__thiscall* GetValidityEnd)(ICCWCertInfo* self);
    const wchar_t*(__thiscall* GetCertId)(ICCWCertInfo* self);
    const wchar_t*(__thiscall* GetPolicyOids)(ICCWCertInfo* self);
    const wchar_t*(__thiscall* GetLockFlag)(ICCWCertInfo* self); /* L"Y" when locked */
    TvCcwBool(__thiscall* IsDelegated)(ICCWCertInfo* self);
    TvCcwBool(__thiscall* IsThreeYear)(ICCWCertInfo* self);
} ICCWCertInfoVtbl;
struct ICCWCertInfo {
    const ICCWCertInfoVtbl* vtbl;
};

/* A fetched set. Blobs come by value (hidden return pointer); the keys and
 * the key password are protected (P) and unprotected by the host. */
typedef struct ICCWCertificate ICCWCertificate;
typedef struct ICCWCertificateVtbl {
    TV_CCW_ENTITY_SLOTS(ICCWCertificate);
    CloudBlob*(__thiscall* GetSignCert)(ICCWCertificate* self, CloudBlob* out);
    CloudBlob*(__thiscall* GetKmCert)(ICCWCertificate* self, CloudBlob* out); /* length 0: none */
    CloudBlob*(__thiscall* GetSignKey)(ICCWCertificate* self, CloudBlob* out);
    CloudBlob*(__thiscall* GetKmKey)(ICCWCertificate* self, CloudBlob* out);
    CloudBlob*(__thiscall* GetKeyPassword)(ICCWCertificate* self, CloudBlob* out);
} ICCWCertificateVtbl;
struct ICCWCertificate {
    const ICCWCertificateVtbl* vtbl;
};

typedef struct ICCWAutoConnectDevice ICCWAutoConnectDevice;
typedef struct ICCWAutoConnectDeviceVtbl {
    TV_CCW_ENTITY_SLOTS(ICCWAutoConnectDevice);
    const wchar_t*(__thiscall* GetDeviceId)(ICCWAutoConnectDevice* self);
    const wchar_t*(__thiscall* GetModel)(ICCWAutoConnectDevice* self);
    const wchar_t*(__thiscall* GetPlatformVersion)(ICCWAutoConnectDevice* self);
    const wchar_t*(__thiscall* GetAlias)(ICCWAutoConnectDevice* self);
    const wchar_t*(__thiscall* GetServiceName)(ICCWAutoConnectDevice* self);
} ICCWAutoConnectDeviceVtbl;
struct ICCWAutoConnectDevice {
    const ICCWAutoConnectDeviceVtbl* vtbl;
};

typedef struct ICCWNationCodeInfo ICCWNationCodeInfo;
typedef struct ICCWNationCodeInfoVtbl {
    TV_CCW_ENTITY_SLOTS(ICCWNationCodeInfo);
    const wchar_t*(__thiscall* GetCountryName)(ICCWNationCodeInfo* self);
    const wchar_t*(__thiscall* GetCountryCode)(ICCWNationCodeInfo* self);
} ICCWNationCodeInfoVtbl;
struct ICCWNationCodeInfo {
    const ICCWNationCodeInfoVtbl* vtbl;
};

/* The state of a phone authentication, released with ReleaseEntity. */
typedef struct ICCWAuthStatus ICCWAuthStatus;
typedef struct ICCWAuthStatusVtbl {
    TV_CCW_ENTITY_SLOTS(ICCWAuthStatus);
    int(__thiscall* GetWrongCodes)(ICCWAuthStatus* self);
    int(__thiscall* GetState)(ICCWAuthStatus* self); /* a TV_CCW_AUTH_* state */
} ICCWAuthStatusVtbl;
struct ICCWAuthStatus {
    const ICCWAuthStatusVtbl* vtbl;
};

/* ---- the client ------------------------------------------------------- */

typedef struct ICCWClient ICCWClient;
typedef struct ICCWClientVtbl {
    /* The five (template, procedure) pairs are the sign-up dialogs the
     * client runs from the host's module; each procedure receives the client
     * as its initialisation parameter. The configuration block stays in
     * place for the life of the process. 0 or 20500: ready. */
    int(__thiscall* Init)(ICCWClient* self, HINSTANCE instance, HWND owner, int userInfoTemplate,
                          DLGPROC userInfoProc, int moTemplate, DLGPROC moProc, int homeLandArsTemplate,
                          DLGPROC homeLandArsProc, int arsTemplate, DLGPROC arsProc, int agreementTemplate,
                          DLGPROC agreementProc, void* configBlock);
    TvCcwBool(__thiscall* CreateEntity)(ICCWClient* self, ICCWEntity** out, int kind);
    void(__thiscall* ReleaseEntity)(ICCWClient* self, void* entity);
    TvCcwBool(__thiscall* IsConnected)(ICCWClient* self);
    /* Signs the user in first when needed (running the sign-up dialogs). */
    TvCcwBool(__thiscall* getCertificateListInfo)(ICCWClient* self, EntityList** out);
    TvCcwBool(__thiscall* getAutoConnectInfo)(ICCWClient* self, EntityList** out);
    TvCcwBool(__thiscall* getCertificates)(ICCWClient* self, ICCWEntity* certificate, const CloudBlob* pin,
                                           EntityList** out);
    TvCcwBool(__thiscall* GetConnectedUser)(ICCWClient* self, ICCWEntity* user);
    TvCcwBool(__thiscall* importCertificate)(ICCWClient* self, const CloudBlob* signCert,
                                             const CloudBlob* signKey, const CloudBlob* kmCert,
                                             const CloudBlob* kmKey, const CloudBlob* password,
                                             const CloudBlob* newPin);
    /* second: the password that is to protect the handed-out key, or null. */
    TvCcwBool(__thiscall* exportCertificate)(ICCWClient* self, ICCWEntity* certificate, const CloudBlob* pin,
                                             const CloudBlob* second, EntityList** out);
    TvCcwBool(__thiscall* ChangePin)(ICCWClient* self, const CloudBlob* newPin, const CloudBlob* pin,
                                     ICCWEntity* certificate);
    TvCcwBool(__thiscall* Disconnect)(ICCWClient* self);
    TvCcwBool(__thiscall* DeleteAccount)(ICCWClient* self);
    TvCcwBool(__thiscall* deleteAutoConnect)(ICCWClient* self, const wchar_t* deviceId);
    TvCcwBool(__thiscall* DeleteCertificate)(ICCWClient* self, ICCWEntity* certificate);
    TvCcwBool(__thiscall* activeCertificate)(ICCWClient* self, const wchar_t* certId);
    TvCcwBool(__thiscall* getCurrentDeviceId)(ICCWClient* self, wchar_t* buffer, int count);
    TvCcwBool(__thiscall* GetCurrentUserId)(ICCWClient* self, wchar_t* buffer, int count);
    /* The reason of the last refusal; 0 for none. The text belongs to the
     * client; text may be null. */
    int(__thiscall* GetErrorCode)(ICCWClient* self, const wchar_t** text);
    int(__thiscall* GetErrorCode2)(ICCWClient* self, const wchar_t** text);
    int(__thiscall* RequestMoAuthentication)(ICCWClient* self, const wchar_t* name, const wchar_t* mobile,
                                             const wchar_t* birthDate, int autoConnect);
    int(__thiscall* RequestAbroadAuthentication)(ICCWClient* self, const wchar_t* name,
                                                 const wchar_t* countryCode, const wchar_t* mobile,
                                                 const wchar_t* birthDate, int autoConnect);
    int(__thiscall* RequestArsAuthentication)(ICCWClient* self, const wchar_t* name, const wchar_t* mobile,
                                              const wchar_t* birthDate, int autoConnect);
    void(__thiscall* ConfirmReRegistration)(ICCWClient* self, int confirmed);
    void(__thiscall* SetTermsAgreed)(ICCWClient* self, int agreed);
    void(__thiscall* SetOwnerWindow)(ICCWClient* self, HWND owner);
    int(__thiscall* GetAuthCode)(ICCWClient* self);
    const wchar_t*(__thiscall* GetArsPhoneNumber)(ICCWClient* self);
    const wchar_t*(__thiscall* GetUserPhoneNumber)(ICCWClient* self);
    ICCWAuthStatus*(__thiscall* GetAuthStatus)(ICCWClient* self);
    int(__thiscall* GetTermsOfUse)(ICCWClient* self, ICCWEntity* terms); /* 0: filled */
    void(__thiscall* SetSecureDataProvider)(ICCWClient* self, ICCWSecureData* provider);
    void(__thiscall* NotifyAcceptanceCertLocked)(ICCWClient* self, ICCWEntity* certificate);
    TvCcwBool(__thiscall* GetNationCodeList)(ICCWClient* self, EntityList** out);
} ICCWClientVtbl;
struct ICCWClient {
    const ICCWClientVtbl* vtbl;
};

/* The module's export: stores the client's address in *client. */
typedef void(__cdecl* TvCcwGetClient)(ICCWClient** client);

#ifdef __cplusplus
}
static_assert(offsetof(ICCWClientVtbl, Init) == 0, "Init is the first slot");
static_assert(offsetof(ICCWClientVtbl, GetErrorCode) == 18 * sizeof(void*), "slot 18");
static_assert(offsetof(ICCWClientVtbl, GetNationCodeList) == 33 * sizeof(void*), "34 slots");
static_assert(offsetof(ICCWSecureDataVtbl, Free) == 3 * sizeof(void*), "4 slots");
static_assert(offsetof(ICCWCertInfoVtbl, IsThreeYear) == 10 * sizeof(void*), "11 slots");
#endif

#endif
