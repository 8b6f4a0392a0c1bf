// PKCS#12 files from the host's openssl through the exports: read into a
// context, stored as a disk set, used to sign, and exported again. The
// script that runs this program made the files and checks what it leaves.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "tarvoif.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/host_suite.h"

namespace tarvo::test {
namespace {

std::string InRun(const char* name) {
    return RunFolder() + "\\" + name;
}

bool Exists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Pkcs12 : public HostSuite {
protected:
    static int Read(const char* file, SD_API_CONTEXT_NEW& context) {
        return HOST_EXPORT(tv_if_cert_SetContextbyReadP12)(InRun(file).c_str(), &context, kSetPassword);
    }
    // The set's folder as the store makes it.
    static std::string StoredFolder(const SD_API_CONTEXT_NEW& context) {
        char* home = cert_CaHomeDirectory(TV_CA_OWN, TV_MEDIUM_HARDDISK, 0);
        std::string folder = std::string(home ? home : "") + "\\User\\" + context.sign.subjectDn;
        cert_MemFree(home);
        return folder;
    }
};

TEST_F(Pkcs12, AFileFromOpensslImportsStoresSignsAndExportsAgain) {
    // The file's password goes in at the import and the export; no block the
    // library gives back on the way holds it.
    ASSERT_GT(WatchAllocations(library_->handle()), 0);
    ASSERT_TRUE(LookInFreedBlocksFor(kSetPassword));
    SD_API_CONTEXT_NEW context{};
    ASSERT_EQ(Read("user.p12", context), 0);
    EXPECT_EQ(context.keySetKind, static_cast<uint32_t>(TV_KEYSET_SIGN_ONLY));
    EXPECT_EQ(context.caId, TV_CA_PKCS12);
    EXPECT_EQ(context.sign.medium, TV_MEDIUM_HARDDISK);
    EXPECT_EQ(context.sign.targetMedium, TV_MEDIUM_HARDDISK);
    EXPECT_NE(std::strstr(context.sign.subjectDn, "Pkcs Holder()E101"), nullptr) << context.sign.subjectDn;
    EXPECT_STREQ(context.sign.location, context.sign.subjectDn);
    EXPECT_GT(context.sign.privateKeyLength, 0u);

    ASSERT_EQ(HOST_EXPORT(tv_if_StoreContextP12)(&context), 0);
    const std::string folder = StoredFolder(context);
    EXPECT_EQ(ReadFileBytes(folder + "\\signCert.der"),
              std::vector<uint8_t>(context.sign.certificate,
                                   context.sign.certificate + context.sign.certificateLength));
    EXPECT_EQ(ReadFileBytes(folder + "\\signPri.key").size(), context.sign.privateKeyLength);

    CertBlob signature{};
    ASSERT_EQ(SignMessage(context.sign, signature), 0);
    WriteFileBytes(InRun("signed-p12.der"), signature.data, signature.length);
    Release(signature);

    const CertBlob key{context.sign.privateKeyLength, context.sign.privateKey};
    const CertBlob certificate{context.sign.certificateLength, context.sign.certificate};
    CertBlob pkcs12{};
    ASSERT_EQ(HOST_EXPORT(tv_if_cert_exportp12)(kSetPassword, &key, &certificate, &pkcs12), 0);
    WriteFileBytes(InRun("exported.p12"), pkcs12.data, pkcs12.length);
    HOST_EXPORT(tv_if_cert_MemFree)(pkcs12.data);
    EXPECT_EQ(FreedBlocksWithSecret(), 0) << "freed blocks that held the file's password";
    LookInFreedBlocksFor(nullptr);
}

// A DN names the set's folder: one that is no plain folder name is refused
// before anything is written.
TEST_F(Pkcs12, ASubjectThatIsNoFolderNameIsNotStored) {
    SD_API_CONTEXT_NEW context{};
    ASSERT_EQ(Read("slash.p12", context), 0);
    ASSERT_NE(std::strchr(context.sign.subjectDn, '\\'), nullptr) << context.sign.subjectDn;
    EXPECT_EQ(HOST_EXPORT(tv_if_StoreContextP12)(&context), -1);
    EXPECT_EQ(LastCode(), 4);
    char* home = cert_CaHomeDirectory(TV_CA_OWN, TV_MEDIUM_HARDDISK, 0);
    const std::string escaped = std::string(home ? home : "") + "\\Escaped";
    cert_MemFree(home);
    EXPECT_FALSE(Exists(escaped));
    EXPECT_FALSE(Exists(escaped + "\\signPri.key"));
}

TEST_F(Pkcs12, AKeyLongerThanItsFieldLeavesTheContextAsItWas) {
    SD_API_CONTEXT_NEW context{};
    std::memset(&context, 0x5A, sizeof(context));
    SD_API_CONTEXT_NEW before = context;
    EXPECT_EQ(Read("long.p12", context), -1);
    EXPECT_EQ(LastCode(), 1008);
    EXPECT_EQ(std::memcmp(&context, &before, sizeof(context)), 0);
}

TEST_F(Pkcs12, MissingContextsAndUnreadableCertificatesFail) {
    EXPECT_EQ(HOST_EXPORT(tv_if_cert_SetContextbyReadP12)(InRun("user.p12").c_str(), nullptr, kSetPassword),
              3);
    EXPECT_EQ(HOST_EXPORT(tv_if_StoreContextP12)(nullptr), -1);
    EXPECT_EQ(LastCode(), 3);
    SD_API_CONTEXT_NEW context{};
    context.sign.certificateLength = 4;
    std::memcpy(context.sign.certificate, "junk", 4);
    EXPECT_EQ(HOST_EXPORT(tv_if_StoreContextP12)(&context), -1);
    SD_API_CONTEXT_NEW wrong{};
    EXPECT_NE(HOST_EXPORT(tv_if_cert_SetContextbyReadP12)(InRun("user.p12").c_str(), &wrong, "wrong1234pass"),
              0);
    EXPECT_EQ(wrong.sign.certificateLength, 0u);
}

} // namespace
} // namespace tarvo::test
