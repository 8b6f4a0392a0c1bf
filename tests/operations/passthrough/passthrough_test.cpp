// The pass-through exports as a host calls them: results, refusals, the
// mended faults, and failure codes read back through tv_if_GetLastErrorCode.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/error_report.h"
#include "operations/passthrough/passthrough_rules.h"
#include "tarvoif.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/host_suite.h"

namespace tarvo::test {
namespace {

class Passthrough : public HostSuite {
protected:
    static void SetUpTestSuite() {
        HostSuite::SetUpTestSuite();
        ASSERT_EQ(IssueSet(set_, "REF-P001", "cn=홍길동()P001,ou=personal,o=Kestrelia,c=KR"), 1);
    }
    void SetUp() override { PointAt(core_, set_.sign); }

    CertBlob Certificate() { return CertBlob{set_.sign.certificateLength, set_.sign.certificate}; }
    std::string CertificatePem() {
        char* pem = nullptr;
        EXPECT_EQ(HOST_EXPORT(tv_if_BIN2PEM)(set_.sign.certificate, set_.sign.certificateLength, &pem), 1);
        std::string text = pem ? pem : "";
        HOST_EXPORT(tv_if_MemFree)(pem);
        return text;
    }
    std::vector<uint8_t> Sign(const char* text) {
        CertBlob data{static_cast<uint32_t>(std::strlen(text)),
                      reinterpret_cast<uint8_t*>(const_cast<char*>(text))};
        CertBlob out{};
        EXPECT_EQ(cert_SignData(&core_, &data, &out, 0), 0);
        std::vector<uint8_t> der(out.data, out.data + out.length);
        cert_MemFree(out.data);
        return der;
    }

    static inline SD_API_CONTEXT_NEW set_;
    CryptoCoreContext core_;
};

TEST_F(Passthrough, TamperedSignatureWrongPasswordAndRevocationGiveTheirCodes) {
    auto verify = HOST_EXPORT(tv_if_cert_VerifySignedData);
    std::vector<uint8_t> der = Sign("signed content");
    CertBlob in{static_cast<uint32_t>(der.size()), der.data()};
    CertBlob content{};
    ASSERT_EQ(verify(&core_, &in, &content), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(content.data), content.length), "signed content");
    HOST_EXPORT(tv_if_cert_MemFree)(content.data);

    der[der.size() - 10] ^= 0x40; // inside the signature value
    EXPECT_EQ(verify(&core_, &in, &content), TV_CORE_ERR_SIGNATURE);
    EXPECT_EQ(LastCode(), TV_CORE_ERR_SIGNATURE);

    CertBlob cert = Certificate();
    CertBlob sealed{}, opened{};
    ASSERT_EQ(HOST_EXPORT(tv_if_cert_EncryptDataByCert)(&cert, &in, &sealed), 0);
    CertBlob key{set_.sign.privateKeyLength, set_.sign.privateKey};
    auto decrypt = HOST_EXPORT(tv_if_cert_DecryptDataByKey);
    EXPECT_EQ(decrypt(&key, "wrong-password", &sealed, &opened), TV_CORE_ERR_WRONG_PASSWORD);
    EXPECT_EQ(LastCode(), TV_CORE_ERR_WRONG_PASSWORD);
    ASSERT_EQ(decrypt(&key, kSetPassword, &sealed, &opened), 0);
    EXPECT_EQ(opened.length, in.length);
    cert_MemFree(sealed.data);
    cert_MemFree(opened.data);

    // A revoked set: its certificate is no longer valid, nor its signatures.
    SD_API_CONTEXT_NEW revoked{};
    ASSERT_EQ(IssueSet(revoked, "REF-P002", "cn=김철수()P002,ou=personal,o=Kestrelia,c=KR"), 1);
    CryptoCoreContext revokedCore;
    PointAt(revokedCore, revoked.sign);
    CertBlob data{4, reinterpret_cast<uint8_t*>(const_cast<char*>("data"))};
    CertBlob signature{};
    ASSERT_EQ(cert_SignData(&revokedCore, &data, &signature, 0), 0);
    uint32_t handle = CMP_CertManager_Revoke(&revoked, nullptr);
    ASSERT_NE(handle, 0u);
    CMP_CertManagerConfirm(handle, 0, 0);
    EXPECT_EQ(verify(&revokedCore, &signature, &content), TV_CORE_ERR_CERT_REVOKED);
    EXPECT_EQ(LastCode(), TV_CORE_ERR_CERT_REVOKED);
    cert_MemFree(signature.data);
    auto ebid = HOST_EXPORT(tv_if_VerifySignCert_ebid);
    EXPECT_EQ(ebid(0, revoked.sign.certificate, revoked.sign.certificateLength), 1);
    EXPECT_EQ(LastCode(), TV_CORE_ERR_CERT_REVOKED);
}

TEST_F(Passthrough, ValidCertificateIsOneForVerifyAndZeroForEbid) {
    std::string pem = CertificatePem();
    auto verifySignCert = HOST_EXPORT(tv_if_VerifySignCert);
    auto validateCert = HOST_EXPORT(tv_if_ValidateCert);
    auto ebid = HOST_EXPORT(tv_if_VerifySignCert_ebid);
    EXPECT_EQ(verifySignCert(pem.c_str()), 1);
    EXPECT_EQ(validateCert(pem.c_str()), 1);
    EXPECT_EQ(ebid(1, reinterpret_cast<const uint8_t*>(pem.c_str()), 0), 0);
    EXPECT_EQ(ebid(0, set_.sign.certificate, set_.sign.certificateLength), 0);
    // A PEM text given with its length is read within it, terminator or not.
    std::string unterminated = pem + "junk past the text";
    EXPECT_EQ(
        ebid(1, reinterpret_cast<const uint8_t*>(unterminated.data()), static_cast<uint32_t>(pem.size())), 0);
    EXPECT_EQ(verifySignCert(""), 0);
    EXPECT_EQ(LastCode(), kErrMissingArgument);
}

TEST_F(Passthrough, HashGivesMinusOneWithClearedRecordWhenTheCoreFails) {
    auto hash = HOST_EXPORT(tv_if_Hash);
    auto hashConst = HOST_EXPORT(tv_if_cert_Hash_const);
    CertBlob abc{3, reinterpret_cast<uint8_t*>(const_cast<char*>("abc"))};
    HashResult result;
    std::memset(&result, 0xEE, sizeof result);
    ASSERT_EQ(hash(TV_HASH_SHA256, &abc, &result), 0);
    EXPECT_EQ(result.length, 32u);
    EXPECT_EQ(result.digest[0], 0xBA);
    EXPECT_EQ(result.digest[32], 0);

    std::memset(&result, 0xEE, sizeof result);
    EXPECT_EQ(hash(99, &abc, &result), -1);
    HashResult cleared{};
    EXPECT_EQ(std::memcmp(&result, &cleared, sizeof result), 0);

    const struct {
        uint32_t algorithm;
        int result;
        uint32_t length;
    } cases[] = {{4, 0, 20}, {5, 0, 32}, {6, 0, 32}, {7, -1, 0}, {3, -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.algorithm);
        std::memset(&result, 0xEE, sizeof result);
        EXPECT_EQ(hashConst(&c.algorithm, &abc, &result), c.result);
        if (c.result == 0)
            EXPECT_EQ(result.length, c.length);
        else
            EXPECT_EQ(LastCode(), kErrHashAlgorithm);
    }
    EXPECT_EQ(hash(6, nullptr, &result), -1);
    EXPECT_EQ(LastCode(), kErrMissingArgument);
}

TEST_F(Passthrough, DnAndPublicKeyExtraction) {
    auto dnExtract = HOST_EXPORT(tv_if_DnExtract);
    auto keyExtract = HOST_EXPORT(tv_if_PublicKeyExtract);
    char dn[256];
    std::memset(dn, 'x', sizeof dn);
    ASSERT_EQ(dnExtract(set_.sign.certificate, set_.sign.certificateLength, dn), 1);
    EXPECT_STREQ(dn, set_.sign.subjectDn);

    // An unreadable certificate gives 0 and leaves the buffer as it was.
    uint8_t junk[] = {0x30, 0x82, 0x01};
    std::memset(dn, 'x', sizeof dn);
    EXPECT_EQ(dnExtract(junk, sizeof junk, dn), 0);
    EXPECT_EQ(dn[0], 'x');
    EXPECT_EQ(dn[255], 'x');

    PublicKeyBytes key;
    std::memset(&key, 0xEE, sizeof key);
    ASSERT_EQ(keyExtract(set_.sign.certificate, set_.sign.certificateLength, &key), 1);
    EXPECT_EQ(key.length, 270u); // DER RSAPublicKey of a 2,048-bit key
    EXPECT_EQ(key.bytes[0], 0x30);
    EXPECT_EQ(key.reserved[0], 0);
    EXPECT_EQ(key.bytes[key.length], 0);
}

TEST_F(Passthrough, PemConversionsAndDirectory) {
    auto pemToBin = HOST_EXPORT(tv_if_PEM2BIN);
    auto binToPem = HOST_EXPORT(tv_if_BIN2PEM);
    auto memFree = HOST_EXPORT(tv_if_MemFree);
    uint8_t* bin = reinterpret_cast<uint8_t*>(1);
    uint32_t length = 7;
    EXPECT_EQ(pemToBin("", &bin, &length), 0);
    EXPECT_EQ(bin, nullptr);
    EXPECT_EQ(length, 0u);
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(binToPem(set_.sign.certificate, 0, &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(LastCode(), kErrMissingArgument);
    // A length that cannot be a size never reaches the core, which would
    // end the host trying to make room for it.
    for (uint32_t noSize : {0x80000000u, 0xFFFFFFFFu}) {
        text = reinterpret_cast<char*>(1);
        EXPECT_EQ(binToPem(set_.sign.certificate, noSize, &text), 0);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(LastCode(), 1008);
    }

    std::string pem = CertificatePem();
    ASSERT_EQ(pemToBin(pem.c_str(), &bin, &length), 1);
    EXPECT_EQ(length, set_.sign.certificateLength);
    EXPECT_EQ(std::memcmp(bin, set_.sign.certificate, length), 0);
    memFree(bin);

    auto download = HOST_EXPORT(tv_if_DownloadSignCert);
    ASSERT_EQ(download(set_.sign.subjectDn, &text), 1);
    EXPECT_EQ(std::string(text), "-----BEGIN CERTIFICATE-----\n" + pem + "\n-----END CERTIFICATE-----");
    memFree(text);
    EXPECT_EQ(download("cn=nobody,o=Kestrelia,c=KR", &text), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(LastCode(), TV_CORE_ERR_NOT_FOUND);

    auto crls = HOST_EXPORT(tv_if_DownloadCRLs);
    char* user = reinterpret_cast<char*>(2);
    char* authority = reinterpret_cast<char*>(3);
    EXPECT_EQ(crls("not a pem", &user, &authority), 0);
    EXPECT_EQ(user, reinterpret_cast<char*>(2)); // left as the host gave them
    ASSERT_EQ(crls(nullptr, &user, &authority), 1);
    EXPECT_EQ(std::string(user).rfind("-----BEGIN CRL-----\n", 0), 0u);
    EXPECT_EQ(std::string(authority).rfind("-----BEGIN CRL-----\n", 0), 0u);
    memFree(user);
    memFree(authority);
}

TEST_F(Passthrough, IdentityWithRChecksItsLengthBeforeTheCore) {
    auto withR = HOST_EXPORT(tv_if_cert_VerifyCertWithR);
    CertBlob key{set_.sign.privateKeyLength, set_.sign.privateKey};
    CertBlob cert = Certificate();
    KeyRandomInfo r{};
    ASSERT_EQ(cert_Get_R_Information(&cert, &key, kSetPassword, &r, nullptr), 0);
    CertBlob rBlob{r.length, r.r};
    EXPECT_EQ(withR(&rBlob, kHolderNumber, &cert, 0), 0);
    std::string pem = CertificatePem();
    CertBlob pemBlob{static_cast<uint32_t>(pem.size()), reinterpret_cast<uint8_t*>(pem.data())};
    EXPECT_EQ(withR(&rBlob, kHolderNumber, &pemBlob, 1), 0);
    EXPECT_EQ(withR(&rBlob, "9001011234567", &cert, 0), TV_CORE_ERR_IDENTITY);
    EXPECT_EQ(LastCode(), TV_CORE_ERR_IDENTITY);

    uint8_t longR[129] = {};
    CertBlob tooLong{129, longR};
    EXPECT_EQ(withR(&tooLong, kHolderNumber, &cert, 0), -1);
    EXPECT_EQ(LastCode(), kErrMissingArgument); // logged with 3, the core not asked
    CertBlob longest{128, longR};
    EXPECT_EQ(withR(&longest, kHolderNumber, &cert, 0), TV_CORE_ERR_IDENTITY);
    EXPECT_EQ(withR(nullptr, kHolderNumber, &cert, 0), -1);
}

TEST_F(Passthrough, ExtendedVerificationFillsTheSignerRecord) {
    auto verifyExt = HOST_EXPORT(tv_if_cert_VerifySignedData_Ext);
    std::vector<uint8_t> der = Sign("extended");
    CertBlob in{static_cast<uint32_t>(der.size()), der.data()};
    for (const char* choice : {"", "pkcs7", "other"}) {
        SCOPED_TRACE(choice);
        auto record = std::make_unique<SignedDataVerifyRecord>();
        std::memset(record.get(), 0, sizeof *record);
        if (*choice) {
            record->signerResult[0] = 1;
            std::strcpy(reinterpret_cast<char*>(record->signerResult) + 4, choice);
        }
        CertBlob content{};
        ASSERT_EQ(verifyExt(&core_, &in, &content, record.get()), 0);
        cert_MemFree(content.data);
        EXPECT_STREQ(reinterpret_cast<char*>(record->signerResult), set_.sign.subjectDn);
        EXPECT_STREQ(record->signer.subjectDn, set_.sign.subjectDn);
        EXPECT_NE(record->signer.publicKey[0], '\0');
        EXPECT_NE(record->signer.keyUsage[0], '\0');
    }
    CertBlob content{};
    EXPECT_EQ(verifyExt(&core_, nullptr, &content, nullptr), -1);
    EXPECT_EQ(LastCode(), kErrMissingArgument);
}

TEST_F(Passthrough, CheckedForwardsRefuseMissingArguments) {
    CertBlob blob{1, reinterpret_cast<uint8_t*>(const_cast<char*>("x"))};
    CertBlob out{};
    const struct {
        const char* name;
        int result;
    } cases[] = {
        {"tv_if_cert_VerifySignedData", HOST_EXPORT(tv_if_cert_VerifySignedData)(&core_, nullptr, &out)},
        {"tv_if_cert_EncryptData", HOST_EXPORT(tv_if_cert_EncryptData)(nullptr, &blob, &out)},
        {"tv_if_cert_GetSessionKey", HOST_EXPORT(tv_if_cert_GetSessionKey)(nullptr)},
        {"tv_if_cert_Encrypt", HOST_EXPORT(tv_if_cert_Encrypt)(nullptr, &blob, &out)},
        {"tv_if_cert_EncryptFile", HOST_EXPORT(tv_if_cert_EncryptFile)(&core_, "", "a", "b")},
        {"tv_if_cert_DecryptFile", HOST_EXPORT(tv_if_cert_DecryptFile)(&core_, nullptr, "", "b")},
        {"tv_if_cert_GetCaCertififcates", HOST_EXPORT(tv_if_cert_GetCaCertififcates)(&blob, &out, nullptr)},
        {"tv_if_cert_VerifySignedFile", HOST_EXPORT(tv_if_cert_VerifySignedFile)(&core_, "", 0, &out)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, -1);
    }
    EXPECT_EQ(LastCode(), kErrMissingArgument);
}

TEST_F(Passthrough, SessionCipherAndFileCipherThroughTheLibrary) {
    ASSERT_EQ(HOST_EXPORT(tv_if_cert_GetSessionKey)(&core_), 0);
    CertBlob plain{5, reinterpret_cast<uint8_t*>(const_cast<char*>("hello"))};
    CertBlob sealed{}, opened{};
    ASSERT_EQ(HOST_EXPORT(tv_if_cert_Encrypt)(&core_, &plain, &sealed), 0);
    ASSERT_EQ(HOST_EXPORT(tv_if_cert_Decrypt)(&core_, &sealed, &opened), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(opened.data), opened.length), "hello");
    sealed.data[0] ^= 1;
    sealed.length = 3; // not a whole block
    EXPECT_EQ(HOST_EXPORT(tv_if_cert_Decrypt)(&core_, &sealed, &opened), -1);

    std::string source = RunFolder() + "\\plain.txt", sealedFile = RunFolder() + "\\sealed.p7",
                back = RunFolder() + "\\back.txt";
    ASSERT_TRUE(WriteFileBytes(source, "file content", 12));
    for (const char* password : {"file-password", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(password ? password : "(set)");
        ASSERT_EQ(HOST_EXPORT(tv_if_cert_EncryptFile)(&core_, password, source.c_str(), sealedFile.c_str()),
                  0);
        ASSERT_EQ(HOST_EXPORT(tv_if_cert_DecryptFile)(&core_, password, sealedFile.c_str(), back.c_str()), 0);
        EXPECT_EQ(ReadFileBytes(back), ReadFileBytes(source));
    }
    EXPECT_EQ(HOST_EXPORT(tv_if_cert_DecryptFile)(&core_, "other-password", sealedFile.c_str(), back.c_str()),
              TV_CORE_ERR_WRONG_PASSWORD);
}

TEST_F(Passthrough, LastErrorMessageOfRecordedCodeAndRetiredNames) {
    auto message = HOST_EXPORT(tv_if_GetLastErrorMsg);
    LogErrorReport(kCompInterface, kErrRecorded, "the recorded message");
    std::string text = message();
    EXPECT_LE(text.size(), 256u);
    const std::string tail = "\n\n[the recorded message]";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    LogErrorReport(kCompInterface, kErrRecorded, std::string(300, 'm').c_str());
    EXPECT_EQ(std::strlen(message()), 256u);
    LogErrorReport(kCompInterface, kErrMissingArgument, "other");
    EXPECT_STREQ(message(), GetErrorMessage(kErrMissingArgument));

    EXPECT_EQ(HOST_EXPORT(tv_if_EncryptPrivateKey)(), 0);
    EXPECT_EQ(LastCode(), kErrRetired);
    EXPECT_EQ(HOST_EXPORT(tv_if_DecryptPrivateKey)(), 0);
    for (const char* name : {"tv_if_ShowMsg", "tv_if_SetOldCertUpdateMode", "tv_if_cert_set_static_context",
                             "tv_if_cert_static_context", "tv_if_cert_static_contextV2",
                             "tv_if_cert_static_context_release", "tv_if_set_static_context"})
        EXPECT_EQ(Export<int(__cdecl*)()>(name)(), -1) << name;
}

TEST(PassthroughRules, RecordChoiceHexAndRecordedMessage) {
    uint8_t record[16] = {};
    EXPECT_FALSE(RecordAsksForChoice(record));
    record[4] = 1;
    std::memcpy(record + 8, "PkCs7", 6);
    EXPECT_TRUE(RecordAsksForCms(record));
    std::memcpy(record + 8, "PKCS7X", 7);
    EXPECT_FALSE(RecordAsksForCms(record));
    EXPECT_TRUE(RecordAsksForChoice(record));

    uint8_t bytes[4] = {};
    EXPECT_EQ(HexToBytes("00ff7A", bytes, sizeof bytes), 3u);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x7A);
    EXPECT_EQ(HexToBytes("0102030405", bytes, sizeof bytes), 4u); // never past the field
    EXPECT_EQ(HexToBytes("0g", bytes, sizeof bytes), 0u);

    char out[513];
    FormatRecordedMessage("text", "why", out, sizeof out);
    EXPECT_STREQ(out, "text\n\n[why]");
}

} // namespace
} // namespace tarvo::test
