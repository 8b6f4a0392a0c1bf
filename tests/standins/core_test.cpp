// The crypto core stand-in through its own interface: real keys, signatures,
// envelopes, PKCS#12, identity values, validation with revocation, the soft
// token, and codes in the Error Report key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "outside/TarvoEM.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/host.h"

namespace tarvo::test {
namespace {

std::string Fixture(const char* name) {
    return std::string(TARVO_FIXTURES) + "\\" + name;
}

// Borrows the vector's storage without a copy. The cast drops const only to fit CertBlob, so use
// this for blobs the core reads, never for one it fills or frees.
CertBlob Blob(const std::vector<uint8_t>& v) {
    return CertBlob{static_cast<uint32_t>(v.size()), const_cast<uint8_t*>(v.data())};
}

// The length comes from strlen, so the terminator is left out: "abc" gives 3 bytes.
CertBlob Blob(const char* text) {
    return CertBlob{static_cast<uint32_t>(std::strlen(text)),
                    reinterpret_cast<uint8_t*>(const_cast<char*>(text))};
}

// Moves a result the core allocated into a vector. The core's buffer is freed and the blob
// cleared, so the same variable can receive the next result and cannot be freed twice by accident.
std::vector<uint8_t> Take(CertBlob& b) {
    std::vector<uint8_t> v(b.data, b.data + b.length);
    cert_MemFree(b.data);
    b = CertBlob{};
    return v;
}

// Returns the DER bytes of a PEM fixture, or an empty vector when the conversion fails, which the
// caller must check.
std::vector<uint8_t> PemFixture(const char* name) {
    std::vector<uint8_t> pem = ReadFileBytes(Fixture(name));
    // cert_Pem2Bin takes a C string without a length, and file bytes carry no terminator of their
    // own.
    pem.push_back(0);
    CertBlob der{};
    if (cert_Pem2Bin(reinterpret_cast<const char*>(pem.data()), &der) != 0) return {};
    return Take(der);
}

// Expected values for one root. validToDate holds the date alone, because the test compares just
// the first ten characters of the field.
struct RootCase {
    const char* file;
    const char* fingerprint;
    const char* serial;
    const char* algorithm;
    const char* validToDate;
};

TEST(CoreCertificateInfo, PublicRootsParseIntoTheirFields) {
    const RootCase cases[] = {
        {"national-root-1.pem", "bfb627d8035a76654c6101415631e58b7b3ad9cc", "4", "sha1WithRSAEncryption",
         "2025-08-24"},
        {"national-root-4.pem", "c8d08ec749ae1f2042b24b7f13c977580ca1cdc1", "1", "sha256WithRSAEncryption",
         "2030-07-12"},
    };
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<uint8_t> der = PemFixture(c.file);
        ASSERT_FALSE(der.empty());
        CertificateInfo info;
        // The filler is not zero, so a text the core leaves unwritten or unterminated shows up in
        // the checks below instead of passing as an empty string.
        std::memset(&info, 0x5A, sizeof(info));
        // The two extraction calls report success as 1, unlike cert_Pem2Bin and most calls in
        // these tests, where 0 is success.
        ASSERT_EQ(cert_ExtractSignCertificateInfo_Option(der.data(), static_cast<uint32_t>(der.size()), &info,
                                                         TV_CERTINFO_WITH_KEY),
                  1);
        // Works on the same info as the call before. The fields are checked after both calls, so
        // this one must add its extensions without spoiling what the first filled in.
        ASSERT_EQ(
            cert_ExtractSignCertificateInfoExtensionFlag(der.data(), static_cast<uint32_t>(der.size()), &info,
                                                         1, TV_CERTEXT_FINGERPRINT | TV_CERTEXT_CONSTRAINTS),
            1);
        EXPECT_STREQ(info.fingerprint, c.fingerprint);
        EXPECT_STREQ(info.serial, c.serial);
        EXPECT_STREQ(info.signatureAlgorithm, c.algorithm);
        EXPECT_EQ(std::string(info.validTo, 10), c.validToDate);
        EXPECT_STREQ(info.version, "V3");
        EXPECT_STREQ(info.publicKeyAlgorithm, "rsaEncryption");
        EXPECT_STREQ(info.basicConstraints, "CA=TRUE");
        // A self-signed root: most specific part first, lower-case keys.
        std::string subject = info.subjectDn;
        EXPECT_EQ(subject, info.issuerDn);
        // rfind with position 0 asks whether the text begins with "cn=", not whether it occurs
        // somewhere.
        EXPECT_EQ(subject.rfind("cn=", 0), 0u);
        EXPECT_NE(subject.find(",ou="), std::string::npos);
        EXPECT_EQ(subject.substr(subject.size() - 5), ",c=KR");
        // A 2,048-bit key: some 270 bytes of key bits as hexadecimal.
        EXPECT_GT(std::strlen(info.publicKey), 520u);
        // Every text is terminated inside its field.
        EXPECT_LT(strnlen(info.longSerial, sizeof(info.longSerial)), sizeof(info.longSerial));
        // strnlen returns the field's full size when it finds no zero byte, so a strictly smaller
        // result proves the terminator lies inside.
        EXPECT_LT(strnlen(info.ocsp, sizeof(info.ocsp)), sizeof(info.ocsp));
    }
    uint8_t junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
    CertificateInfo info{};
    // Failure is 0 here and carries no reason. The reason has to be read from the Error Report
    // key, as the next check does.
    EXPECT_EQ(cert_ExtractSignCertificateInfo_Option(junk, sizeof(junk), &info, TV_CERTINFO_TEXTS), 0);
    EXPECT_EQ(CoreErrorCode(), TV_CORE_ERR_BAD_DATA);
}

// Follows one key through its life: generated without R, encrypted again with R under a second
// password, then tried with wrong passwords until the limit closes it. Each stage uses the output
// of the one before.
TEST(CoreKeys, EncryptedKeyKeepsRAndCountsWrongPasswords) {
    uint8_t pub[1100];
    // The length arguments work both ways: the buffer's capacity on entry, the bytes written on
    // return. A variable used again must therefore be set back to the capacity first.
    uint32_t pubLength = sizeof(pub);
    uint8_t key[2048];
    uint32_t keyLength = sizeof(key);
    PasswordValue password{};
    std::strcpy(reinterpret_cast<char*>(password.bytes), "first-pass-1");
    ASSERT_EQ(cert_GenKeyPair(0, &password, key, &keyLength, pub, &pubLength), 0);

    uint8_t plain[1536];
    uint32_t plainLength = sizeof(plain);
    KeyRandomInfo r{};
    ASSERT_EQ(cert_DecryptPriKey(key, keyLength, "first-pass-1", plain, &plainLength, &r), 0);
    // A freshly generated key carries no R, so a value found later can only come from the
    // encryption below.
    EXPECT_EQ(r.kind, uint32_t{TV_R_NONE});

    // Re-encrypted with R under an encrypted password value.
    KeyRandomInfo withR{TV_R_PRESENT, 20, {}};
    // Gives 0, 7, 14 and so on up to 126 at index 18. With index 19 then cleared, R both starts
    // and ends with a zero byte, so code that treated it as a string or trimmed it would lose part
    // of it.
    for (uint8_t i = 0; i < 20; ++i) withR.r[i] = static_cast<uint8_t>(i * 7);
    withR.r[19] = 0; // trailing zero bytes are part of R
    PasswordValue encrypted{};
    // Turns the clear password into the core's encrypted form. The key is then encrypted with that
    // form and opened with the clear text, which shows that both stand for the same password.
    ASSERT_EQ(cert_GetEncryptedPassword("second-pass-2", &encrypted), 0);
    EXPECT_EQ(encrypted.bytes[0], TV_PASSWORD_ENC16);
    uint8_t rekeyed[2048];
    uint32_t rekeyedLength = sizeof(rekeyed);
    ASSERT_EQ(cert_EncryptPriKey(plain, plainLength, &withR, reinterpret_cast<const char*>(encrypted.bytes),
                                 rekeyed, &rekeyedLength),
              0);
    KeyRandomInfo back{};
    // plain is reused, so the capacity is given afresh. plainLength now holds the length of the
    // key rather than the size of the buffer.
    uint32_t backLength = sizeof(plain);
    ASSERT_EQ(cert_DecryptPriKey(rekeyed, rekeyedLength, "second-pass-2", plain, &backLength, &back), 0);
    EXPECT_EQ(back.kind, uint32_t{TV_R_PRESENT});
    // If trailing zero bytes were dropped, the length would come back as 19. It is an ASSERT
    // because the comparison below reads 20 bytes.
    ASSERT_EQ(back.length, 20u);
    EXPECT_EQ(std::memcmp(back.r, withR.r, 20), 0);

    // A buffer that is too small is refused, not overrun.
    uint32_t tiny = 16;
    // The password is right here, so the refusal comes from the 16-byte capacity alone.
    EXPECT_EQ(cert_DecryptPriKey(rekeyed, rekeyedLength, "second-pass-2", plain, &tiny, nullptr),
              TV_CORE_ERR_TOO_LONG);

    ASSERT_EQ(cert_SetPasswdCheckCount(3), 0);
    // -1 reads the limit without changing it: the third wrong try below still runs into it.
    EXPECT_EQ(cert_SetPasswdCheckCount(-1), 3);
    // With a limit of 3, the first two wrong tries report a wrong password. The third already
    // reports the limit, not one more wrong password.
    EXPECT_EQ(cert_DecryptPriKey(rekeyed, rekeyedLength, "wrong", plain, &backLength, nullptr),
              TV_CORE_ERR_WRONG_PASSWORD);
    EXPECT_EQ(CoreErrorCode(), TV_CORE_ERR_WRONG_PASSWORD);
    EXPECT_EQ(cert_DecryptPriKey(rekeyed, rekeyedLength, "wrong", plain, &backLength, nullptr),
              TV_CORE_ERR_WRONG_PASSWORD);
    EXPECT_EQ(cert_DecryptPriKey(rekeyed, rekeyedLength, "wrong", plain, &backLength, nullptr),
              TV_CORE_ERR_PASSWORD_LIMIT);
    // Once the limit is reached even the right password is refused.
    EXPECT_EQ(cert_DecryptPriKey(rekeyed, rekeyedLength, "second-pass-2", plain, &backLength, nullptr),
              TV_CORE_ERR_PASSWORD_LIMIT);
    EXPECT_EQ(CoreErrorCode(), TV_CORE_ERR_PASSWORD_LIMIT);
    // The limit belongs to the core, not to this key or test, and later tests try wrong passwords
    // too. The checks since it was set are EXPECTs, so a failure among them does not skip this
    // line.
    cert_SetPasswdCheckCount(0);

    char text[64];
    ASSERT_EQ(cert_GetDecryptedPassword(&encrypted, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "second-pass-2");
}

// Shares one issued set between its tests, because issuing goes through the whole exchange with
// the CA. The core context is a member and so is new for each test. Since set_ is shared, a test
// that needs a changed block must work on a copy.
class CoreWithSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The subject name also names the folder on disk, so every set issued in these tests has a
        // reference and a name of its own. Reusing one would let two tests meet in the same
        // folder.
        ASSERT_EQ(IssueSet(set_, "REF-0001", "cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR"), 1);
    }
    void SetUp() override {
        // core_ keeps a pointer to set_.sign, not a copy of it, so a change to the block would be
        // seen by the core at once.
        PointAt(core_, set_.sign);
        // This switch takes no context, so it is set before each test instead of relying on what
        // an earlier one left behind.
        cert_PathValidationOnOff(1);
    }
    std::vector<uint8_t> Certificate() const {
        return std::vector<uint8_t>(set_.sign.certificate,
                                    set_.sign.certificate + set_.sign.certificateLength);
    }

    static inline SD_API_CONTEXT_NEW set_;
    CryptoCoreContext core_;
};

// Compares four views of the same set: the block in memory, the files in the user's folder, the
// parsed fields and the entry in the directory.
TEST_F(CoreWithSet, IssuedSetIsOnDiskAndValid) {
    EXPECT_EQ(set_.sign.medium, TV_MEDIUM_HARDDISK);
    EXPECT_STREQ(set_.sign.subjectDn, "cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR");
    char* home = cert_CaHomeDirectory(TV_CA_OWN, TV_MEDIUM_HARDDISK, 0);
    ASSERT_NE(home, nullptr);
    std::string folder = std::string(home) + "\\User\\" + set_.sign.subjectDn;
    EXPECT_NE(std::string(home).find("\\AppData\\LocalLow\\NPKI\\Kestrelia"), std::string::npos);
    // The path was allocated by the core. It is freed only now, after its last use, and folder
    // holds a copy of its own.
    cert_MemFree(home);
    EXPECT_EQ(ReadFileBytes(folder + "\\signCert.der"), Certificate());
    // Only the key file's size is compared, while the certificate above is compared byte for byte.
    EXPECT_EQ(ReadFileBytes(folder + "\\signPri.key").size(), set_.sign.privateKeyLength);

    std::vector<uint8_t> cert = Certificate();
    CertBlob blob = Blob(cert);
    EXPECT_EQ(cert_CheckCertificateValidation(&blob, TV_VALIDATE_REVOCATION), 0);
    CertificateInfo info{};
    ASSERT_EQ(
        cert_ExtractSignCertificateInfo_Option(cert.data(), static_cast<uint32_t>(cert.size()), &info, 13),
        1);
    EXPECT_NE(std::string(info.keyUsage).find("Signature"), std::string::npos);
    EXPECT_EQ(cert_GetCaNameFromDn(info.issuerDn, nullptr), TV_CA_OWN);
    CertBlob fetched{};
    // The lookup goes by subject name and must return exactly the certificate that was issued, not
    // merely one with the same name.
    ASSERT_EQ(cert_GetCertificateFromDS(set_.sign.subjectDn, 0, &fetched), 0);
    EXPECT_EQ(Take(fetched), cert);
}

TEST_F(CoreWithSet, SignatureVerifiesAndATamperedOneFails) {
    CertBlob data = Blob("이 문서에 서명합니다");
    CertBlob signature{};
    // No key or password is passed. The core takes both from the block PointAt gave it, which is
    // why the wrong password further down is set in a block.
    ASSERT_EQ(cert_SignData(&core_, &data, &signature, 0), 0);
    std::vector<uint8_t> der = Take(signature);
    // Leaves the signed message in the run folder. The result is ignored, as nothing later in this
    // test reads the file.
    WriteFileBytes(RunFolder() + "\\signed.der", der.data(), der.size());

    CertBlob in = Blob(der);
    CertBlob content{};
    SignerVerifyRecord record{};
    ASSERT_EQ(cert_VerifySignedData_Ext(&core_, &in, &content, &record), 0);
    // The content is a counted blob, so the comparison uses its length and does not count on a
    // terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(content.data), content.length), "이 문서에 서명합니다");
    cert_MemFree(content.data);
    EXPECT_STREQ(reinterpret_cast<char*>(record.signerResult), set_.sign.subjectDn);
    EXPECT_EQ(record.certificateLength, set_.sign.certificateLength);

    // One changed byte of the content inside breaks the signature.
    const std::string text = "이 문서에 서명합니다";
    const std::vector<uint8_t> needle(text.begin(), text.end());
    // The content travels unencrypted inside the message, so its bytes can be found there
    // directly.
    auto at = std::search(der.begin(), der.end(), needle.begin(), needle.end());
    // Must stop the test on failure: without a match, the change below would write through the end
    // iterator.
    ASSERT_NE(at, der.end());
    *at ^= 0x01;
    in = Blob(der);
    // Flipping one bit keeps every length in the message intact, so it still parses. The error is
    // therefore the signature's and not the one for bad data.
    EXPECT_EQ(cert_VerifySignedData(&core_, &in, &content), TV_CORE_ERR_SIGNATURE);
    EXPECT_EQ(CoreErrorCode(), TV_CORE_ERR_SIGNATURE);

    // The bare form, and a wrong set password.
    CertBlob bare{};
    ASSERT_EQ(cert_SignData_notEncode(&core_, &data, &bare, 0), 0);
    // The verifier is handed the data beside the signature, whereas the encoded form above gave
    // the content back itself.
    EXPECT_EQ(cert_VerifyData_notDecode(&core_, &data, &bare, nullptr), 0);
    cert_MemFree(bare.data);
    // A copy, because set_ serves the other tests as well. core_ points at it from here on, so it
    // has to live until the last call that uses core_.
    CertKeySetBlock wrong = set_.sign;
    std::strcpy(reinterpret_cast<char*>(wrong.password.bytes), "not-the-password");
    PointAt(core_, wrong);
    // Signing has to decrypt the private key first, so a wrong password in the block surfaces here
    // and no signature is made.
    EXPECT_EQ(cert_SignData(&core_, &data, &signature, 0), TV_CORE_ERR_WRONG_PASSWORD);
}

TEST_F(CoreWithSet, EnvelopesAndSessionCipherRoundTrip) {
    CertBlob data = Blob("비밀 내용 secret content");
    CertBlob sealed{};
    ASSERT_EQ(cert_EncryptData(&core_, &data, &sealed), 0);
    std::vector<uint8_t> der = Take(sealed);
    CertBlob in = Blob(der);
    CertBlob opened{};
    // The same context seals and opens, so the envelope is addressed to the set's own certificate.
    // The calls below open it with nothing but the key and its password.
    ASSERT_EQ(cert_DecryptData(&core_, &in, &opened), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(opened.data), opened.length), "비밀 내용 secret content");
    cert_MemFree(opened.data);
    CertBlob key{set_.sign.privateKeyLength, set_.sign.privateKey};
    // The failing call comes first and opened is then reused, so a refused decryption must leave
    // nothing that needs freeing.
    EXPECT_EQ(cert_DecryptDataByKey(&key, "wrong-password", &in, &opened), TV_CORE_ERR_WRONG_PASSWORD);
    ASSERT_EQ(cert_DecryptDataByKey(&key, kSetPassword, &in, &opened), 0);
    cert_MemFree(opened.data);

    // Has to come before cert_Encrypt. The session key is kept in core_, so the same context must
    // do the decryption.
    ASSERT_EQ(cert_GetSessionKey(&core_), 0);
    CertBlob cipher{}, plain{};
    ASSERT_EQ(cert_Encrypt(&core_, &data, &cipher), 0);
    // The cipher text is made of whole 16-byte blocks. The check after decryption then shows that
    // the padding is removed and the exact length restored.
    EXPECT_EQ(cipher.length % 16, 0u);
    ASSERT_EQ(cert_Decrypt(&core_, &cipher, &plain), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain.data), plain.length), "비밀 내용 secret content");
    cert_MemFree(cipher.data);
    cert_MemFree(plain.data);
}

// Writes the set to a file and reads it back, first with a wrong password and then with the right
// one. The import takes a file path, so the exported bytes must be on disk before it is called.
TEST_F(CoreWithSet, Pkcs12RoundTripAndWrongPassword) {
    std::vector<uint8_t> cert = Certificate();
    CertBlob certBlob = Blob(cert);
    CertBlob key{set_.sign.privateKeyLength, set_.sign.privateKey};
    CertBlob chain{};
    // Fetches the CA certificates that belong to this one, so that the file carries the chain
    // along with the pair.
    ASSERT_EQ(cert_GetCaPubs(&certBlob, &chain), 0);
    CertBlob p12{};
    ASSERT_EQ(cert_export_p12(kSetPassword, set_.sign.subjectDn, &key, &certBlob, &chain, &p12), 0);
    cert_MemFree(chain.data);
    std::vector<uint8_t> der = Take(p12);
    std::string file = RunFolder() + "\\roundtrip.p12";
    ASSERT_TRUE(WriteFileBytes(file, der.data(), der.size()));

    CertBlob k{}, c{}, kk{}, kc{};
    // Set to -1 so that the 0 expected later must have been written by the import.
    int kind = -1;
    EXPECT_EQ(cert_importV2_p12("wrong", "wrong", file.c_str(), &k, &c, &kk, &kc, &kind),
              TV_CORE_ERR_WRONG_PASSWORD);
    EXPECT_EQ(CoreErrorCode(), TV_CORE_ERR_WRONG_PASSWORD);
    // The first password opens the file, the second protects the key handed back. They differ here
    // so that mixing them up would fail the decryption at the end.
    ASSERT_EQ(cert_importV2_p12(kSetPassword, "new-key-pass", file.c_str(), &k, &c, &kk, &kc, &kind), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(Take(c), cert);
    // This file holds a single pair, so the outputs for the second pair stay empty and need no
    // freeing.
    EXPECT_EQ(kk.length, 0u);
    // The key comes back in the core's own form, under the key password.
    uint8_t plain[1536];
    uint32_t plainLength = sizeof(plain);
    EXPECT_EQ(cert_DecryptPriKey(k.data, k.length, "new-key-pass", plain, &plainLength, nullptr), 0);
    cert_MemFree(k.data);
}

TEST_F(CoreWithSet, BothPairsTravelInOnePkcs12File) {
    // Everything below reads set_.km, so the test stops here if the CA issued only the signing
    // pair.
    ASSERT_EQ(set_.keySetKind, uint32_t{TV_KEYSET_BOTH});
    CertificateInfo info{};
    ASSERT_EQ(
        cert_ExtractSignCertificateInfo_Option(set_.km.certificate, set_.km.certificateLength, &info, 13), 1);
    // Key usage is what tells the two certificates apart, since the subject name is the same in
    // both.
    EXPECT_NE(std::string(info.keyUsage).find("KeyEncipher"), std::string::npos);
    EXPECT_STREQ(info.subjectDn, set_.sign.subjectDn);
    CertBlob key{set_.sign.privateKeyLength, set_.sign.privateKey};
    CertBlob cert{set_.sign.certificateLength, set_.sign.certificate};
    CertBlob kmKey{set_.km.privateKeyLength, set_.km.privateKey};
    CertBlob kmCert{set_.km.certificateLength, set_.km.certificate};
    CertBlob p12{};
    ASSERT_EQ(cert_exportV2_p12(kSetPassword, kSetPassword, set_.sign.subjectDn, &key, &cert, &kmKey, &kmCert,
                                nullptr, &p12),
              0);
    std::string file = RunFolder() + "\\both.p12";
    ASSERT_TRUE(WriteFileBytes(file, p12.data, p12.length));
    cert_MemFree(p12.data);
    CertBlob k{}, c{}, kk{}, kc{};
    int kind = -1;
    ASSERT_EQ(cert_importV2_p12(kSetPassword, kSetPassword, file.c_str(), &k, &c, &kk, &kc, &kind), 0);
    // The kind reports what the file held: 5 for both pairs here, against 0 for the single pair in
    // the test before.
    EXPECT_EQ(kind, 5);
    std::vector<uint8_t> signCert = Certificate();
    EXPECT_EQ(Take(c), signCert);
    // Checks the order of the outputs too: the signing pair comes first, the key-management pair
    // second. Swapped certificates would fail both comparisons.
    EXPECT_EQ(Take(kc),
              std::vector<uint8_t>(set_.km.certificate, set_.km.certificate + set_.km.certificateLength));
    cert_MemFree(k.data);
    cert_MemFree(kk.data);
}

TEST_F(CoreWithSet, IdentityValueBindsTheRegistrationNumber) {
    std::vector<uint8_t> cert = Certificate();
    CertBlob certBlob = Blob(cert);
    int present = 0;
    // The call succeeds whether or not the certificate has the value. The answer is in present, so
    // both have to be checked.
    ASSERT_EQ(cert_Get_VID_Information(&certBlob, &present), 0);
    EXPECT_EQ(present, 1);
    CertBlob key{set_.sign.privateKeyLength, set_.sign.privateKey};
    KeyRandomInfo r{};
    IdentityInfo info{};
    // R is stored inside the encrypted private key, so the key and its password are needed to get
    // it. The hash algorithm comes back in info and is used again below.
    ASSERT_EQ(cert_Get_R_Information(&certBlob, &key, kSetPassword, &r, &info), 0);
    EXPECT_EQ(r.kind, uint32_t{TV_R_PRESENT});
    EXPECT_EQ(info.hashAlgorithm, uint32_t{TV_HASH_SHA256});
    // kHolderNumber is the number IssueSet registers by default, so R and that number must
    // reproduce the value in the certificate.
    EXPECT_EQ(cert_VerifyECertWithR(&r, kHolderNumber, &certBlob), 0);
    // Differs from the registered number in the last digit only, 8 instead of 7.
    EXPECT_EQ(cert_VerifyECertWithR(&r, "8001011234568", &certBlob), TV_CORE_ERR_IDENTITY);
    CertBlob hash{};
    // Uses the algorithm reported above, not a fixed one. The resulting hash can then be checked
    // against the certificate without handing over R or the number.
    ASSERT_EQ(cert_R_idn_Hash(info.hashAlgorithm, 1, &r, kHolderNumber, &hash), 0);
    EXPECT_EQ(cert_VerifyECertWith1Hash(&certBlob, &hash), 0);
    cert_MemFree(hash.data);
    // The same question in one call, which starts from the key and password instead of an R
    // already taken out.
    EXPECT_EQ(cert_IdentifyCertificate(&certBlob, &key, kSetPassword, kHolderNumber), 0);
}

// Takes one certificate from valid to suspended to revoked and checks the error at each stage. It
// issues its own set, because a revoked one would break the tests that share set_.
TEST(CoreCa, RevokedCertificateFailsValidationAndVerification) {
    SD_API_CONTEXT_NEW set{};
    ASSERT_EQ(IssueSet(set, "REF-0002", "cn=김철수()0002,ou=personal,o=Kestrelia,c=KR"), 1);
    CryptoCoreContext core;
    PointAt(core, set.sign);
    CertBlob data = Blob("before revocation");
    CertBlob signature{};
    // Signed while the certificate is still valid, so the refusal at the end comes from the
    // revocation and not from the signature.
    ASSERT_EQ(cert_SignData(&core, &data, &signature, 0), 0);
    std::vector<uint8_t> der = Take(signature);

    uint32_t handle = CMP_CertManager_Suspend(&set, nullptr);
    ASSERT_NE(handle, 0u);
    // The request only yields a handle, 0 meaning refusal. The CA acts on the confirmation, whose
    // success value is 1.
    EXPECT_EQ(CMP_CertManagerConfirm(handle, 0, 0), 1);
    CertBlob cert{set.sign.certificateLength, set.sign.certificate};
    EXPECT_EQ(cert_CheckCertificateValidation(&cert, TV_VALIDATE_REVOCATION), TV_CORE_ERR_CERT_SUSPENDED);

    // Suspension does not stand in the way of revocation, and from then on the revoked code
    // replaces the suspended one.
    handle = CMP_CertManager_Revoke(&set, nullptr);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(CMP_CertManagerConfirm(handle, 0, 0), 1);
    EXPECT_EQ(cert_CheckCertificateValidation(&cert, TV_VALIDATE_REVOCATION), TV_CORE_ERR_CERT_REVOKED);
    EXPECT_EQ(CoreErrorCode(), TV_CORE_ERR_CERT_REVOKED);
    CertBlob in = Blob(der);
    CertBlob content{};
    // The message is untouched and older than the revocation, yet it is refused: the status that
    // counts is the one at the time of checking.
    EXPECT_EQ(cert_VerifySignedData(&core, &in, &content), TV_CORE_ERR_CERT_REVOKED);
    // The revoked set can no longer be renewed, and the CA lists it.
    EXPECT_EQ(CMP_CertManager_CertNew(&set, nullptr), 0u);
    EXPECT_EQ(CoreErrorCode(), TV_CORE_ERR_CERT_REVOKED);
    CertBlob arl{}, crl{};
    ASSERT_EQ(cert_GetCertificateCRLs(nullptr, &arl, &crl), 0);
    // An authority list covers CA certificates, so the revoked user certificate adds to the length
    // of crl and not of arl.
    EXPECT_GT(crl.length, arl.length);
    cert_MemFree(arl.data);
    cert_MemFree(crl.data);
    // A handle is good for one confirmation. Using the spent one again gives 0 and the handle
    // error, not a second revocation.
    EXPECT_EQ(CMP_CertManagerConfirm(handle, 0, 0), 0);
    EXPECT_EQ(CoreErrorCode(), TV_CORE_ERR_CA_HANDLE);
}

TEST(CoreCa, IssueWithUnknownReferenceIsRefusedAndRenewalReplacesTheSet) {
    // Filled in by hand because IssueSet would register the applicant first, and this reference
    // must be unknown to the CA.
    SD_API_CONTEXT_NEW unknown{};
    std::strcpy(unknown.sign.referenceNumber, "NO-SUCH-REF");
    std::strcpy(unknown.sign.authorisationCode, "NONE");
    std::strcpy(reinterpret_cast<char*>(unknown.sign.newPassword.bytes), kSetPassword);
    EXPECT_EQ(CMP_CertManager_Issue(&unknown, nullptr), 0u);
    EXPECT_EQ(CoreErrorCode(), TV_CORE_ERR_CA_REFUSED);
    // Setting the address succeeds without contacting it. The failure shows only when a request is
    // made, and then as unreachable instead of refused.
    ASSERT_EQ(CMP_SetCmpConfig("ca.kestrelia.example:4502", 0), 0);
    EXPECT_EQ(CMP_CertManager_Issue(&unknown, nullptr), 0u);
    EXPECT_EQ(CoreErrorCode(), TV_CORE_ERR_CA_UNREACHABLE);
    // A port has 16 bits, so 70000 is above the highest value, 65535, and is rejected at once.
    EXPECT_EQ(CMP_SetCmpConfig("127.0.0.1", 70000), TV_CORE_ERR_ARGUMENT);
    // Goes back to the CA used before. The setting stays in force between calls, so IssueSet below
    // would otherwise fail as unreachable.
    ASSERT_EQ(CMP_SetCmpConfig(nullptr, 0), 0);

    SD_API_CONTEXT_NEW set{};
    ASSERT_EQ(IssueSet(set, "REF-0003", "cn=이영희()0003,ou=personal,o=Kestrelia,c=KR"), 1);
    // Copies, because the renewal writes the new certificates into set and the old ones are needed
    // afterwards.
    std::vector<uint8_t> old(set.sign.certificate, set.sign.certificate + set.sign.certificateLength);
    std::vector<uint8_t> oldKmCert(set.km.certificate, set.km.certificate + set.km.certificateLength);
    const uint32_t oldKmLength = set.km.certificateLength;
    // Points into set, so it is good only until the renewal. The later check builds oldKm from the
    // copy for that reason.
    CertBlob km{set.km.certificateLength, set.km.certificate};
    EXPECT_EQ(cert_CheckCertificateValidation(&km, TV_VALIDATE_KM), 0);
    uint32_t handle = CMP_CertManager_KeyNew(&set, nullptr);
    ASSERT_NE(handle, 0u);
    // The confirmation is what brings the new set into the context, so set must not be read as
    // renewed before this line.
    ASSERT_EQ(CMP_CertManagerConfirm(handle, 1, 1), 1);
    std::vector<uint8_t> renewed(set.sign.certificate, set.sign.certificate + set.sign.certificateLength);
    EXPECT_NE(renewed, old);
    CertBlob oldBlob = Blob(old), newBlob = Blob(renewed);
    // A reissue retires the old keys, the key-management one with them.
    EXPECT_EQ(cert_CheckCertificateValidation(&oldBlob, TV_VALIDATE_REVOCATION), TV_CORE_ERR_CERT_REVOKED);
    CertBlob oldKm{oldKmLength, oldKmCert.data()};
    EXPECT_EQ(cert_CheckCertificateValidation(&oldKm, TV_VALIDATE_KM), TV_CORE_ERR_CERT_REVOKED);
    EXPECT_EQ(cert_CheckCertificateValidation(&newBlob, TV_VALIDATE_REVOCATION), 0);
}

// Runs one token from its first login to its lock. The steps build on each other: the count of
// wrong PINs, the open session and the exported set all carry over from one block to the next.
TEST(CoreToken, PinLocksAfterWrongTriesAndSetsLiveOnTheToken) {
    auto create = StandinCall<TokenCreateFn>("dev_TokenCreate");
    ASSERT_NE(create, nullptr);
    ASSERT_EQ(create("softtoken.dll", "123456", 0), 0);
    TokenLibRequest request{};
    std::strcpy(request.driver, "absent.dll");
    std::strcpy(reinterpret_cast<char*>(request.pin.bytes), "123456");
    EXPECT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0), TV_P11_TOKEN_NOT_PRESENT);
    std::strcpy(request.driver, "softtoken.dll");
    std::strcpy(reinterpret_cast<char*>(request.pin.bytes), "12");
    // A PIN of two digits is refused for its length and is not counted as a wrong try. If it were,
    // the fourth wrong PIN below would be the fifth try and report a lock.
    EXPECT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0), TV_P11_PIN_LEN_RANGE);
    std::strcpy(reinterpret_cast<char*>(request.pin.bytes), "654321");
    // Four wrong tries are one short of the lock.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0), TV_P11_PIN_INCORRECT);
    std::strcpy(reinterpret_cast<char*>(request.pin.bytes), "123456");
    // The right PIN still works after four wrong ones and clears the count. Otherwise the first
    // wrong PIN at the end of the test would already lock the token.
    ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0), 0);
    EXPECT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0), TV_P11_USER_ALREADY_LOGGED_IN);

    SD_API_CONTEXT_NEW set{};
    ASSERT_EQ(IssueSet(set, "REF-0004", "cn=박민수()0004,ou=personal,o=Kestrelia,c=KR"), 1);
    CertBlob key{set.sign.privateKeyLength, set.sign.privateKey};
    CertBlob cert{set.sign.certificateLength, set.sign.certificate};
    // Needs the PIN login made above. The set's password opens the private key on its way to the
    // token.
    ASSERT_EQ(cert_export_HSM(kSetPassword, &key, &cert, 0), 0);
    TokenLibRequest list{};
    ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_LIST, &list, 0), 0);
    EXPECT_EQ(list.setCount, 1);

    // Names, buffers and lengths belong together by index, and a null pointer ends the names. No
    // capacity is passed, so each buffer has the full item size.
    static uint8_t dn[TV_TOKEN_ITEM_SIZE], certItem[TV_TOKEN_ITEM_SIZE], keyItem[TV_TOKEN_ITEM_SIZE];
    const char* names[] = {"dn", "signcert", "signkey", nullptr};
    uint8_t* buffers[] = {dn, certItem, keyItem};
    uint32_t lengths[] = {0, 0, 0};
    ASSERT_EQ(cert_HSM_read(&list, 0, names, buffers, lengths), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(dn), lengths[0]), set.sign.subjectDn);
    EXPECT_EQ(lengths[1], set.sign.certificateLength);

    // A driver-only login, as before a listing, reads certificates but no
    // key, and leaves the PIN login still to be made.
    ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_END_SESSION, nullptr, 0), 0);
    // Only the driver is filled in, since this login is made without a PIN.
    TokenLibRequest open{};
    std::strcpy(open.driver, "softtoken.dll");
    ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &open, 0x10000000), 0);
    ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_LIST, &list, 0), 0);
    EXPECT_EQ(list.setCount, 1);
    ASSERT_EQ(cert_HSM_read(&list, 0, names, buffers, lengths), 0);
    uint32_t noLength = 0;
    uint8_t* none = nullptr;
    // keyItem is a reference to the key on the token, so it can be read without the PIN. Using it
    // to fetch R is what needs the login.
    EXPECT_EQ(cert_HSM_ObjectManager(keyItem, lengths[2], "ER", &noLength, &none), TV_P11_USER_NOT_LOGGED_IN);
    // Returns 0 and not the already-logged-in code, so the driver-only session does not count as a
    // login.
    ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0), 0);

    // A token set signs with its key reference and PIN; the key never leaves.
    CertKeySetBlock tokenSet{};
    std::memcpy(tokenSet.certificate, certItem, lengths[1]);
    tokenSet.certificateLength = lengths[1];
    // For a token set, the private key field holds the reference and the password field the PIN.
    // The medium is what tells the core to read them that way.
    std::memcpy(tokenSet.privateKey, keyItem, lengths[2]);
    tokenSet.privateKeyLength = lengths[2];
    tokenSet.medium = TV_MEDIUM_PKCS11;
    std::strcpy(reinterpret_cast<char*>(tokenSet.password.bytes), "123456");
    CryptoCoreContext core;
    // PointAt copies the medium into the context, so the medium has to be set before this call.
    PointAt(core, tokenSet);
    CertBlob data = Blob("token signature");
    CertBlob signature{};
    ASSERT_EQ(cert_SignData(&core, &data, &signature, 0), 0);
    cert_MemFree(signature.data);
    uint32_t rLength = 0;
    uint8_t* r = nullptr;
    // The same request as the one refused above. It succeeds now that the PIN login is made, and
    // the result is the core's to free.
    ASSERT_EQ(cert_HSM_ObjectManager(keyItem, lengths[2], "ER", &rLength, &r), 0);
    EXPECT_EQ(rLength, 20u);
    cert_MemFree(r);
    // Removes the set from the token, as the next listing shows. A listing is a snapshot, so it
    // has to be asked for again.
    EXPECT_EQ(cert_HSM_ObjectManager(keyItem, lengths[2], "D", nullptr, nullptr), 0);
    ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_LIST, &list, 0), 0);
    EXPECT_EQ(list.setCount, 0);

    // The fifth wrong PIN locks the token for good.
    ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_END_SESSION, nullptr, 0), 0);
    std::strcpy(reinterpret_cast<char*>(request.pin.bytes), "000000");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0), TV_P11_PIN_INCORRECT);
    EXPECT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0), TV_P11_PIN_LOCKED);
    std::strcpy(reinterpret_cast<char*>(request.pin.bytes), "123456");
    // The lock holds against the right PIN too. The next test therefore creates a token under
    // another driver name.
    EXPECT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0), TV_P11_PIN_LOCKED);
}

// The results a login tells apart beyond the PIN's own: a PIN past its date
// (the right PIN, no session), two identical tokens, a USIM cancelled on the
// phone. Each holds until the condition is cleared.
TEST(CoreToken, ExpiredPinTwinTokensAndCancelledUsim) {
    auto create = StandinCall<TokenCreateFn>("dev_TokenCreate");
    auto condition = StandinCall<TokenConditionFn>("dev_TokenSetCondition");
    ASSERT_NE(create, nullptr);
    ASSERT_NE(condition, nullptr);
    ASSERT_EQ(create("conditions.dll", "123456", 0), 0);
    // The last argument chooses the kind of token: 0 for the ordinary one above, 1 for a USIM.
    // Both can stand under the same driver name.
    ASSERT_EQ(create("conditions.dll", "123456", 1), 0);
    TokenLibRequest request{};
    std::strcpy(request.driver, "conditions.dll");
    std::strcpy(reinterpret_cast<char*>(request.pin.bytes), "123456");

    // One row sets a condition on one kind of token and names the login result it must give. The
    // two-token case is run for both kinds.
    const struct {
        int usim, condition, login;
    } cases[] = {{0, TV_P11_PIN_EXPIRED, TV_P11_PIN_EXPIRED},
                 {0, TV_P11_TWO_TOKENS, TV_P11_TWO_TOKENS},
                 {1, TV_P11_USIM_CANCELLED, TV_P11_USIM_CANCELLED},
                 {1, TV_P11_TWO_TOKENS, TV_P11_TWO_TOKENS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        // Both kinds take the same request with the right PIN, so the result depends on the
        // condition alone.
        const auto login = [&] {
            return c.usim ? cert_USIM_LibManager(TV_TOKEN_LOGIN, &request, 0)
                          : cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0);
        };
        ASSERT_EQ(condition("conditions.dll", c.usim, c.condition), 0);
        EXPECT_EQ(login(), c.login);
        EXPECT_EQ(login(), c.login); // no session was opened
        EXPECT_EQ(CoreErrorCode(), c.login);
        // 0 clears the condition. The login after it succeeds, which shows that the condition left
        // no lasting mark on the token.
        ASSERT_EQ(condition("conditions.dll", c.usim, 0), 0);
        EXPECT_EQ(login(), 0);
        // The session must be closed before the next row, or its login would report an open
        // session instead of the condition. This one call also ends a USIM session.
        ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_END_SESSION, nullptr, 0), 0);
    }
    // An expired PIN is still a PIN: a wrong one counts as wrong.
    ASSERT_EQ(condition("conditions.dll", 0, TV_P11_PIN_EXPIRED), 0);
    std::strcpy(reinterpret_cast<char*>(request.pin.bytes), "654321");
    // The PIN is compared before its date is looked at, so a wrong one is reported as incorrect
    // and does not reveal that it has expired.
    EXPECT_EQ(cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0), TV_P11_PIN_INCORRECT);
    // A cancelled phone is a USIM's only; an absent token has no condition.
    EXPECT_EQ(condition("conditions.dll", 0, TV_P11_USIM_CANCELLED), TV_P11_ARGUMENTS_BAD);
    EXPECT_EQ(condition("absent.dll", 0, TV_P11_TWO_TOKENS), TV_P11_TOKEN_NOT_PRESENT);
}

TEST(CoreEncodings, PemUtf8AndHash) {
    CertBlob bin{};
    // X is not a real PEM type, so the label between the dashes is not checked.
    ASSERT_EQ(cert_Pem2Bin("-----BEGIN X-----\nAAEC/w==\n-----END X-----\n", &bin), 0);
    std::vector<uint8_t> bytes = Take(bin);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x01, 0x02, 0xFF}));
    CertBlob in = Blob(bytes);
    char* b64 = cert_Bin2Pem(&in);
    ASSERT_NE(b64, nullptr);
    // The way back gives the bare Base64 text, without the BEGIN and END lines.
    EXPECT_STREQ(b64, "AAEC/w==");
    cert_MemFree(b64);
    // The exclamation mark is outside the Base64 alphabet.
    EXPECT_EQ(cert_Pem2Bin("not base64!", &bin), TV_CORE_ERR_BAD_DATA);

    CertBlob utf8{};
    ASSERT_EQ(cert_encode_utf8("한글", &utf8), 0);
    // Two syllables of three bytes each make 6 bytes. They are written as escapes so that the
    // expected value does not depend on the encoding of the source.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(utf8.data), utf8.length), "\xED\x95\x9C\xEA\xB8\x80");
    CertBlob back{};
    // Takes a pointer and no length, so it relies on cert_encode_utf8 putting a terminator after
    // the counted bytes.
    ASSERT_EQ(cert_decode_utf8(reinterpret_cast<char*>(utf8.data), &back), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(back.data), "한글");
    cert_MemFree(utf8.data);
    cert_MemFree(back.data);

    CertBlob abc = Blob("abc"), digest{};
    ASSERT_EQ(cert_Hash(TV_HASH_SHA256, &abc, &digest), 0);
    // Stops the test on any other length, because index 31 is read below. The first and last byte
    // are those of the well-known SHA-256 result for "abc".
    ASSERT_EQ(digest.length, 32u);
    EXPECT_EQ(digest.data[0], 0xBA);
    EXPECT_EQ(digest.data[31], 0xAD);
    cert_MemFree(digest.data);
    EXPECT_EQ(cert_Hash(99, &abc, &digest), TV_CORE_ERR_ALGORITHM);
}

// The host reads the core's codes back from the shared Error Report key and
// shows their text: each one needs a sentence of its own in both languages.
TEST(CoreErrorTexts, EveryCodeTheCoreRecordsHasItsOwnSentence) {
    // A code that is not in the list below, used to learn the general sentence of each language
    // for comparison.
    const std::string koreanGeneric = ERR_KOR_DLL_GETMSG(-12345);
    const std::string englishGeneric = ERR_ENG_DLL_GETMSG(-12345);
    // Compares the texts up to the first bracket, so that a code printed in brackets does not make
    // two general sentences look different: "Error (-1)" and "Error (-2)" both become "Error ". A
    // text without a bracket is compared whole.
    const auto generic = [](const std::string& text, const std::string& pattern) {
        return text.substr(0, text.find('(')) == pattern.substr(0, pattern.find('('));
    };
    // The list is kept by hand, so a new code is covered only once it is added here.
    for (int code : std::initializer_list<int>{
             TV_P11_USIM_CANCELLED,      TV_P11_ARGUMENTS_BAD,        TV_P11_DEVICE_MEMORY,
             TV_P11_PIN_INCORRECT,       TV_P11_PIN_LEN_RANGE,        TV_P11_PIN_EXPIRED,
             TV_P11_PIN_LOCKED,          TV_P11_TOKEN_NOT_PRESENT,    TV_P11_USER_ALREADY_LOGGED_IN,
             TV_P11_USER_NOT_LOGGED_IN,  TV_P11_TWO_TOKENS,           TV_CORE_ERR_ARGUMENT,
             TV_CORE_ERR_TOO_LONG,       TV_CORE_ERR_CERT_EXPIRED,    TV_CORE_ERR_CERT_NOT_YET_VALID,
             TV_CORE_ERR_FILE_MISSING,   TV_CORE_ERR_FILE_READ,       TV_CORE_ERR_FILE_WRITE,
             TV_CORE_ERR_NO_MEMORY,      TV_CORE_ERR_WRONG_PASSWORD,  TV_CORE_ERR_BAD_DATA,
             TV_CORE_ERR_CRYPTO,         TV_CORE_ERR_SIGNATURE,       TV_CORE_ERR_CERT_REVOKED,
             TV_CORE_ERR_CERT_SUSPENDED, TV_CORE_ERR_CHAIN,           TV_CORE_ERR_NO_CRL,
             TV_CORE_ERR_PUBS_STALE,     TV_CORE_ERR_CA_CERT_MISSING, TV_CORE_ERR_KEY_USAGE,
             TV_CORE_ERR_NOT_FOUND,      TV_CORE_ERR_IDENTITY,        TV_CORE_ERR_NO_SET,
             TV_CORE_ERR_ALGORITHM,      TV_CORE_ERR_PASSWORD_LIMIT,  TV_CORE_ERR_CA_REFUSED,
             TV_CORE_ERR_CA_HANDLE,      TV_CORE_ERR_CA_UNREACHABLE}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(generic(ERR_KOR_DLL_GETMSG(code), koreanGeneric));
        EXPECT_FALSE(generic(ERR_ENG_DLL_GETMSG(code), englishGeneric));
    }
}

} // namespace
} // namespace tarvo::test
