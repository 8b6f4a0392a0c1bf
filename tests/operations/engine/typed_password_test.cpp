// The typed password taken for a chosen row without a window: the proof, a
// wrong password, and the older key form stored again in the current one,
// with its write-back answered here.
#include "foundation/records.h"
#include "foundation/upcalls.h"
#include "operations/selection/typed_password.h"
#include "tests/standins/core_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvo::test {
namespace {

class TypedPassword : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(IssueSet(set_, "REF-T1", "cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR"), 1);
    }
    void SetUp() override {
        row = set_;
        std::memset(&row.sign.password, 0, sizeof(row.sign.password));
    }
    // The row's key opened with the set's password: its R, the plain key in plain.
    KeyRandomInfo Open(std::vector<std::uint8_t>& plain) {
        plain.resize(sizeof(row.sign.privateKey));
        std::uint32_t length = static_cast<std::uint32_t>(plain.size());
        KeyRandomInfo r{};
        EXPECT_EQ(cert_DecryptPriKey(row.sign.privateKey, row.sign.privateKeyLength, kSetPassword,
                                     plain.data(), &length, &r),
                  0);
        plain.resize(length);
        return r;
    }
    // The row's key again with R kept in the older form.
    void MakeOlderForm() {
        std::vector<std::uint8_t> plain;
        KeyRandomInfo r = Open(plain);
        r.kind = TV_R_OLD_FORM;
        row.sign.privateKeyLength = sizeof(row.sign.privateKey);
        ASSERT_EQ(cert_EncryptPriKey(plain.data(), static_cast<std::uint32_t>(plain.size()), &r, kSetPassword,
                                     row.sign.privateKey, &row.sign.privateKeyLength),
                  0);
    }
    // Each write-back the step asks for, answered with writeResult.
    static int Write(SelectionEngine&, CStatusBar*, SD_API_CONTEXT_NEW& written) {
        writtenKinds.push_back(written.keySetKind);
        return writeResult;
    }
    static inline SD_API_CONTEXT_NEW set_;
    static inline std::vector<std::uint32_t> writtenKinds;
    static inline int writeResult = 0;
    SD_API_CONTEXT_NEW row;
    SelectionEngine engine;
    static SelectionUpcalls WriteOnly() {
        SelectionUpcalls entries{};
        entries.writeSigningItems = Write;
        return entries;
    }
    ReplacedUpcalls<SelectionUpcalls> entries{WriteOnly()};
};

TEST_F(TypedPassword, TheRightPasswordBecomesTheRowsAndAWrongOneChangesNothing) {
    EXPECT_NE(TakeTypedPassword(engine, nullptr, row, "wrong-password"), 0);
    EXPECT_EQ(row.sign.password.bytes[0], 0);
    ASSERT_EQ(TakeTypedPassword(engine, nullptr, row, kSetPassword), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(row.sign.password.bytes), kSetPassword);
    // A key of the current form is not written again.
    EXPECT_TRUE(writtenKinds.empty());
}

// The key is stored in the current form whether or not its medium takes it;
// a key-management-only row is never written under the signing names.
TEST_F(TypedPassword, AnOlderKeyIsStoredAgainAndAFailedWriteStillProves) {
    for (int result : {0, -1}) {
        for (std::uint32_t kind : {std::uint32_t{TV_KEYSET_SIGN_ONLY}, std::uint32_t{TV_KEYSET_KM_ONLY}}) {
            SetUp();
            row.keySetKind = kind;
            MakeOlderForm();
            writtenKinds.clear();
            writeResult = result;
            ASSERT_EQ(TakeTypedPassword(engine, nullptr, row, kSetPassword), 0) << result << " " << kind;
            std::vector<std::uint8_t> plain;
            EXPECT_EQ(Open(plain).kind, static_cast<std::uint32_t>(TV_R_PRESENT)) << result << " " << kind;
            EXPECT_STREQ(reinterpret_cast<const char*>(row.sign.password.bytes), kSetPassword);
            const std::vector<std::uint32_t> written =
                kind == TV_KEYSET_KM_ONLY ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{kind};
            EXPECT_EQ(writtenKinds, written) << result << " " << kind;
        }
    }
    writeResult = 0;
}

} // namespace
} // namespace tarvo::test
