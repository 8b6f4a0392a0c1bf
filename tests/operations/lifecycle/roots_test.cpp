// The accredited roots: installed under their file names after one
// confirmation, refused, and a file that cannot be written.
#include "tarvoif.h"

#include "foundation/files.h"
#include "operations/lifecycle/clock.h"
#include "operations/lifecycle/root_certs.h"
#include "outside/TarvoCM.h"
#include "resources/ids.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvo::test {
namespace {

constexpr char kRootDialog[] = "최상위인증기관";

std::string AnyCaHome() {
    char* folder = cert_CaHomeDirectory(TV_CA_ANY, TV_MEDIUM_HARDDISK, 3);
    std::string home = folder ? folder : "";
    if (folder) cert_MemFree(folder);
    return home;
}

std::vector<uint8_t> FixtureDer(const char* name) {
    std::vector<uint8_t> pem = ReadFileBytes(std::string(TARVO_FIXTURES) + "\\" + name);
    pem.push_back(0);
    CertBlob der{};
    EXPECT_EQ(cert_Pem2Bin(reinterpret_cast<const char*>(pem.data()), &der), 0) << name;
    std::vector<uint8_t> bytes(der.data, der.data + der.length);
    cert_MemFree(der.data);
    return bytes;
}

bool Exists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Roots : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.loaded());
        setCompatible_ = library_.Get<decltype(setCompatible_)>("tv_if_SetApiCompatibleMode");
        verify_ = library_.Get<decltype(verify_)>("tv_if_VerifyRootCertUserConfirm");
        lastError_ = library_.Get<decltype(lastError_)>("tv_if_GetLastErrorCode");
        ASSERT_TRUE(setCompatible_ && verify_ && lastError_);
        home_ = AnyCaHome();
        ASSERT_FALSE(home_.empty());
        RemoveDirEx(home_.c_str(), 0);
        SetLifecycleClock(nullptr);
    }
    void TearDown() override { SetLifecycleClock(nullptr); }

    std::string First() const { return home_ + "\\" + kFirstRootFile; }
    std::string Second() const { return home_ + "\\" + kSecondRootFile; }

    // Runs call; the script answers the one confirmation with button and
    // keeps its text.
    int Confirmed(const std::function<int()>& call, int button, std::string* text = nullptr) {
        return static_cast<int>(DialogDriver::Run([&] { return call(); },
                                                  [&](DialogDriver& d) {
                                                      HWND w = d.WaitForDialog(kRootDialog);
                                                      if (text) *text = DialogDriver::Text(w, IDC_ROOT_TEXT);
                                                      d.Screenshot(w, "root-confirm");
                                                      d.Click(w, button);
                                                      d.WaitGone(w);
                                                      d.Pause(300); // no second dialog
                                                  }));
    }
    // Runs call while watching that no window comes up.
    int Silent(const std::function<int()>& call) {
        return static_cast<int>(
            DialogDriver::Run([&] { return call(); }, [](DialogDriver& d) { d.Pause(300); }));
    }

    LoadedLibrary library_;
    int(__cdecl* setCompatible_)(int) = nullptr;
    int(__cdecl* verify_)(const CertBlob*, int) = nullptr;
    int(__cdecl* lastError_)() = nullptr;
    std::string home_;
};

TEST_F(Roots, BothNationalRootsInstallAfterOneConfirmation) {
    std::string text;
    EXPECT_EQ(Confirmed([&] { return setCompatible_(0); }, IDOK, &text), 0);
    EXPECT_NE(text.find("[SHA 256]\r\n   "), std::string::npos) << text;
    EXPECT_NE(text.find(" [SHA256]\r\n   "), std::string::npos)
        << "the second root in the same text: " << text;
    EXPECT_EQ(ReadFileBytes(First()), FixtureDer("national-root-1.pem"));
    EXPECT_EQ(ReadFileBytes(Second()), FixtureDer("national-root-4.pem"));

    EXPECT_EQ(Silent([&] { return setCompatible_(0); }), 0) << "both present: nothing is asked";

    // Only the missing one is offered and written again.
    ASSERT_EQ(DeleteFileForce(First().c_str()), 0);
    EXPECT_EQ(Confirmed([&] { return setCompatible_(0); }, IDOK, &text), 0);
    EXPECT_EQ(text.find("SHA256"), std::string::npos) << text;
    EXPECT_EQ(ReadFileBytes(First()), FixtureDer("national-root-1.pem"));
}

TEST_F(Roots, RefusalWritesNothingAndDropsTheOwnCaPublicFolder) {
    char* own = cert_CaHomeDirectory(TV_CA_OWN, TV_MEDIUM_HARDDISK, 3);
    ASSERT_NE(own, nullptr);
    const std::string pubs = std::string(own) + "\\Pubs";
    cert_MemFree(own);
    ASSERT_EQ(MakeDirectoryTree(pubs.c_str()), 0);

    std::vector<uint8_t> der = FixtureDer("national-root-1.pem");
    CertBlob root{static_cast<uint32_t>(der.size()), der.data()};
    EXPECT_EQ(Confirmed([&] { return verify_(&root, 2); }, IDCANCEL), -2);
    EXPECT_EQ(lastError_(), 2062);
    EXPECT_FALSE(Exists(First()));
    EXPECT_FALSE(Exists(Second()));
    EXPECT_FALSE(Exists(pubs));
}

TEST_F(Roots, ARootFileThatCannotBeWrittenIsAFailure) {
    // A folder where the file should go: the write fails after the user's OK.
    ASSERT_EQ(MakeDirectoryTree(First().c_str()), 0);
    std::vector<uint8_t> der = FixtureDer("national-root-1.pem");
    CertBlob root{static_cast<uint32_t>(der.size()), der.data()};
    EXPECT_EQ(Confirmed([&] { return verify_(&root, 1); }, IDOK), -1);
    EXPECT_NE(lastError_(), 0);
    EXPECT_NE(lastError_(), 2062);
}

TEST_F(Roots, NoOrUnreadableCertificateIsRefusedWithoutADialog) {
    std::vector<uint8_t> junk(64, 0x30);
    CertBlob bad{static_cast<uint32_t>(junk.size()), junk.data()};
    CertBlob empty{};
    EXPECT_EQ(Silent([&] { return verify_(nullptr, 1); }), -1);
    EXPECT_EQ(Silent([&] { return verify_(&empty, 1); }), -1);
    EXPECT_EQ(Silent([&] { return verify_(&bad, 1); }), -1);
    EXPECT_EQ(lastError_(), 2205);
    EXPECT_FALSE(Exists(First()));
}

// Before the second root's date the fingerprint is SHA-1 and the second root
// is not offered, whatever the mode.
TEST_F(Roots, BeforeTheSecondRootsDateOnlyTheSha1OfTheRootIsShown) {
    SetLifecycleClock([]() -> std::int64_t { return kSecondRootEpoch - 1; });
    std::vector<uint8_t> der = FixtureDer("national-root-1.pem");
    CertBlob root{static_cast<uint32_t>(der.size()), der.data()};
    std::string text;
    EXPECT_EQ(Confirmed([&] { return VerifyRootCert(&root, kRootWithSecond); }, IDOK, &text), 0);
    EXPECT_NE(text.find("[SHA 1]\r\n\r\n   "), std::string::npos) << text;
    EXPECT_EQ(text.find("SHA256"), std::string::npos) << text;
    EXPECT_TRUE(Exists(First()));
    EXPECT_FALSE(Exists(Second()));
}

TEST(RootFingerprint, PairsBlankSeparatedAndTwentyFourBytesALine) {
    std::vector<uint8_t> digest(32);
    for (unsigned i = 0; i < digest.size(); ++i) digest[i] = static_cast<uint8_t>(0xA0 + i);
    char text[256];
    FormatFingerprint(digest.data(), static_cast<uint32_t>(digest.size()), text, sizeof text);
    EXPECT_STREQ(text, "A0A1 A2A3 A4A5 A6A7 A8A9 AAAB ACAD AEAF B0B1 B2B3 B4B5 B6B7\r\n   "
                       "B8B9 BABB BCBD BEBF ");
}

} // namespace
} // namespace tarvo::test
