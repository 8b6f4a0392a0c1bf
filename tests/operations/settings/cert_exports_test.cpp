// The two certificate exports with a set issued by the crypto core's CA.
#include "tarvoif.h"

#include "tests/support/host_set.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

class CertExports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_ = tarvo::test::NewHostSet();
        ASSERT_EQ(tarvo::test::IssueSet(*set_, "REF-0101", "cn=정하나()0101,ou=personal,o=Kestrelia,c=KR"),
                  1);
        std::strcpy(reinterpret_cast<char*>(set_->sign.password.bytes), tarvo::test::kSetPassword);
        std::memset(&set_->sign.newPassword, 0, sizeof set_->sign.newPassword);
    }
    void SetUp() override {
        ASSERT_TRUE(library_.loaded());
        checkExpire_ = library_.Get<decltype(checkExpire_)>("tv_if_cert_checkexpire");
        renew_ = library_.Get<decltype(renew_)>("tv_if_CertNew_DirectCM_NoSave");
        ASSERT_TRUE(checkExpire_ && renew_);
    }
    static inline tarvo::test::HostSet set_;
    tarvo::test::LoadedLibrary library_;
    int(__cdecl* checkExpire_)(const CertKeySetBlock*) = nullptr;
    int(__cdecl* renew_)(SD_API_CONTEXT_NEW*, int) = nullptr;
};

TEST_F(CertExports, ExpiryStateOfTheBlocksCertificate) {
    EXPECT_EQ(checkExpire_(&set_->sign), 0) << "a freshly issued certificate";
    auto broken = std::make_unique<CertKeySetBlock>(set_->sign);
    std::memset(broken->certificate, 0x30, 16);
    EXPECT_EQ(checkExpire_(broken.get()), -1);
    broken->certificateLength = 0;
    EXPECT_EQ(checkExpire_(broken.get()), -1);
}

TEST_F(CertExports, RenewalReachesOnlyTheContext) {
    struct {
        int flag;
        uint8_t target;
    } cases[] = {{1, TV_MEDIUM_HARDDISK}, {0, TV_MEDIUM_CLOUD}};
    for (const auto& c : cases) {
        auto context = tarvo::test::NewHostSet(*set_);
        context->sign.medium = TV_MEDIUM_USBKEY;
        ASSERT_EQ(renew_(context.get(), c.flag), 1) << c.flag;
        EXPECT_EQ(context->sign.targetMedium, c.target);
        EXPECT_NE(context->sign.certificateLength, 0u);
        EXPECT_NE(
            std::memcmp(context->sign.certificate, set_->sign.certificate, set_->sign.certificateLength), 0)
            << "the context holds the renewed certificate";
        EXPECT_EQ(checkExpire_(&context->sign), 0);
        std::memcpy(set_.get(), context.get(), sizeof *context); // the renewed set is the one in force now
        std::strcpy(reinterpret_cast<char*>(set_->sign.password.bytes), tarvo::test::kSetPassword);
    }

    auto refused = tarvo::test::NewHostSet(*set_);
    std::strcpy(reinterpret_cast<char*>(refused->sign.password.bytes), "wrong-password");
    EXPECT_EQ(renew_(refused.get(), 1), 0);
    const auto* bytes = reinterpret_cast<const unsigned char*>(refused.get());
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof *refused, [](unsigned char b) { return b == 0; }))
        << "a refused renewal leaves the context zero-filled";
}

} // namespace
