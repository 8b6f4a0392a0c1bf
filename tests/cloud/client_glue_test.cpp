// The client glue linked in: the secure-data provider, the configuration
// block, readying the client (the stand-in behind the real boundary), code
// mapping, the wait box, and the moves of a set between a context and the
// store.
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cloud/client/cloud_client.h"
#include "cloud/client/cloud_config.h"
#include "cloud/dialogs/cloud_comment.h"
#include "foundation/error_report.h"
#include "tests/support/host_set.h"
#include "tests/support/config.h"
#include "foundation/settings.h"
#include "outside/TarvoCM.h"
#include "tests/standins/cloud_standin.h"
#include "tests/standins/core_fixture.h"

namespace tarvo::test {
namespace {

using namespace tarvo::cloud;

constexpr char kPassword[] = "cloud-pass1!";
constexpr char kPin[] = "135790";
constexpr wchar_t kUser[] = L"user-a";

// The name may include a subfolder, as the key-management files do with km in front.
std::string Fixture(const char* name) {
    return std::string(TARVO_FIXTURES) + "\\cloud\\" + name;
}

// The third text is a parameter because the configuration test refills and then empties that one.
// The second is always empty, to show how an empty text is stored.
CloudConfigTexts Texts(const char* third = "third") {
    return CloudConfigTexts{
        {"first", "", third, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        "customer-7",
        "twelve",
        "thirteen",
        "fourteen"};
}

// Each test starts with an empty store, counters at 0 and a new configuration. Setting the
// configuration drops the client, so a test that needs it calls MakeCloudClientReady first. The
// configuration block and the settings belong to the process, so a test that changes a setting
// must put it back.
class CloudGlueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dev.Load());
        dev.Reset();
        // The counters are cleared apart from the store, because tests compare some of them with
        // exact numbers.
        dev.ResetCounters();
        ASSERT_EQ(SetCloudConfig(Texts(), 0, 3000), 0);
    }
    void SeedUser() { dev.SeedUser(kUser, L"홍길동", L"01099998888", L"19800101", 1); }

    CloudStandin dev;
};

// ---- the secure-data provider ---------------------------------------------------

TEST_F(CloudGlueTest, ProtectedBlobsRoundTripUnderTheEntropyOnly) {
    ICCWSecureData* provider = GetSecureData();
    // Null in gives null out, for both directions.
    EXPECT_EQ(provider->vtbl->Protect(provider, nullptr), nullptr);
    EXPECT_EQ(provider->vtbl->Unprotect(provider, nullptr), nullptr);

    CloudBlob* sealed = ProtectSecret(kPin, 6);
    ASSERT_NE(sealed, nullptr);
    EXPECT_EQ(sealed->data[sealed->length], 0); // one zero byte after the data
    // The protected bytes must not contain the PIN in clear anywhere.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sealed->data), sealed->length).find(kPin),
              std::string::npos);
    CloudBlob* plain = UnprotectSecret(sealed);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain->data), plain->length), kPin);
    EXPECT_EQ(plain->data[plain->length], 0);
    // The call takes the address of the pointer, frees the blob and sets the pointer to null, so
    // the caller is left with no stale pointer.
    FreeSecureBlob(&plain);
    EXPECT_EQ(plain, nullptr);

    // A blob the platform protected without the entropy does not open, nor
    // does an unprotected one.
    DATA_BLOB in{6, reinterpret_cast<BYTE*>(const_cast<char*>(kPin))}, out{};
    ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    // This blob only borrows the platform's buffer. That is why LocalFree releases it below and
    // not FreeSecureBlob.
    CloudBlob foreign{out.pbData, out.cbData};
    EXPECT_EQ(UnprotectSecret(&foreign), nullptr);
    LocalFree(out.pbData);
    // The blob points at the constant itself, so nothing may free it.
    CloudBlob raw{reinterpret_cast<uint8_t*>(const_cast<char*>(kPin)), 6};
    EXPECT_EQ(UnprotectSecret(&raw), nullptr);
    FreeSecureBlob(&sealed);
}

// ---- configuration ----------------------------------------------------------------

TEST_F(CloudGlueTest, ConfigurationFillsTheBlockInPlace) {
    // The reference is taken once and read after each later call, which works because the block is
    // refilled in place and never replaced.
    const CloudConfigBlock& block = ConfigBlock();
    struct Case {
        uint32_t given, stored;
    } timeouts[] = {{0, 5000},      {999, 5000},    {1000, 1000},
                    {10000, 10000}, {10001, 10000}, {0xFFFFFFFF, 10000}};
    // A timeout below 1000 gives the default of 5000 and not the lower limit, while one above
    // 10000 is held at 10000. So 999 becomes 5000 and 10001 becomes 10000, with both limits
    // themselves accepted.
    for (const Case& c : timeouts) {
        ASSERT_EQ(SetCloudConfig(Texts(), 0, c.given), 0);
        EXPECT_EQ(block.timeoutMs, c.stored) << c.given;
    }
    EXPECT_EQ(block.option, 0u);
    EXPECT_EQ(block.configured, 1u);
    EXPECT_STREQ(block.customerId, L"customer-7");
    // The customer id is also available in its narrow form, beside the wide one in the block.
    EXPECT_STREQ(CustomerId(), "customer-7");
    EXPECT_STREQ(block.texts[0], L"first");
    EXPECT_EQ(block.texts[1], nullptr); // empty
    EXPECT_STREQ(block.text12, L"twelve");
    EXPECT_STREQ(block.text13, L"thirteen");
    EXPECT_STREQ(block.text14, L"fourteen");
    // The address is kept to tell a refilled buffer from a new one.
    wchar_t* third = block.texts[2];
    ASSERT_NE(third, nullptr);

    // A buffer is kept and refilled; an emptied text releases it.
    ASSERT_EQ(SetCloudConfig(Texts("3rd"), 7, 2000), 0);
    EXPECT_EQ(block.texts[2], third);
    EXPECT_STREQ(block.texts[2], L"3rd");
    EXPECT_EQ(block.option, 7u);
    ASSERT_EQ(SetCloudConfig(Texts(""), 0, 2000), 0);
    EXPECT_EQ(block.texts[2], nullptr);

    // Refused configurations change nothing.
    const std::string tooLong(128, 'x');
    const std::string longCustomer(64, 'c');
    // Five good configurations, each then spoiled in one place: no first text, an empty customer
    // id, no fourteenth text, an optional text of 128 characters and a customer id of 64.
    CloudConfigTexts refused[] = {Texts(), Texts(), Texts(), Texts(), Texts()};
    refused[0].texts[0] = nullptr;
    refused[1].customerId = "";
    refused[2].text14 = nullptr;
    refused[3].texts[5] = tooLong.c_str();
    refused[4].customerId = longCustomer.c_str();
    // Option 9 and timeout 9000 would both be valid on their own. If a refused call stored
    // anything before its last check, the values 0 and 2000 below would be gone.
    for (const CloudConfigTexts& t : refused) EXPECT_EQ(SetCloudConfig(t, 9, 9000), -1);
    EXPECT_EQ(block.option, 0u);
    EXPECT_EQ(block.timeoutMs, 2000u);
    EXPECT_STREQ(block.texts[0], L"first");
    // 127 characters fit, Korean included.
    std::string korean;
    // These 127 syllables are 254 bytes, so the limit of 127 applies to characters after the
    // change to wide text and not to bytes.
    for (int i = 0; i < 127; ++i) korean += "가";
    CloudConfigTexts fits = Texts();
    fits.texts[9] = korean.c_str();
    EXPECT_EQ(SetCloudConfig(fits, 0, 2000), 0);
    EXPECT_EQ(std::wcslen(block.texts[9]), 127u);
}

TEST_F(CloudGlueTest, EveryReconfigurationInitialisesTheClientAgainWithTheSameBlock) {
    ASSERT_EQ(MakeCloudClientReady(), 0);
    ASSERT_NE(Client(), nullptr);
    EXPECT_EQ(dev.ConfigBlock(), &ConfigBlock());
    EXPECT_EQ(dev.Template(0), 2307);
    EXPECT_EQ(dev.Template(1), 2309);
    EXPECT_EQ(dev.Template(2), 2441);
    EXPECT_EQ(dev.Template(3), 2416);
    EXPECT_EQ(dev.Template(4), 2308);
    const int inits = dev.Counter("Init");
    ASSERT_EQ(MakeCloudClientReady(), 0); // ready: only the owner window
    EXPECT_EQ(dev.Counter("Init"), inits);
    // The count is 1 after two calls: the first initialises the client, and only the second, which
    // finds it ready, passes the owner window on its own.
    EXPECT_EQ(dev.Counter("SetOwnerWindow"), 1);

    ASSERT_EQ(SetCloudConfig(Texts(), 0, 3000), 0);
    // A new configuration drops the client at once, but the next initialisation waits until the
    // client is wanted.
    EXPECT_EQ(Client(), nullptr);
    // The code 20500 counts as success, so the caller gets 0 here as well.
    ASSERT_EQ(MakeCloudClientReady(), 0); // the stand-in answers 20500 now
    EXPECT_EQ(dev.Counter("Init"), inits + 1);
    EXPECT_EQ(dev.ConfigBlock(), &ConfigBlock());
    // The secure-data provider is handed over again with each initialisation, so two of them make
    // two.
    EXPECT_EQ(dev.Counter("SetSecureDataProvider"), 2);

    // A refused initialisation is reported and leaves no client.
    ASSERT_EQ(SetCloudConfig(Texts(), 0, 3000), 0);
    dev.FailNext("Init", 20999, 0, L"", 1);
    // The code is cleared first, so that 20999 below must come from this call.
    LastErrorCode = 0;
    EXPECT_EQ(MakeCloudClientReady(), 20999);
    EXPECT_EQ(LastErrorCode, 20999);
    EXPECT_EQ(Client(), nullptr);
    // The planned failure covers one call. The next attempt starts over and succeeds, so a failed
    // initialisation leaves nothing behind that blocks a later one.
    EXPECT_EQ(MakeCloudClientReady(), 0);
}

TEST_F(CloudGlueTest, ClientCodesMapToTheLibrarys) {
    struct Case {
        int client, library;
    } cases[] = {{5400, 20013}, {5210, 20704},  {20700, 2501}, {20701, 2501},
                 {20702, 2501}, {20703, 20703}, {0, 30002},    {20011, 20011}};
    // Three client codes, 20700 to 20702, become the one code 2501, while 20703 and 20011 pass
    // unchanged. A client that gives no code, which is 0, becomes 30002, so a failure is never
    // reported as the 0 of success.
    for (const Case& c : cases) EXPECT_EQ(MapCloudError(c.client), c.library) << c.client;

    ASSERT_EQ(MakeCloudClientReady(), 0);
    ICCWClient* client = Client();
    // The second code answers when the first is 0.
    dev.FailNext("getCertificateListInfo", 0, 5180, L"", 1);
    EntityList* list = nullptr;
    EXPECT_FALSE(client->vtbl->getCertificateListInfo(client, &list));
    EXPECT_EQ(ClientErrorCode(), 5180);
    // With both codes set the first one wins. ClientErrorCode gives it as the client reported it:
    // 5400 stays 5400 here, and only MapCloudError turns it into 20013.
    dev.FailNext("getCertificateListInfo", 5400, 5180, L"", 1);
    EXPECT_FALSE(client->vtbl->getCertificateListInfo(client, &list));
    EXPECT_EQ(ClientErrorCode(), 5400);
}

// ---- the wait box -------------------------------------------------------------------

void SetStatusBar(DWORD on) {
    SetConfigDword("STATUS_BAR_ON", on);
}

// The setting is read when the box is to be shown. Showing twice keeps the same window, and hiding
// destroys it.
TEST_F(CloudGlueTest, TheWaitBoxIsOneWindowAndTheSettingSuppressesIt) {
    SetStatusBar(1);
    ShowCloudStatus(nullptr, true);
    HWND box = CloudStatusWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowVisible(box));
    char text[64] = {};
    GetDlgItemTextA(box, kDelayText, text, sizeof(text));
    EXPECT_STREQ(text, "진행중입니다....");
    ShowCloudStatus(nullptr, true);
    EXPECT_EQ(CloudStatusWindow(), box);
    ShowCloudStatus(nullptr, false);
    EXPECT_EQ(CloudStatusWindow(), nullptr);
    // The old handle must be dead, which shows that the window was destroyed and not only hidden.
    EXPECT_FALSE(IsWindow(box));
    ShowCloudStatus(nullptr, false); // hiding with none up does nothing

    SetStatusBar(0);
    ShowCloudStatus(nullptr, true);
    EXPECT_EQ(CloudStatusWindow(), nullptr);
    // The setting goes back to 1 so that it does not suppress the box in a test that runs later.
    SetStatusBar(1);
}

// ---- moves between a context and the store ----------------------------------------------

CertBlob MallocBlob(const std::vector<uint8_t>& bytes) {
    // The buffers come from malloc because their ownership passes to the code under test, or stays
    // here to be released with free. The extra byte keeps the request above zero for empty input
    // and is not counted in the length.
    CertBlob blob{static_cast<uint32_t>(bytes.size()), static_cast<uint8_t*>(std::malloc(bytes.size() + 1))};
    std::memcpy(blob.data, bytes.data(), bytes.size());
    return blob;
}

TEST_F(CloudGlueTest, AFetchedSetFillsTheContextOrNothing) {
    const std::vector<uint8_t> cert = ReadFileBytes(Fixture("signCert.der"));
    const std::vector<uint8_t> key = ReadFileBytes(Fixture("signPri.key"));
    ASSERT_FALSE(cert.empty());
    auto context = NewHostSet();
    // The context starts all zero, so a length of 0 after the refused call shows that nothing was
    // written.
    std::memset(context.get(), 0, sizeof(*context));

    // Too long for the context: refused whole, the buffers stay the caller's.
    CertBlob password = MallocBlob(std::vector<uint8_t>(kPassword, kPassword + std::strlen(kPassword)));
    CertBlob signCert = MallocBlob(cert);
    CertBlob longKey = MallocBlob(std::vector<uint8_t>(2049, 0x30));
    // An empty blob says that the set has no key-management pair. The key set kind checked below
    // stays 0 because of it.
    CertBlob none{};
    // The password and the certificate are good, and only the key of 2049 bytes is too long. The
    // call must check all parts before it takes any, since both good blobs are used again in the
    // next call.
    EXPECT_EQ(SetContextFromCloudCert(context.get(), &password, &signCert, &longKey, &none, &none), -1);
    EXPECT_EQ(LastErrorCode, kErrCloudKeyDecrypt);
    EXPECT_NE(longKey.data, nullptr);
    EXPECT_EQ(context->sign.certificateLength, 0u);
    // After a refusal the caller still owns the buffers, so the long key is released here.
    std::free(longKey.data);

    CertBlob signKey = MallocBlob(key);
    ASSERT_EQ(SetContextFromCloudCert(context.get(), &password, &signCert, &signKey, &none, &none), 0);
    // On success the call takes over the buffers and sets the pointers to null, so the caller must
    // not free them.
    EXPECT_EQ(password.data, nullptr);
    EXPECT_EQ(signCert.data, nullptr);
    EXPECT_EQ(signKey.data, nullptr);
    EXPECT_STREQ(reinterpret_cast<char*>(context->sign.password.bytes), kPassword);
    EXPECT_EQ(std::vector<uint8_t>(context->sign.certificate,
                                   context->sign.certificate + context->sign.certificateLength),
              cert);
    EXPECT_EQ(std::vector<uint8_t>(context->sign.privateKey,
                                   context->sign.privateKey + context->sign.privateKeyLength),
              key);
    EXPECT_EQ(context->sign.medium, TV_MEDIUM_CLOUD);
    // The caller passes no hash and no subject. Both are read out of the certificate.
    EXPECT_EQ(context->sign.sha256Signed, 1);
    EXPECT_STREQ(context->sign.subjectDn, "cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR");
    // The operation text and the location both repeat the subject name.
    EXPECT_STREQ(context->sign.operationText, context->sign.subjectDn);
    EXPECT_STREQ(context->sign.location, context->sign.subjectDn);
    EXPECT_EQ(context->keySetKind, 0u);

    auto copy = NewHostSet();
    std::memset(copy.get(), 0, sizeof(*copy));
    // The copy leaves out everything that belongs to the use of a set, such as the password and
    // the medium. A caller that needs those must copy them itself.
    CopyCertAndKeys(copy.get(), context.get());
    EXPECT_EQ(copy->sign.certificateLength, cert.size());
    EXPECT_EQ(copy->sign.privateKeyLength, key.size());
    EXPECT_EQ(copy->sign.password.bytes[0], 0); // only certificates and keys move
    EXPECT_EQ(copy->sign.medium, 0);
}

// With password encryption on, the context must not hold the key password as plain text, yet it
// must be possible to get it back.
TEST_F(CloudGlueTest, InPasswordEncryptionModeTheKeyPasswordIsStoredEncryptedWithTheKmPair) {
    const std::vector<uint8_t> cert = ReadFileBytes(Fixture("signCert.der"));
    const std::vector<uint8_t> kmCert = ReadFileBytes(Fixture("km\\kmCert.der"));
    ASSERT_FALSE(kmCert.empty());
    auto context = NewHostSet();
    std::memset(context.get(), 0, sizeof(*context));
    CertBlob password = MallocBlob(std::vector<uint8_t>(kPassword, kPassword + std::strlen(kPassword)));
    CertBlob signCert = MallocBlob(cert);
    CertBlob signKey = MallocBlob(ReadFileBytes(Fixture("signPri.key")));
    CertBlob km = MallocBlob(kmCert);
    CertBlob kmKey = MallocBlob(ReadFileBytes(Fixture("km\\kmPri.key")));
    // The setting belongs to the process. It is on for this one call and off again before the
    // first assertion, because a failed ASSERT leaves the test at once and would leave the setting
    // on for the tests after it.
    Settings.passwordEncryption = 1;
    const int result = SetContextFromCloudCert(context.get(), &password, &signCert, &signKey, &km, &kmKey);
    Settings.passwordEncryption = 0;
    ASSERT_EQ(result, 0);
    // In this mode the first byte of the password field tells which of two encrypted forms
    // follows, and either one is accepted here.
    const uint8_t form = context->sign.password.bytes[0];
    EXPECT_TRUE(form == TV_PASSWORD_ENC16 || form == TV_PASSWORD_ENC32) << int(form);
    char text[64] = {};
    // Decrypting needs only the password field itself, and the text that comes back must be the
    // one that was put in.
    ASSERT_EQ(cert_GetDecryptedPassword(&context->sign.password, text, sizeof(text)), 0);
    EXPECT_STREQ(text, kPassword);
    // The key set kind changes from 0 to the value for both pairs once the key-management
    // certificate and key are given.
    EXPECT_EQ(context->keySetKind, static_cast<uint32_t>(TV_KEYSET_BOTH));
    EXPECT_EQ(context->km.certificateLength, kmCert.size());
    // The key-management buffers are taken over in the same way as the signing ones.
    EXPECT_EQ(km.data, nullptr);
    EXPECT_EQ(kmKey.data, nullptr);
}

// An entry of the list with the texts a test gives.
struct FakeInfo {
    // The table pointer must stay the first member. The code under test treats this struct as an
    // ICCWCertInfo and finds the table at its start.
    const ICCWCertInfoVtbl* vtbl;
    std::wstring subject, issuer, end;
};
// Each use makes one function with the calling convention of the table, which turns the given
// object back into a FakeInfo. The text returned belongs to that object and is valid only while it
// lives and is unchanged.
#define FAKE_TEXT(Name, expr)                                                                                \
    const wchar_t* __thiscall Name(ICCWCertInfo* self) {                                                     \
        auto* f = reinterpret_cast<FakeInfo*>(self);                                                         \
        return expr;                                                                                         \
    }
FAKE_TEXT(FakeSubject, f->subject.c_str())
FAKE_TEXT(FakeIssuer, f->issuer.c_str())
FAKE_TEXT(FakeEnd, f->end.c_str())
FAKE_TEXT(FakeNone, (static_cast<void>(f), L""))
#undef FAKE_TEXT
TvCcwBool __thiscall FakeNo(ICCWCertInfo*) {
    return 0;
}
// The entries are matched by position, so their order must follow the table's declaration. The
// first two are null and a call through them would crash, so this object serves only code that
// reads the texts and the two yes-or-no answers.
const ICCWCertInfoVtbl kFakeVtbl = {nullptr,   nullptr,   &FakeSubject, &FakeIssuer, &FakeNone, &FakeEnd,
                                    &FakeNone, &FakeNone, &FakeNone,    &FakeNo,     &FakeNo};

TEST_F(CloudGlueTest, IdentityTextsAreCutOnCharacterBoundaries) {
    std::wstring longName;
    for (int i = 0; i < 200; ++i) longName += L"가"; // 400 bytes in CP949
    // The holder comes from cn in the subject and the organisation from o in the issuer. The
    // second row has o only in its subject, so its organisation is empty. The date is the first
    // ten characters of the end time, and a shorter one such as 2031 stays whole. The 254 question
    // marks in the last row are no expected text: their length only selects the check for long
    // names.
    struct Case {
        std::wstring subject, issuer, end;
        std::string holder, organisation, date;
    } cases[] = {
        {L"cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR", L"cn=CA1,ou=AccreditedCA,o=Kestrelia,c=KR",
         L"2031-05-06 23:59:59", "홍길동()0001", "Kestrelia", "2031-05-06"},
        {L"ou=personal,o=Kestrelia,c=KR", L"cn=CA1,c=KR", L"2031", "", "", "2031"},
        {L"cn=" + longName + L",ou=x", L"o=" + longName + L",c=KR", L"", std::string(254, '?'), "", ""},
    };
    for (const Case& c : cases) {
        FakeInfo info{&kFakeVtbl, c.subject, c.issuer, c.end};
        // A 256-byte buffer leaves 255 bytes for text. That is 127 two-byte characters and one
        // byte over, and the odd byte stays unused.
        char holder[256] = {}, date[40] = {}, organisation[256] = {};
        GetCloudCertIdentity(reinterpret_cast<ICCWCertInfo*>(&info), holder, date, organisation);
        if (c.holder.size() == 254) {
            // 127 whole characters: 254 bytes, never half of one.
            EXPECT_EQ(std::strlen(holder), 254u);
            EXPECT_EQ(std::strlen(organisation), 254u);
            EXPECT_EQ(std::string(holder, 2), "가");
        } else {
            EXPECT_EQ(holder, c.holder);
            EXPECT_EQ(organisation, c.organisation);
        }
        EXPECT_EQ(date, c.date);
    }
}

// The context carries the secrets as plain text, and they must be protected on the way to the
// client. A user has to be signed in first, because the set is stored under that user.
TEST_F(CloudGlueTest, StoringASetHandsOnlyProtectedSecretsToTheClient) {
    SeedUser();
    ASSERT_EQ(MakeCloudClientReady(), 0);
    const std::vector<uint8_t> cert = ReadFileBytes(Fixture("signCert.der"));
    const std::vector<uint8_t> key = ReadFileBytes(Fixture("signPri.key"));
    auto context = NewHostSet();
    std::memset(context.get(), 0, sizeof(*context));
    std::memcpy(context->sign.certificate, cert.data(), cert.size());
    context->sign.certificateLength = static_cast<uint32_t>(cert.size());
    std::memcpy(context->sign.privateKey, key.data(), key.size());
    context->sign.privateKeyLength = static_cast<uint32_t>(key.size());
    // The two secrets have different places: password holds the password of the key, and
    // newPassword holds the PIN under which the set is stored.
    std::strcpy(reinterpret_cast<char*>(context->sign.password.bytes), kPassword);
    std::strcpy(reinterpret_cast<char*>(context->sign.newPassword.bytes), kPin);

    ASSERT_EQ(StoreCertToCloud(context.get()), 0) << ClientErrorCode();
    // No secret was refused, and the values read back below equal the originals, so the client
    // could open what it was given.
    EXPECT_EQ(dev.Counter("SecretRefused"), 0);
    std::vector<std::wstring> sets = dev.Sets(kUser);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(dev.CheckPin(sets[0].c_str(), kPin), 1);
    EXPECT_EQ(dev.Value(sets[0].c_str(), "password"),
              std::vector<uint8_t>(kPassword, kPassword + std::strlen(kPassword)));
    EXPECT_EQ(dev.Value(sets[0].c_str(), "signKey"), key);
    // The context has no key-management pair yet, so nothing may be stored for it.
    EXPECT_TRUE(dev.Value(sets[0].c_str(), "kmKey").empty());

    // The same set for the same user is refused the second time. The return value is only -1, and
    // the reason has to be asked from ClientErrorCode.
    EXPECT_EQ(StoreCertToCloud(context.get()), -1);
    EXPECT_EQ(ClientErrorCode(), TV_CCW_ALREADY_STORED);

    // With its key-management pair, for another user.
    dev.SeedUser(L"user-b", L"이몽룡", L"01077776666", L"19850505", 1);
    const std::vector<uint8_t> kmCert = ReadFileBytes(Fixture("km\\kmCert.der"));
    const std::vector<uint8_t> kmKey = ReadFileBytes(Fixture("km\\kmPri.key"));
    std::memcpy(context->km.certificate, kmCert.data(), kmCert.size());
    context->km.certificateLength = static_cast<uint32_t>(kmCert.size());
    std::memcpy(context->km.privateKey, kmKey.data(), kmKey.size());
    context->km.privateKeyLength = static_cast<uint32_t>(kmKey.size());
    ASSERT_EQ(StoreCertToCloud(context.get()), 0) << ClientErrorCode();
    sets = dev.Sets(L"user-b");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(dev.Value(sets[0].c_str(), "kmKey"), kmKey);
    EXPECT_EQ(dev.Value(sets[0].c_str(), "kmCert"), kmCert);
    EXPECT_EQ(CloudStatusWindow(), nullptr); // the wait box is gone on every way out
}

} // namespace
} // namespace tarvo::test

namespace tarvo::test {
namespace {

// The keypad switch goes on only for a positive number, while the next three go on for any number
// but 0. So -1 gives 0 for the keypad and 1 for the others, and 2 gives 1 for all four.
TEST(CloudSwitches, TheExportsSetTheProcessWideSwitches) {
    using tarvo::cloud::Switches;
    struct Case {
        int given;
        uint32_t keypad, other;
    } cases[] = {{-1, 0, 1}, {0, 0, 0}, {2, 1, 1}, {1, 1, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(tv_if_Cloud_KeyPadUse(c.given), 0);
        ASSERT_EQ(tv_if_Set_Show_OnlyValidateCloudCert_flag(c.given), 0);
        ASSERT_EQ(tv_if_NotCloudConnect_PinCheckPossibleOnOff(c.given), 0);
        ASSERT_EQ(tv_if_Cloud_AutoConnectCheckBoxHide(c.given), 0);
        ASSERT_EQ(tv_if_Cloud_AbroadPhoneAuthenticationOnOff(static_cast<uint32_t>(c.given)), 0);
        EXPECT_EQ(Switches().keypad, c.keypad) << c.given;
        EXPECT_EQ(Switches().showOnlyValid, c.other) << c.given;
        EXPECT_EQ(Switches().offlineCheck, c.other) << c.given;
        EXPECT_EQ(Switches().hideAutoConnect, c.other) << c.given;
        // The switch for phones abroad keeps the number as given: 2 stays 2 and is not reduced to
        // 1, and -1 becomes the largest 32-bit value. Code that reads it should test for 0 and not
        // compare with 1.
        EXPECT_EQ(Switches().abroad, static_cast<uint32_t>(c.given));
    }
}

} // namespace
} // namespace tarvo::test
