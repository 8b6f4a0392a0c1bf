// App signing as a host calls it, through the signing gateway stand-in that
// really signs.
#include "tests/support/host.h"

#include "tarvoif.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using SignServiceFn = decltype(&tv_if_PocketkeyApp_SignService);
using MsgGetTokenFn = decltype(&tv_if_MsgGetToken);
using SetServiceFn = decltype(&tv_if_Set_AppSignServiceSerVerIPNPort);
using LastErrorFn = decltype(&tv_if_GetLastErrorCode);
using MemFreeFn = decltype(&tv_if_MemFree);
using Pem2BinFn = decltype(&tv_if_PEM2BIN);
using SetModeFn = void(__cdecl*)(int);
using LastCallFn = uint32_t(__cdecl*)(char*, uint32_t, uint32_t*, uint32_t*);

enum GatewayMode { kSign = 0, kCancel = 1, kError = 2, kEmpty = 3, kGarbage = 4 };
const char kSignerDn[] = "cn=Pocketkey Test User,ou=Smartphone,o=Tarvo Example,c=KR";

class AppSignTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib_.loaded());
        ASSERT_TRUE(gateway_.loaded());
        sign_ = lib_.Get<SignServiceFn>("tv_if_PocketkeyApp_SignService");
        lastError_ = lib_.Get<LastErrorFn>("tv_if_GetLastErrorCode");
        memFree_ = lib_.Get<MemFreeFn>("tv_if_MemFree");
        pem2bin_ = lib_.Get<Pem2BinFn>("tv_if_PEM2BIN");
        setMode_ = gateway_.Get<SetModeFn>("dev_GatewaySetMode");
        lastCall_ = gateway_.Get<LastCallFn>("dev_GatewayLastCall");
        ASSERT_TRUE(sign_ && lastError_ && memFree_ && pem2bin_ && setMode_ && lastCall_);
        setMode_(kSign);
        context_ = std::make_unique<SD_API_CONTEXT_NEW>();
        std::memset(context_.get(), 0, sizeof *context_);
        std::memset(&result_, 0, sizeof result_);
    }

    void TearDown() override { memFree_(result_.signedText); }

    PocketkeySignRequest Request(uint32_t opcode, const std::string& data) {
        data_ = data;
        PocketkeySignRequest r;
        std::memset(&r, 0, sizeof r);
        r.opcode = opcode;
        std::strcpy(r.pathPart1, "v1");
        std::strcpy(r.pathPart2, "sign");
        std::strcpy(r.pathPart3, "doc");
        r.data = reinterpret_cast<const uint8_t*>(data_.c_str());
        r.dataLength = static_cast<uint32_t>(data_.size());
        r.serverChoice = 1;
        return r;
    }

    std::string Decoded(const std::string& pem) {
        uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (pem2bin_(pem.c_str(), &bytes, &length) != 1) return {};
        std::string out(reinterpret_cast<char*>(bytes), length);
        memFree_(bytes);
        return out;
    }

    // Both stay loaded until the process ends: two static copies of OpenSSL
    // (the crypto core stand-in's and the gateway stand-in's) must not see
    // one of them unloaded while the other lives.
    static tarvo::test::LoadedLibrary& Library(const char* name) {
        return *new tarvo::test::LoadedLibrary(name);
    }
    tarvo::test::LoadedLibrary& lib_ = Library("TarvoIF.dll");
    tarvo::test::LoadedLibrary& gateway_ = Library("tvpcgateway.dll");
    SignServiceFn sign_ = nullptr;
    LastErrorFn lastError_ = nullptr;
    MemFreeFn memFree_ = nullptr;
    Pem2BinFn pem2bin_ = nullptr;
    SetModeFn setMode_ = nullptr;
    LastCallFn lastCall_ = nullptr;
    std::unique_ptr<SD_API_CONTEXT_NEW> context_;
    PocketkeySignResult result_;
    std::string data_;
};

TEST_F(AppSignTest, SignedByTheAppIntoTheContext) {
    ASSERT_EQ(sign_(0, Request(1, "transfer 10,000 won"), 0, context_.get(), &result_), 0) << lastError_();
    EXPECT_EQ(context_->sign.medium, 8);
    EXPECT_GT(context_->sign.certificateLength, 0u);
    EXPECT_STREQ(context_->sign.subjectDn, kSignerDn);
    EXPECT_STREQ(context_->sign.operationText, kSignerDn);
    EXPECT_STREQ(result_.subjectDn, kSignerDn);
    ASSERT_NE(result_.signedText, nullptr);
    EXPECT_EQ(result_.signedLength, std::strlen(result_.signedText) + 1);
    EXPECT_NE(Decoded(result_.signedText).find("transfer 10,000 won"), std::string::npos);
    EXPECT_STREQ(result_.text1, "approved in the signing app");
    EXPECT_STREQ(result_.text2, "012345678901234567890123456789");
    EXPECT_EQ(result_.word1, 1u);
    EXPECT_EQ(result_.word2, 2u);
    EXPECT_STREQ(result_.text3, "20261229");
    char text[256];
    uint32_t textLength = 0, payloadLength = 0;
    EXPECT_EQ(lastCall_(text, sizeof text, &textLength, &payloadLength), 1u);
    EXPECT_STREQ(text, "transfer 10,000 won");
    EXPECT_EQ(payloadLength, 19u);
}

TEST_F(AppSignTest, TemporaryKeyTravelsWithTheData) {
    ASSERT_EQ(sign_(0, Request(1, "hello"), 1, context_.get(), &result_), 0) << lastError_();
    char text[4096];
    uint32_t textLength = 0, payloadLength = 0;
    lastCall_(text, sizeof text, &textLength, &payloadLength);
    EXPECT_EQ(std::string(text).rfind("$data=hello$pubkey=", 0), 0u) << text;
    EXPECT_EQ(textLength, payloadLength);
    EXPECT_GT(context_->sign.privateKeyLength, 0u);
    EXPECT_EQ(0, std::memcmp(&context_->sign.password, &context_->sign.newPassword, sizeof(PasswordValue)));
}

TEST_F(AppSignTest, TemplatesGetTheirPlaceholderFilled) {
    const std::string data = "PAYLOAD-BYTES-0123456789";
    ASSERT_EQ(sign_(0, Request(7, data), 0, context_.get(), &result_), 0) << lastError_();
    char text[256];
    uint32_t textLength = 0, payloadLength = 0;
    lastCall_(text, sizeof text, &textLength, &payloadLength);
    EXPECT_EQ(textLength, 44u) << "the app sees the Base64 of the payload's SHA-256";
    EXPECT_EQ(payloadLength, data.size());
    std::string content = Decoded(result_.signedText);
    EXPECT_NE(content.find(" " + data + " end"), std::string::npos);
    EXPECT_EQ(content.find("?GG"), std::string::npos);

    memFree_(result_.signedText);
    std::memset(&result_, 0, sizeof result_);
    ASSERT_EQ(sign_(0, Request(8, data), 0, context_.get(), &result_), 0) << lastError_();
    std::string signedText = result_.signedText;
    ASSERT_EQ(signedText.rfind("$r=0000$dn=", 0), 0u) << signedText;
    auto getToken = lib_.Get<MsgGetTokenFn>("tv_if_MsgGetToken");
    char* value = nullptr;
    getToken(signedText.c_str(), "$data=", &value);
    EXPECT_NE(Decoded(value).find(" " + data + " end"), std::string::npos);
    memFree_(value);
}

TEST_F(AppSignTest, RefusalsAndAppAnswers) {
    EXPECT_EQ(sign_(0, Request(3, "x"), 0, context_.get(), &result_), -1);
    EXPECT_EQ(lastError_(), 3);
    EXPECT_EQ(sign_(0, Request(1, "x"), 0, nullptr, &result_), -1);
    EXPECT_EQ(sign_(0, Request(1, "x"), 0, context_.get(), nullptr), -1);
    EXPECT_EQ(lastError_(), 3);
    struct Case {
        int mode, result, code;
    } cases[] = {{kCancel, -1, 2501}, {kError, -1, 1}, {kEmpty, -1, 1}, {kGarbage, -2, 4}};
    for (const Case& c : cases) {
        setMode_(c.mode);
        EXPECT_EQ(sign_(0, Request(1, "x"), 0, context_.get(), &result_), c.result) << c.mode;
        EXPECT_EQ(lastError_(), c.code) << c.mode;
        EXPECT_EQ(result_.signedText, nullptr);
        EXPECT_EQ(context_->sign.medium, 0);
    }
}

TEST_F(AppSignTest, TokensAndServiceAddress) {
    auto getToken = lib_.Get<MsgGetTokenFn>("tv_if_MsgGetToken");
    auto setService = lib_.Get<SetServiceFn>("tv_if_Set_AppSignServiceSerVerIPNPort");
    ASSERT_TRUE(getToken && setService);
    const char* message = "$r=0000$dn=cn=a,o=b$data=QUJD";
    struct Case {
        const char *key, *value;
    } cases[] = {{"$dn=", "cn=a,o=b"}, {"$r=", "0000"}, {"$data=", "QUJD"}, {"$x=", ""}, {"$datax", ""}};
    for (const Case& c : cases) {
        char* out = nullptr;
        EXPECT_EQ(getToken(message, c.key, &out), 0);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.value) << c.key;
        memFree_(out);
    }
    EXPECT_EQ(setService(1, nullptr, 7000), -1);
    EXPECT_EQ(setService(0, "", 7000), -1);
    EXPECT_EQ(setService(1, "127.0.0.1", 7001), 0);
}

} // namespace
