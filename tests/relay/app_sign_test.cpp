// App signing as a host calls it, through the signing gateway stand-in that
// really signs.
#include "relay/appsign/app_sign.h"
#include "relay/primitives/base64.h"
#include "resources/ids.h"
#include "tests/support/host_set.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host.h"

#include "tarvoif.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using SignServiceFn = decltype(&tv_if_PocketkeyApp_SignService);
using MsgGetTokenFn = decltype(&tv_if_MsgGetToken);
using SetServiceFn = decltype(&tv_if_Set_AppSignServiceSerVerIPNPort);
using LastErrorFn = decltype(&tv_if_GetLastErrorCode);
using MemFreeFn = decltype(&tv_if_MemFree);
using Pem2BinFn = decltype(&tv_if_PEM2BIN);
using SetModeFn = void(__cdecl*)(int);
using SetCertificateSizeFn = void(__cdecl*)(uint32_t);
using LastCallFn = uint32_t(__cdecl*)(char*, uint32_t, uint32_t*, uint32_t*);

enum GatewayMode { kSign = 0, kCancel = 1, kError = 2, kEmpty = 3, kGarbage = 4, kLongPlaceholder = 5 };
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
        setCertificateSize_ = gateway_.Get<SetCertificateSizeFn>("dev_GatewaySetCertificateSize");
        ASSERT_TRUE(sign_ && lastError_ && memFree_ && pem2bin_ && setMode_ && lastCall_ &&
                    setCertificateSize_);
        setMode_(kSign);
        setCertificateSize_(0);
        context_ = tarvo::test::NewHostSet();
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
    SetCertificateSizeFn setCertificateSize_ = nullptr;
    tarvo::test::HostSet context_;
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

// What a watcher saw of the please-wait window while the library was busy.
struct ProgressSeen {
    std::string text;
    int dark = 0, light = 0; // pixels of the text's area on the screen
    std::string picture;
};

// Dark and light pixels of a screen area, read as a screenshot reads them.
void CountShades(const RECT& r, ProgressSeen& seen) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    ::GdiFlush();
    const auto* pixel = static_cast<const std::uint8_t*>(bits);
    for (int i = 0; i < w * h; ++i, pixel += 4)
        (pixel[0] + pixel[1] + pixel[2] < 3 * 128 ? seen.dark : seen.light)++;
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

// The library's thread is inside the core while the window is up and paints
// nothing then: what the screen shows is what was painted before. The window
// is looked at for as long as it stays, and the best look is kept.
void WatchForProgress(const std::atomic<bool>& done, ProgressSeen& seen) {
    while (!done) {
        for (HWND w : tarvo::test::ProcessWindows()) {
            HWND text = ::GetDlgItem(w, IDC_DELAY_TEXT);
            if (!text) continue;
            // Its thread answers no message now: read the text the window keeps.
            wchar_t wide[128] = {};
            ::InternalGetWindowText(text, wide, 128);
            char narrow[256] = {};
            ::WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
            seen.text = narrow;
            RECT r{};
            ::GetWindowRect(text, &r);
            ProgressSeen look;
            CountShades(r, look);
            if (std::min(look.dark, look.light) > std::min(seen.dark, seen.light)) {
                seen.dark = look.dark;
                seen.light = look.light;
                seen.picture = tarvo::test::DialogDriver::Capture(w, "app_sign_progress");
            }
        }
        ::Sleep(5);
    }
}

TEST_F(AppSignTest, TemporaryKeyIsMadeUnderAPaintedPleaseWaitWindow) {
    std::atomic<bool> done{false};
    ProgressSeen seen;
    std::thread watcher(WatchForProgress, std::cref(done), std::ref(seen));
    const int rc = sign_(0, Request(1, "hello"), 1, context_.get(), &result_);
    done = true;
    watcher.join();
    ASSERT_EQ(rc, 0) << lastError_();
    ASSERT_EQ(seen.text, "임시 키(Key)쌍을 생성중입니다...")
        << "no please-wait window while the pair was made";
    EXPECT_GT(seen.dark, 20) << "the text was not painted";
    EXPECT_GT(seen.light, 20) << "the text's area was not painted";
    EXPECT_NE(seen.picture, "");
    for (HWND w : tarvo::test::ProcessWindows())
        EXPECT_EQ(::GetDlgItem(w, IDC_DELAY_TEXT), nullptr) << "the window stays after the pair was made";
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

// What the app signed but the library cannot hand on whole: a certificate
// past the context's field, a placeholder longer than the data to put in it.
TEST_F(AppSignTest, ResultsThatDoNotFitAreRefused) {
    struct Case {
        uint32_t opcode, certificateSize;
        int mode, result;
    } cases[] = {
        {1, 2048, kSign, 0},          {1, 2049, kSign, -2},         {7, 2049, kSign, -2},
        {7, 0, kLongPlaceholder, -2}, {8, 0, kLongPlaceholder, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "opcode " << c.opcode << ", certificate " << c.certificateSize
                                          << ", mode " << c.mode);
        setMode_(c.mode);
        setCertificateSize_(c.certificateSize);
        std::memset(context_.get(), 0, sizeof *context_);
        memFree_(result_.signedText);
        std::memset(&result_, 0, sizeof result_);
        EXPECT_EQ(sign_(0, Request(c.opcode, "PAYLOAD-0123456789"), 0, context_.get(), &result_), c.result)
            << lastError_();
        if (c.result == 0) {
            EXPECT_EQ(context_->sign.certificateLength, 2048u);
            EXPECT_STREQ(context_->sign.subjectDn, kSignerDn);
            EXPECT_NE(result_.signedText, nullptr);
            continue;
        }
        EXPECT_EQ(lastError_(), 1008);
        EXPECT_EQ(result_.signedText, nullptr);
        EXPECT_EQ(result_.subjectDn[0], '\0');
        if (c.certificateSize > 2048) {
            EXPECT_EQ(context_->sign.medium, 0);
            EXPECT_EQ(context_->sign.certificateLength, 0u);
        }
    }
}

// The template on its own, where a text's length is not its string's: the
// filled text never runs past the length the caller gave, terminator kept.
TEST(SignTemplate, FilledOnlyWhereItFits) {
    using tarvo::relay::Base64Encode;
    const std::string plain = "ab ?GG? cd";
    const std::string encoded = Base64Encode(plain.data(), plain.size());
    const std::string filled = Base64Encode("ab WXYZ cd", 10);
    struct Case {
        std::string text;
        std::size_t spare; // bytes of the text's length past its string, terminator included
        const char* data;
        int mode, result;
        std::string after;
    } cases[] = {
        {encoded, 1, "WXYZ", 0, 0, filled},
        {encoded, 1, "WX", 0, -2, encoded},
        {encoded, 0, "WXYZ", 0, -2, encoded},
        {"$r=0000$data=" + encoded, 1, "WXYZ", 1, 0, "$r=0000$data=" + filled},
        {"$r=0000$data=" + encoded, 0, "WXYZ", 1, -2, "$r=0000$data=" + encoded},
        {"$r=0000$data=" + encoded + "$x=1", 1, "WXYZ", 1, 0, "$r=0000$data=" + filled + "$x=1"},
    };
    for (const Case& c : cases) {
        // The text and, past the length given, bytes the template must leave alone.
        const std::string rest = std::string(1, c.spare ? '\0' : '#') + "#####";
        std::string buffer = c.text + rest;
        EXPECT_EQ(tarvo::relay::FillSignTemplate(buffer.data(), c.text.size() + c.spare,
                                                 reinterpret_cast<const std::uint8_t*>(c.data),
                                                 std::strlen(c.data), c.mode),
                  c.result)
            << c.text << " " << c.data;
        EXPECT_EQ(buffer, c.after + rest) << c.text << " " << c.data;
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
