// The typed password taken without a window: the proof, a wrong password, and
// an older key stored again in the current form, its write-back answered here.
#include "foundation/upcalls.h"
#include "operations/selection/typed_password.h"
#include "tests/standins/core_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvo::test {
namespace {

std::vector<std::uint32_t> writtenKinds; // the key-set kind of each row written back
int writeResult = 0;

int Write(SelectionEngine&, CStatusBar*, SD_API_CONTEXT_NEW& row) {
    writtenKinds.push_back(row.keySetKind);
    return writeResult;
}

// The key's R, opened with the set's password; resealAs seals it again so.
KeyRandomInfo OpenKey(CertKeySetBlock& sign, std::uint32_t resealAs = 0) {
    std::vector<std::uint8_t> plain(sizeof(sign.privateKey));
    std::uint32_t length = static_cast<std::uint32_t>(plain.size());
    KeyRandomInfo r{};
    EXPECT_EQ(
        cert_DecryptPriKey(sign.privateKey, sign.privateKeyLength, kSetPassword, plain.data(), &length, &r),
        0);
    if (!resealAs) return r;
    KeyRandomInfo sealed = r;
    sealed.kind = resealAs;
    sign.privateKeyLength = sizeof(sign.privateKey);
    EXPECT_EQ(cert_EncryptPriKey(plain.data(), length, &sealed, kSetPassword, sign.privateKey,
                                 &sign.privateKeyLength),
              0);
    return r;
}

TEST(TypedPassword, IsProvedKeptAndAnOlderKeyStoredAgainWhateverItsWriteGives) {
    SD_API_CONTEXT_NEW set;
    ASSERT_EQ(IssueSet(set, "REF-T1", "cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR"), 1);
    std::memset(&set.sign.password, 0, sizeof(set.sign.password));
    SelectionUpcalls entries{};
    entries.writeSigningItems = Write;
    ReplacedUpcalls<SelectionUpcalls> writeHere(entries);
    SelectionEngine engine;

    SD_API_CONTEXT_NEW row = set;
    EXPECT_NE(TakeTypedPassword(engine, nullptr, row, "wrong-password"), 0);
    EXPECT_EQ(row.sign.password.bytes[0], 0);
    ASSERT_EQ(TakeTypedPassword(engine, nullptr, row, kSetPassword), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(row.sign.password.bytes), kSetPassword);
    EXPECT_TRUE(writtenKinds.empty()); // a key of the current form stays as it is

    // A key-management-only row is never written under the signing names.
    for (int result : {0, -1}) {
        for (std::uint32_t kind : {std::uint32_t{TV_KEYSET_SIGN_ONLY}, std::uint32_t{TV_KEYSET_KM_ONLY}}) {
            row = set;
            row.keySetKind = kind;
            OpenKey(row.sign, TV_R_OLD_FORM);
            writtenKinds.clear();
            writeResult = result;
            ASSERT_EQ(TakeTypedPassword(engine, nullptr, row, kSetPassword), 0) << result << " " << kind;
            EXPECT_EQ(OpenKey(row.sign).kind, static_cast<std::uint32_t>(TV_R_PRESENT))
                << result << " " << kind;
            EXPECT_EQ(writtenKinds, kind == TV_KEYSET_KM_ONLY ? std::vector<std::uint32_t>{}
                                                              : std::vector<std::uint32_t>{kind});
        }
    }
}

} // namespace
} // namespace tarvo::test
