#include "foundation/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tarvo {
namespace {

PasswordValue Text(const std::string& text) {
    PasswordValue value{};
    std::memcpy(value.bytes, text.data(), std::min(text.size(), sizeof value.bytes));
    return value;
}

PasswordValue Form(std::uint8_t first, std::uint8_t second = 0xAA) {
    PasswordValue value;
    std::memset(value.bytes, 0xAA, sizeof value.bytes);
    value.bytes[0] = first;
    value.bytes[1] = second;
    return value;
}

TEST(PasswordValue, Validity) {
    EXPECT_FALSE(IsPasswordValueValid(nullptr));
    EXPECT_FALSE(IsPasswordValueValid(&(const PasswordValue&)PasswordValue{}));
    struct {
        std::size_t length;
        bool valid;
    } texts[] = {{7, false}, {8, true}, {30, true}, {31, false}, {33, false}};
    for (const auto& t : texts) {
        const PasswordValue value = Text(std::string(t.length, 'p'));
        EXPECT_EQ(IsPasswordValueValid(&value), t.valid) << t.length;
    }
    for (std::uint8_t encrypted : {2, 3, 6}) {
        const PasswordValue value = Form(encrypted);
        EXPECT_TRUE(IsPasswordValueValid(&value)) << int(encrypted);
    }
}

TEST(PasswordValue, CopyByForm) {
    struct {
        PasswordValue source;
        int result;
        std::size_t copied; // bytes of the destination that come from the source
    } cases[] = {
        {Text("password1"), 1, 10},
        {Text(std::string(32, 'x')), 1, 33}, // fits with its terminator
        {Text(std::string(40, 'x')), 1, 32}, // no terminator: first 32 bytes only
        {Form(2), 1, 17},
        {Form(3), 1, 33},
        {Form(6), 1, 33},
        {Form(4, 5), 1, 7},
        {Form(4, 31), 1, 33},
        {Form(4, 32), 0, 0},
        {Form(5), 0, 32}, // unknown form: text of at most 32 bytes, result 0
        {Form(200), 0, 32},
        {PasswordValue{}, 0, 0},
    };
    for (const auto& c : cases) {
        PasswordValue destination;
        std::memset(destination.bytes, 0x55, sizeof destination.bytes);
        EXPECT_EQ(CopyPasswordValue(&destination, &c.source), c.result) << int(c.source.bytes[0]);
        for (std::size_t i = 0; i < sizeof destination.bytes; ++i)
            ASSERT_EQ(destination.bytes[i], i < c.copied ? c.source.bytes[i] : 0x55)
                << "form " << int(c.source.bytes[0]) << " byte " << i;
    }
    PasswordValue destination{};
    EXPECT_EQ(CopyPasswordValue(&destination, nullptr), 0);
}

TEST(Records, KnownMediaTypes) {
    for (int medium = 0; medium < 256; ++medium) {
        const bool known = (medium >= 1 && medium <= 7) || medium == 15 || medium > 128;
        EXPECT_EQ(IsKnownMediaType(static_cast<std::uint8_t>(medium)), known) << medium;
    }
}

class ContextTest : public ::testing::Test {
protected:
    static void Fill(CertKeySetBlock& block, const char* dn) {
        std::strcpy(block.location, "set");
        std::strcpy(block.subjectDn, dn);
        block.certificateLength = 10;
        block.privateKeyLength = 10;
    }
    SD_API_CONTEXT_NEW context{};
};

TEST_F(ContextTest, CompleteByKind) {
    EXPECT_FALSE(IsContextComplete(nullptr));
    EXPECT_FALSE(IsContextComplete(&context));
    Fill(context.sign, "cn=a");
    EXPECT_TRUE(IsContextComplete(&context));
    context.sign.location[0] = '\0';
    EXPECT_FALSE(IsContextComplete(&context));
    context.sign.location[0] = 's';

    context.keySetKind = TV_KEYSET_BOTH;
    EXPECT_FALSE(IsContextComplete(&context));
    Fill(context.km, "cn=a");
    EXPECT_TRUE(IsContextComplete(&context));
    context.km.privateKeyLength = 0;
    EXPECT_FALSE(IsContextComplete(&context)) << "a whole signing block is not enough";
}

// A length past its field is no key or certificate at all: a context that
// claims one names no set, so an operation selects one instead.
TEST_F(ContextTest, ALengthPastItsFieldIsNone) {
    Fill(context.sign, "cn=a");
    for (uint32_t length : {2049u, 0x80000000u, 0xFFFFFFFFu}) {
        context.sign.privateKeyLength = length;
        EXPECT_FALSE(IsContextComplete(&context)) << length;
        context.sign.privateKeyLength = 10;
        context.sign.certificateLength = length;
        EXPECT_FALSE(IsContextComplete(&context)) << length;
        context.sign.certificateLength = 10;
    }
    EXPECT_TRUE(IsContextComplete(&context));
}

// The library's copy of a host's record: every text ends in its field, and
// lengths past their fields are dropped.
TEST_F(ContextTest, AdmittingEndsTextsAndDropsLengthsPastTheirFields) {
    std::memset(&context, 'A', sizeof context);
    AdmitContext(context);
    for (const CertKeySetBlock* b : {&context.sign, &context.km}) {
        EXPECT_EQ(std::strlen(b->location), sizeof b->location - 1);
        EXPECT_EQ(std::strlen(b->subjectDn), sizeof b->subjectDn - 1);
        EXPECT_EQ(std::strlen(b->operationText), sizeof b->operationText - 1);
        EXPECT_EQ(std::strlen(b->driverModule), sizeof b->driverModule - 1);
        EXPECT_EQ(std::strlen(b->cardPin), sizeof b->cardPin - 1);
        EXPECT_EQ(std::strlen(b->referenceNumber), sizeof b->referenceNumber - 1);
        EXPECT_EQ(std::strlen(b->authorisationCode), sizeof b->authorisationCode - 1);
        EXPECT_EQ(b->privateKeyLength, 0u);
        EXPECT_EQ(b->certificateLength, 0u);
    }
}

TEST_F(ContextTest, MirrorCopiesTheSigningBlock) {
    Fill(context.sign, "cn=signer");
    std::strcpy(context.sign.cardPin, "1234");
    context.sign.password = Text("signpass1");
    context.sign.newPassword = Text("newpass12");
    std::strcpy(context.sign.driverModule, "driver.dll");
    std::strcpy(context.sign.operationText, "KM_ONLY");
    context.sign.medium = TV_MEDIUM_USBKEY;
    context.sign.targetMedium = TV_MEDIUM_HARDDISK;
    context.km.certificateLength = 77;
    context.km.password = Text("kmownpass");

    MirrorSigningBlock(context, kOpRenew);
    EXPECT_STREQ(context.km.cardPin, "1234");
    EXPECT_STREQ(reinterpret_cast<const char*>(context.km.password.bytes), "signpass1");
    EXPECT_STREQ(reinterpret_cast<const char*>(context.km.newPassword.bytes), "newpass12");
    EXPECT_STREQ(context.km.location, "set");
    EXPECT_STREQ(context.km.driverModule, "driver.dll");
    EXPECT_STREQ(context.km.subjectDn, "cn=signer");
    EXPECT_STREQ(context.km.operationText, "KM_ONLY");
    EXPECT_EQ(context.km.medium, TV_MEDIUM_USBKEY);
    EXPECT_EQ(context.km.targetMedium, TV_MEDIUM_HARDDISK);
    EXPECT_EQ(context.km.certificateLength, 77u) << "the key-management pair itself stays";
}

TEST_F(ContextTest, PasswordChangeKeepsAValidKeyManagementPassword) {
    context.sign.password = Text("signpass1");
    context.km.password = Text("kmownpass");
    MirrorSigningBlock(context, kOpChangePassword | kOpNeverTakeLoneSet);
    EXPECT_STREQ(reinterpret_cast<const char*>(context.km.password.bytes), "kmownpass");

    context.km.password = Text("short");
    MirrorSigningBlock(context, kOpChangePassword);
    EXPECT_STREQ(reinterpret_cast<const char*>(context.km.password.bytes), "signpass1");
}

} // namespace
} // namespace tarvo
