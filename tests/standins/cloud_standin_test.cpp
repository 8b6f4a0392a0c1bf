// The cloud client stand-in through its own slot tables, as a host would
// call it: readiness, sealed secrets, the stored sets with their PIN count
// and lock, import and export, sign-in through registered dialogs, and the
// store surviving a reload.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/standins/cloud_standin.h"
#include "tests/standins/core_fixture.h"

namespace tarvo::test {
namespace {

// Checks the cloud client by calling through its function tables as a host does, while the
// development calls set up and inspect the store behind it. Secrets go in and come out as blobs
// sealed by a small DPAPI provider defined here, which has to be registered before Init. The
// fixture resets the store before each test, and most tests then run Init, seed a user and work on
// a certificate entity that refers to the stored set by its id. The dialog procedures take the
// place of a user for the sign-in test: each notes its name in g_dialogs and ends its dialog at
// once.
constexpr char kPassword[] = "cloud-pass1!";
constexpr char kPin[] = "135790";
constexpr wchar_t kUser[] = L"user-a";

std::string Fixture(const char* name) {
    return std::string(TARVO_FIXTURES) + "\\cloud\\" + name;
}

// ---- a host's provider: DPAPI, like the library's ------------------------------

int g_protects = 0;

// Allocates one zeroed byte more than the length, so text in a blob is also terminated, though
// length does not count that byte. Both the bytes and the struct come from new and must go back
// through ProviderFree.
CloudBlob* MakeBlob(const BYTE* data, DWORD length) {
    auto* blob = new CloudBlob{new uint8_t[length + 1](), length};
    std::memcpy(blob->data, data, length);
    return blob;
}
// Frees nothing, since the provider is a static object and not one from the heap.
void* __thiscall ProviderDestroy(ICCWSecureData* self, unsigned) {
    return self;
}
CloudBlob* __thiscall ProviderProtect(ICCWSecureData*, const CloudBlob* plain) {
    if (!plain) return nullptr;
    ++g_protects;
    DATA_BLOB in{plain->length, plain->data}, out{};
    // With this flag DPAPI fails instead of showing a prompt, which would hold up an unattended
    // run.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return nullptr;
    // DPAPI's buffer must be released with LocalFree, while ProviderFree uses delete, so the bytes
    // are copied into a blob of the provider's own kind first.
    CloudBlob* blob = MakeBlob(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return blob;
}
// Returns null for bytes that DPAPI did not seal, since it checks their integrity. Opened relies
// on that to tell a sealed blob from a plain one.
CloudBlob* __thiscall ProviderUnprotect(ICCWSecureData*, const CloudBlob* sealed) {
    if (!sealed) return nullptr;
    DATA_BLOB in{sealed->length, sealed->data}, out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return nullptr;
    CloudBlob* blob = MakeBlob(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return blob;
}
void __thiscall ProviderFree(ICCWSecureData*, CloudBlob* blob) {
    if (!blob) return;
    // Wipes the secret before the memory goes back to the heap. SecureZeroMemory is used because a
    // compiler may drop an ordinary memset just before a delete.
    SecureZeroMemory(blob->data, blob->length);
    delete[] blob->data;
    delete blob;
}
// The order is the contract: the client calls by slot, so the entries must stay as destroy,
// protect, unprotect, free.
const ICCWSecureDataVtbl kProviderVtbl = {&ProviderDestroy, &ProviderProtect, &ProviderUnprotect,
                                          &ProviderFree};
ICCWSecureData g_provider{&kProviderVtbl};

// A blob sealed by the provider, released at the end of the scope.
struct Sealed {
    // Owned by this object; null when DPAPI refused to seal.
    CloudBlob* blob;
    explicit Sealed(const std::string& text) {
        CloudBlob plain{reinterpret_cast<uint8_t*>(const_cast<char*>(text.data())),
                        static_cast<uint32_t>(text.size())};
        blob = ProviderProtect(&g_provider, &plain);
    }
    // Goes through a string built from the same bytes, zero bytes included, so binary keys and
    // text share one sealing path.
    explicit Sealed(const std::vector<uint8_t>& bytes) : Sealed(std::string(bytes.begin(), bytes.end())) {}
    ~Sealed() { ProviderFree(&g_provider, blob); }
    // Lets a temporary be written straight into a call's argument list. It lives until the end of
    // the full expression, so the client may read the blob during the call but must not keep the
    // pointer.
    operator const CloudBlob*() const { return blob; }
};

// Puts a marker text in place of a failure, so a comparison with the expected secret fails
// readably instead of going through a null pointer.
std::string Opened(const CloudBlob& sealed) {
    CloudBlob* plain = ProviderUnprotect(&g_provider, &sealed);
    if (!plain) return "<not sealed>";
    std::string text(reinterpret_cast<char*>(plain->data), plain->length);
    ProviderFree(&g_provider, plain);
    return text;
}

// ---- the registered dialogs of the sign-in test --------------------------------

std::vector<std::string> g_dialogs;
int g_moResult = 0; // what the SMS dialog ends with the first time

// The client passes itself as the dialog's init parameter. Ending the dialog while it is still
// being initialised means it closes before it is shown, so no user is needed.
INT_PTR CALLBACK Agreement(HWND w, UINT m, WPARAM, LPARAM p) {
    if (m != WM_INITDIALOG) return FALSE;
    g_dialogs.push_back("terms");
    auto* client = reinterpret_cast<ICCWClient*>(p);
    client->vtbl->SetTermsAgreed(client, 1);
    EndDialog(w, 0);
    return TRUE;
}
INT_PTR CALLBACK UserInfo(HWND w, UINT m, WPARAM, LPARAM p) {
    if (m != WM_INITDIALOG) return FALSE;
    g_dialogs.push_back("user");
    auto* client = reinterpret_cast<ICCWClient*>(p);
    // The proof has to be requested before this dialog ends, because the SMS dialog that follows
    // only polls for its outcome.
    int r = client->vtbl->RequestMoAuthentication(client, L"김하늘", L"01012345678", L"19900101", 1);
    EndDialog(w, r == 0 ? 0 : -1);
    return TRUE;
}
// Polls like the proof dialogs do until the client reports an end state.
int Poll(ICCWClient* client) {
    // Ten rounds at most, so a proof that stays pending ends as a failure and does not hang the
    // test.
    for (int i = 0; i < 10; ++i) {
        ICCWAuthStatus* status = client->vtbl->GetAuthStatus(client);
        int state = status->vtbl->GetState(status);
        // Each round gets a status object of its own, so the state is read first and the object
        // released before any of the returns.
        client->vtbl->ReleaseEntity(client, status);
        if (state == TV_CCW_AUTH_VERIFIED) return 0;
        // Pending and wrong code leave the proof open and go round again; any other state ends it.
        // With a script of pending, then expired, the second round returns -1.
        if (state != TV_CCW_AUTH_PENDING && state != TV_CCW_AUTH_WRONG_CODE) return -1;
    }
    return -1;
}
INT_PTR CALLBACK Mo(HWND w, UINT m, WPARAM, LPARAM p) {
    if (m != WM_INITDIALOG) return FALSE;
    g_dialogs.push_back("sms");
    int result = g_moResult;
    // Taken once and cleared, so only the first SMS dialog asks for the switch and a later one
    // polls.
    g_moResult = 0;
    // Ending with 1 asks the client for the other proof method, while 0 and -1 report success and
    // failure.
    EndDialog(w, result == 1 ? 1 : Poll(reinterpret_cast<ICCWClient*>(p)));
    return TRUE;
}
INT_PTR CALLBACK Ars(HWND w, UINT m, WPARAM, LPARAM p) {
    if (m != WM_INITDIALOG) return FALSE;
    g_dialogs.push_back("ars");
    EndDialog(w, Poll(reinterpret_cast<ICCWClient*>(p)));
    return TRUE;
}

// ---- the fixture ----------------------------------------------------------------

struct Config {
    // A static block, so the pointer handed to Init stays valid after the test that passed it has
    // ended.
    uint8_t bytes[0x60] = {};
} g_config;

class CloudStandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dev.Load());
        auto get = ProcAt<TvCcwGetClient>(dev.module, TV_CCW_ENTRY_NAME);
        ASSERT_NE(get, nullptr);
        get(&client);
        ASSERT_NE(client, nullptr);
        // The store outlives even a reload of the module, so without this reset a test would find
        // the users, sets and PIN counts of the one before.
        dev.Reset();
        c = client->vtbl;
    }

    int Init(HINSTANCE templates = nullptr) {
        // The provider has to be in place first: without one Init fails, as the first test shows.
        c->SetSecureDataProvider(client, &g_provider);
        // Any template of a module serves: the procedures end it at once.
        HINSTANCE module = templates ? templates : GetModuleHandleA("user32.dll");
        const int t = templates ? 2360 : 1;
        // The same voice-call procedure fills two of the five dialog slots. All five share one
        // template number, since no procedure lets its dialog appear.
        return c->Init(client, module, nullptr, t, UserInfo, t, Mo, t, Ars, t, Ars, t, Agreement, &g_config);
    }

    std::wstring SeedSignedInUserWithSet() {
        dev.SeedUser(kUser, L"홍길동", L"01099998888", L"19800101", 1);
        // Room for 64 wide characters, passed on as the size in the next call; the filled array is
        // then copied into the returned string.
        wchar_t id[64] = {};
        EXPECT_EQ(dev.SeedSetFromFolder(kUser, TARVO_FIXTURES "\\cloud", kPassword, kPin, id, 64), 0);
        return id;
    }

    // Builds a certificate entity whose only content is a reference to the stored set. The caller
    // owns the result and must release it through the client.
    ICCWEntity* CertEntity(const std::wstring& id) {
        ICCWEntity* cert = nullptr;
        ICCWEntity* ref = nullptr;
        c->CreateEntity(client, &cert, TV_CCW_ENTITY_CERTIFICATE);
        c->CreateEntity(client, &ref, TV_CCW_ENTITY_REFERENCE);
        reinterpret_cast<ICCWReference*>(ref)->vtbl->SetCertId(reinterpret_cast<ICCWReference*>(ref),
                                                               id.c_str());
        reinterpret_cast<ICCWCertEntity*>(cert)->vtbl->SetReference(reinterpret_cast<ICCWCertEntity*>(cert),
                                                                    ref);
        // The reference can go as soon as it has been set, since the tests use the certificate
        // entity without it from here on.
        c->ReleaseEntity(client, ref);
        return cert;
    }

    int Code() { return c->GetErrorCode(client, nullptr); }
    std::wstring Text() {
        const wchar_t* text = nullptr;
        c->GetErrorCode(client, &text);
        // The client may leave the text null, from which a wstring must not be built.
        return text ? text : L"";
    }

    CloudStandin dev;
    ICCWClient* client = nullptr;
    const ICCWClientVtbl* c = nullptr;
};

TEST_F(CloudStandinTest, InitNeedsTheProviderAndAnswersReadyAgainLater) {
    EXPECT_FALSE(c->IsConnected(client));
    c->SetSecureDataProvider(client, nullptr);
    EXPECT_NE(c->Init(client, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                      &g_config),
              0);
    int first = Init();
    // Either answer will do, because the module stays loaded between tests and an earlier one may
    // have made it ready. Only the second call has a fixed answer.
    EXPECT_TRUE(first == TV_CCW_INIT_OK || first == TV_CCW_INIT_ALREADY);
    EXPECT_EQ(Init(), TV_CCW_INIT_ALREADY);
    EXPECT_EQ(dev.ConfigBlock(), &g_config);
    EXPECT_EQ(dev.Template(4), 1);
}

TEST_F(CloudStandinTest, ListsAndFetchesASeededSetUnderItsPin) {
    ASSERT_LE(Init(), TV_CCW_INIT_ALREADY);
    std::wstring id = SeedSignedInUserWithSet();
    EntityList* list = nullptr;
    ASSERT_TRUE(c->getCertificateListInfo(client, &list));
    ASSERT_EQ(list->vtbl->Count(list), 1);
    auto* info = reinterpret_cast<ICCWCertInfo*>(list->vtbl->At(list, 0));
    EXPECT_STREQ(info->vtbl->GetSubjectDN(info), L"cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR");
    EXPECT_EQ(std::wstring(info->vtbl->GetCertId(info)), id);
    EXPECT_STREQ(info->vtbl->GetPolicyOids(info), L"1.2.410.200004.5.2.1.2");
    EXPECT_STREQ(info->vtbl->GetLockFlag(info), L"N");
    std::wstring end = info->vtbl->GetValidityEnd(info);
    EXPECT_EQ(end.size(), 19u);
    // Checks the form and not the date, so a new certificate does not break the test: in
    // "2030-01-31 12:00:00", of 19 characters, positions 4 and 7 are hyphens and 13 is a colon.
    EXPECT_EQ(end.substr(4, 1) + end.substr(7, 1) + end.substr(13, 1), L"--:");
    // The entry and its strings belong to the list, so they may not be used after this; the end
    // date was copied above.
    c->ReleaseEntity(client, list);

    ICCWEntity* cert = CertEntity(id);
    EntityList* fetched = nullptr;
    ASSERT_TRUE(c->getCertificates(client, cert, Sealed(std::string(kPin)), &fetched));
    auto* set = reinterpret_cast<ICCWCertificate*>(fetched->vtbl->At(fetched, 0));
    // The getters fill this one struct and return a pointer to it, so each call overwrites the
    // result of the last.
    CloudBlob b{};
    EXPECT_EQ(Opened(*set->vtbl->GetKeyPassword(set, &b)), kPassword);
    std::vector<uint8_t> key = ReadFileBytes(Fixture("signPri.key"));
    EXPECT_EQ(Opened(*set->vtbl->GetSignKey(set, &b)), std::string(key.begin(), key.end()));
    set->vtbl->GetSignCert(set, &b);
    // Compared as it comes, without Opened: the certificate is public and handed out plain, while
    // the password and the private key come sealed.
    EXPECT_EQ(std::vector<uint8_t>(b.data, b.data + b.length), ReadFileBytes(Fixture("signCert.der")));
    EXPECT_EQ(set->vtbl->GetKmCert(set, &b)->length, 0u);
    c->ReleaseEntity(client, fetched);
    c->ReleaseEntity(client, cert);
}

TEST_F(CloudStandinTest, SecretsThatDidNotPassTheProviderAreRefused) {
    ASSERT_LE(Init(), TV_CCW_INIT_ALREADY);
    std::wstring id = SeedSignedInUserWithSet();
    ICCWEntity* cert = CertEntity(id);
    // The right PIN in clear, so only the missing seal can be the reason for the refusal.
    CloudBlob plain{reinterpret_cast<uint8_t*>(const_cast<char*>(kPin)), 6};
    EntityList* fetched = nullptr;
    EXPECT_FALSE(c->getCertificates(client, cert, &plain, &fetched));
    EXPECT_EQ(Code(), 20004);
    EXPECT_EQ(dev.Counter("SecretRefused"), 1);
    EXPECT_EQ(dev.GetCertFlag(id.c_str(), "wrongPins"), 0); // not counted as a wrong PIN
    c->ReleaseEntity(client, cert);
}

TEST_F(CloudStandinTest, WrongPinsCountLockAndUnlock) {
    ASSERT_LE(Init(), TV_CCW_INIT_ALREADY);
    std::wstring id = SeedSignedInUserWithSet();
    ICCWEntity* cert = CertEntity(id);
    EntityList* fetched = nullptr;
    for (int n = 1; n <= 4; ++n) {
        EXPECT_FALSE(c->getCertificates(client, cert, Sealed(std::string("000000")), &fetched));
        EXPECT_EQ(Code(), 20109);
        // The text carries the count and the limit, "1/5" to "4/5". The fifth wrong PIN gives no
        // "5/5" but the lock's own code, checked below.
        EXPECT_EQ(Text(), std::to_wstring(n) + L"/5");
    }
    EXPECT_FALSE(c->getCertificates(client, cert, Sealed(std::string("000000")), &fetched));
    EXPECT_EQ(Code(), 20012);
    // Locked: even the right PIN is refused, and the list shows the lock.
    EXPECT_FALSE(c->getCertificates(client, cert, Sealed(std::string(kPin)), &fetched));
    EXPECT_EQ(Code(), 20012);
    EntityList* list = nullptr;
    ASSERT_TRUE(c->getCertificateListInfo(client, &list));
    auto* info = reinterpret_cast<ICCWCertInfo*>(list->vtbl->At(list, 0));
    EXPECT_STREQ(info->vtbl->GetLockFlag(info), L"Y");
    c->ReleaseEntity(client, list);
    // The second-code form of the lock.
    dev.SetCertFlag(id.c_str(), "lockAsCode2", 1);
    EXPECT_FALSE(c->getCertificates(client, cert, Sealed(std::string(kPin)), &fetched));
    EXPECT_EQ(Code(), 0);
    EXPECT_EQ(c->GetErrorCode2(client, nullptr), 5180);

    // Lifts the lock, after which the right PIN works again and the count of wrong ones stands at
    // 0.
    ASSERT_TRUE(c->activeCertificate(client, id.c_str()));
    ASSERT_TRUE(c->getCertificates(client, cert, Sealed(std::string(kPin)), &fetched));
    c->ReleaseEntity(client, fetched);
    EXPECT_EQ(dev.GetCertFlag(id.c_str(), "wrongPins"), 0);
    c->ReleaseEntity(client, cert);
}

TEST_F(CloudStandinTest, ImportRefusesDuplicatesAndKeysThatDoNotOpen) {
    ASSERT_LE(Init(), TV_CCW_INIT_ALREADY);
    dev.SeedUser(kUser, L"홍길동", L"01099998888", L"19800101", 1);
    std::vector<uint8_t> certDer = ReadFileBytes(Fixture("signCert.der"));
    std::vector<uint8_t> key = ReadFileBytes(Fixture("signPri.key"));
    CloudBlob signCert{certDer.data(), static_cast<uint32_t>(certDer.size())};
    struct Case {
        const char* password;
        const char* pin;
        bool stored;
        int code;
    } cases[] = {
        {"wrong-password", kPin, false, 20005},
        {kPassword, "12345", false, 20005},
        {kPassword, kPin, true, 0},
        {kPassword, "246802", false, 20011},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.password + std::string(" ") + k.pin);
        EXPECT_EQ(static_cast<bool>(c->importCertificate(client, &signCert, Sealed(key), nullptr, nullptr,
                                                         Sealed(std::string(k.password)),
                                                         Sealed(std::string(k.pin)))),
                  k.stored);
        // The code is compared only after a refusal; a success is judged by the return value
        // alone.
        if (!k.stored) {
            EXPECT_EQ(Code(), k.code);
        }
    }
    std::vector<std::wstring> sets = dev.Sets(kUser);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(dev.CheckPin(sets[0].c_str(), kPin), 1);
    // The key is stored byte for byte as in its file, still under its own password.
    EXPECT_EQ(dev.Value(sets[0].c_str(), "signKey"), key);

    // A renewed certificate of the same subject replaces the stored set.
    std::vector<uint8_t> renewed = ReadFileBytes(Fixture("renewedCert.der"));
    CloudBlob renewedCert{renewed.data(), static_cast<uint32_t>(renewed.size())};
    ASSERT_TRUE(c->importCertificate(client, &renewedCert, Sealed(key), nullptr, nullptr,
                                     Sealed(std::string(kPassword)), Sealed(std::string("246802"))));
    std::vector<std::wstring> after = dev.Sets(kUser);
    ASSERT_EQ(after.size(), 1u);
    // The replacement gets a new id, so an id kept from before the renewal no longer names a
    // stored set.
    EXPECT_NE(after[0], sets[0]);
    EXPECT_EQ(dev.Value(after[0].c_str(), "signCert"), renewed);
    EXPECT_EQ(dev.CheckPin(after[0].c_str(), "246802"), 1);
}

TEST_F(CloudStandinTest, ExportWithASecondSecretReprotectsTheKey) {
    ASSERT_LE(Init(), TV_CCW_INIT_ALREADY);
    std::wstring id = SeedSignedInUserWithSet();
    ICCWEntity* cert = CertEntity(id);
    EntityList* out = nullptr;
    // The PIN opens the stored set, and the second secret becomes the password of the key that is
    // handed out.
    ASSERT_TRUE(c->exportCertificate(client, cert, Sealed(std::string(kPin)),
                                     Sealed(std::string("new-pass2@")), &out));
    auto* set = reinterpret_cast<ICCWCertificate*>(out->vtbl->At(out, 0));
    CloudBlob b{};
    EXPECT_EQ(Opened(*set->vtbl->GetKeyPassword(set, &b)), "new-pass2@");
    std::string key = Opened(*set->vtbl->GetSignKey(set, &b));
    std::vector<uint8_t> certDer(set->vtbl->GetSignCert(set, &b)->data, b.data + b.length);
    c->ReleaseEntity(client, out);
    c->ReleaseEntity(client, cert);
    // The handed-out key opens with the new password: another user can store it.
    dev.SeedUser(L"user-b", L"이몽룡", L"01077776666", L"19850505", 1);
    CloudBlob signCert{certDer.data(), static_cast<uint32_t>(certDer.size())};
    // Import refuses a key that its password does not open, so success here proves that the key
    // really was protected anew.
    EXPECT_TRUE(c->importCertificate(client, &signCert, Sealed(key), nullptr, nullptr,
                                     Sealed(std::string("new-pass2@")), Sealed(std::string(kPin))));
}

TEST_F(CloudStandinTest, ChangePinNeedsTheCurrentOne) {
    ASSERT_LE(Init(), TV_CCW_INIT_ALREADY);
    std::wstring id = SeedSignedInUserWithSet();
    ICCWEntity* cert = CertEntity(id);
    // The new PIN comes first and the current one second. Here the current one is wrong, which
    // gives the same code as a wrong PIN on a fetch.
    EXPECT_FALSE(c->ChangePin(client, Sealed(std::string("864200")), Sealed(std::string("111111")), cert));
    EXPECT_EQ(Code(), 20109);
    EXPECT_TRUE(c->ChangePin(client, Sealed(std::string("864200")), Sealed(std::string(kPin)), cert));
    EXPECT_EQ(dev.CheckPin(id.c_str(), "864200"), 1);
    c->ReleaseEntity(client, cert);
}

TEST_F(CloudStandinTest, SignInRunsTheRegisteredDialogsAndSwitchesMethod) {
    HMODULE library = LoadLibraryA("TarvoIF.dll");
    ASSERT_NE(library, nullptr);
    // Uses the library's own dialog templates, since the dialogs really run in this test.
    ASSERT_LE(Init(library), TV_CCW_INIT_ALREADY);
    g_dialogs.clear();
    g_moResult = 1; // the user switches from SMS to ARS
    EntityList* list = nullptr;
    // Nobody is signed in after the reset, so asking for the list is what starts the sign-in and
    // its dialogs.
    ASSERT_TRUE(c->getCertificateListInfo(client, &list)) << Code();
    EXPECT_EQ(list->vtbl->Count(list), 0);
    c->ReleaseEntity(client, list);
    EXPECT_EQ(g_dialogs, (std::vector<std::string>{"terms", "user", "sms", "ars"}));
    EXPECT_TRUE(c->IsConnected(client));
    wchar_t me[65] = {};
    ASSERT_TRUE(c->GetCurrentUserId(client, me, 65));
    EXPECT_EQ(dev.DeviceCount(me), 1); // auto-connect was asked for
    ICCWEntity* user = nullptr;
    c->CreateEntity(client, &user, TV_CCW_ENTITY_USER);
    ASSERT_TRUE(c->GetConnectedUser(client, user));
    EXPECT_STREQ(reinterpret_cast<ICCWUser*>(user)->vtbl->GetName(reinterpret_cast<ICCWUser*>(user)),
                 L"김하늘");
    c->ReleaseEntity(client, user);

    // A failed proof ends the sign-in with the client's own code.
    ASSERT_TRUE(c->Disconnect(client));
    const int failed[] = {TV_CCW_AUTH_PENDING, TV_CCW_AUTH_EXPIRED};
    // g_moResult is 0 again by now, so the SMS dialog polls, meets pending and then expired, and
    // ends with -1.
    dev.SetAuthScript(failed, 2);
    EXPECT_FALSE(c->getCertificateListInfo(client, &list));
    EXPECT_EQ(Code(), TV_CCW_SIGN_IN_ABORTED);
    EXPECT_FALSE(c->IsConnected(client));
}

TEST_F(CloudStandinTest, TheStoreOutlivesTheModule) {
    ASSERT_LE(Init(), TV_CCW_INIT_ALREADY);
    std::wstring id = SeedSignedInUserWithSet();
    ASSERT_TRUE(FreeLibrary(dev.module));
    // Makes sure the module is really gone. If another reference still held it, the second Load
    // would find the same copy in memory and prove nothing about the store.
    ASSERT_EQ(GetModuleHandleA(TV_CCW_MODULE_NAME), nullptr);
    // A fresh struct, because the pointers in dev, as well as client and c, point into the
    // unloaded module and must not be used again.
    CloudStandin again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(again.Sets(kUser), std::vector<std::wstring>{id});
    EXPECT_EQ(again.CheckPin(id.c_str(), kPin), 1);
    EXPECT_EQ(again.Value(id.c_str(), "password"),
              std::vector<uint8_t>(kPassword, kPassword + std::strlen(kPassword)));
    EXPECT_EQ(again.ConnectedUser(nullptr, 0), 1);
}

} // namespace
} // namespace tarvo::test
