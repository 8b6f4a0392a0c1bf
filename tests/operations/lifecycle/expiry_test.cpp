// The expiry check as the selection runs it: the notice inside the last 60
// days for the authority's own classes, the warning once expired, and the
// export that reports the state without the notice.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "foundation/language.h"
#include "foundation/registry.h"
#include "operations/lifecycle/clock.h"
#include "operations/lifecycle/expiry_check.h"
#include "resources/ids.h"
#include "tests/support/host_set.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace tarvo::test {
namespace {

// Runs CheckBlockExpiration against a clock held at kNow, on certificate blocks that differ in
// time left, DN and serial. Info writes the end of validity as local time text, which the check
// has to read back before it can compare. It answers 0 outside the window, 1 inside it, 2 once
// expired, -1 for an unreadable date and 2508 when the user leaves the notice for a renewal.
// Whether the notice appears also hangs on a switch stored under the serial, which StoredSwitch
// reads. The last test calls the export of the loaded library instead, on a set issued for it.
constexpr std::int64_t kNow = 1900000000; // 2030-03-17
constexpr std::int64_t kDay = 86400;
constexpr char kOwnDn[] = "cn=한결(Hangyeol)0001,ou=server,o=Kestrelia,c=KR";
constexpr char kNoticeTitle[] = "인증서 만료공지";

// Gives the moment in the machine's own time zone: 1900000000 is 2030-03-17 17:46:40 in UTC but
// 2030-03-18 02:46:40 nine hours east. Expected texts are made here too, so the tests hold in any
// zone.
std::string LocalText(std::int64_t t) {
    __time64_t value = t;
    std::tm* local = _localtime64(&value);
    char text[32];
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d", local->tm_year + 1900, local->tm_mon + 1,
                  local->tm_mday, local->tm_hour, local->tm_min, local->tm_sec);
    return text;
}

// A negative secondsLeft gives an expired certificate. The default serial serves the tests in
// which no notice is to appear; those that show one pass a serial of their own, because the notice
// leaves a stored switch behind.
std::unique_ptr<CertificateInfo> Info(std::int64_t secondsLeft, const char* dn = kOwnDn,
                                      const char* serial = "1001") {
    auto info = std::make_unique<CertificateInfo>();
    std::snprintf(info->serial, sizeof info->serial, "%s", serial);
    std::snprintf(info->subjectDn, sizeof info->subjectDn, "%s", dn);
    std::snprintf(info->validTo, sizeof info->validTo, "%s", LocalText(kNow + secondsLeft).c_str());
    return info;
}

DWORD StoredSwitch(const char* serial) {
    // 0xFFFF stands for no stored value. It differs from both 0 and 1, so a missing key or value
    // cannot pass for a switch.
    DWORD value = 0xFFFF;
    if (const RegKey key = RegOpenConfigKey(kConfigKeyPath, "pkiclient\\EXPIRED_CERT_WARN")) {
        DWORD size = sizeof value;
        if (::RegQueryValueExA(key.get(), serial, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
            0)
            value = 0xFFFF;
    }
    return value;
}

class Expiry : public ::testing::Test {
protected:
    void SetUp() override {
        SetLifecycleClock([]() -> std::int64_t { return kNow; });
        // The Korean texts below need language 0. One test changes it to 1 and relies on this line
        // to put it back for the next.
        SetCurrentLanguage(0);
    }
    void TearDown() override { SetLifecycleClock(nullptr); }

    // For cases in which no window should come up: the driver only waits and would answer none.
    // What the check returned is passed on.
    static int Silent(const CertificateInfo& info, int show, std::uint32_t operation = 0) {
        return static_cast<int>(
            DialogDriver::Run([&] { return CheckBlockExpiration(operation, nullptr, &info, show); },
                              [](DialogDriver& d) { d.Pause(300); }));
    }
};

TEST_F(Expiry, WindowEdgesAndWhoHearsOfIt) {
    // Exactly 60 days, 5184000 seconds, gives 0, while 59.9 days, 5175360 seconds, gives 1. The
    // rows with 1 still report the nearing end although nobody is shown a notice, so the result
    // does not say whether the user was told.
    struct {
        std::int64_t left;
        const char* dn;
        int show;
        int expected;
    } cases[] = {
        {60 * kDay, kOwnDn, 1, 0}, // 60 days is outside the window
        {90 * kDay, kOwnDn, 1, 0},
        {59 * kDay + kDay * 9 / 10, "cn=x,ou=personal,o=Kestrelia,c=KR", 1, 1}, // personal class: no notice
        {10 * kDay, "cn=x,ou=corporation4EC,o=Kestrelia,c=KR", 1, 1},
        {10 * kDay, "cn=x,o=OtherCA,c=KR", 1, 1}, // another authority
        {10 * kDay, kOwnDn, 0, 1},                // show flag off
    };
    for (const auto& c : cases)
        EXPECT_EQ(Silent(*Info(c.left, c.dn), c.show), c.expected) << c.left << " " << c.dn;
    // Operation 4 with a certificate a day past its end gives 0, where operation 0 would give 2
    // and a warning.
    EXPECT_EQ(Silent(*Info(-kDay), 1, 4), 0) << "a renewal is never held up";
    auto broken = Info(kDay);
    std::strcpy(broken->validTo, "not a time");
    EXPECT_EQ(Silent(*broken, 1), -1);
}

TEST_F(Expiry, NoticeShowsDaysAndTimesAndItsBoxSilencesThatCertificate) {
    auto info = Info(59 * kDay + kDay * 9 / 10, kOwnDn, "2002");
    std::string shown;
    int result = static_cast<int>(
        DialogDriver::Run([&] { return CheckBlockExpiration(0, nullptr, info.get(), 1); },
                          [&](DialogDriver& d) {
                              HWND w = d.WaitForDialog(kNoticeTitle);
                              // The text is read while the notice is still open; after IDOK its
                              // controls are gone.
                              shown = DialogDriver::Text(w, IDC_EXPIRE_MESSAGE);
                              ::SendMessageA(::GetDlgItem(w, IDC_EXPIRE_NO_MORE), BM_CLICK, 0, 0);
                              d.Screenshot(w, "expiry-notice");
                              d.Click(w, IDOK);
                          }));
    EXPECT_EQ(result, 1);
    // Days are cut to whole ones: 59.9 days left is shown as 59.
    EXPECT_NE(shown.find("앞으로 59 일 남았습니다."), std::string::npos) << shown;
    EXPECT_NE(shown.find(LocalText(kNow)), std::string::npos) << shown;
    EXPECT_NE(shown.find(info->validTo), std::string::npos) << shown;
    // Ticking the box stores 0 under this serial, so the second check of the same block gives 1
    // with no window.
    EXPECT_EQ(StoredSwitch("2002"), 0u);
    EXPECT_EQ(Silent(*info, 1), 1) << "the switch keeps the notice away";

    // Without the box the switch keeps its default, written back on reading.
    auto other = Info(30 * kDay, kOwnDn, "2003");
    SetCurrentLanguage(1);
    result =
        static_cast<int>(DialogDriver::Run([&] { return CheckBlockExpiration(0, nullptr, other.get(), 1); },
                                           [&](DialogDriver& d) {
                                               HWND w = d.WaitForDialog("");
                                               shown = DialogDriver::Text(w, IDC_EXPIRE_MESSAGE);
                                               d.Click(w, IDOK);
                                           }));
    EXPECT_EQ(result, 1);
    EXPECT_NE(shown.find("Certificate will be expired in 30 days."), std::string::npos) << shown;
    EXPECT_EQ(StoredSwitch("2003"), 1u);
}

TEST_F(Expiry, RenewalChosenAtTheNoticeIs2508) {
    auto info = Info(5 * kDay, kOwnDn, "2004");
    LastErrorCode = 0;
    int result =
        static_cast<int>(DialogDriver::Run([&] { return CheckBlockExpiration(0, nullptr, info.get(), 1); },
                                           [&](DialogDriver& d) {
                                               HWND w = d.WaitForDialog(kNoticeTitle);
                                               // Escape reaches a dialog as IDCANCEL. Leaving the
                                               // notice this way gives 2508, where IDOK gives 1.
                                               d.Key(w, VK_ESCAPE);
                                           }));
    EXPECT_EQ(result, 2508);
    EXPECT_EQ(LastErrorCode, 2508);
}

TEST_F(Expiry, ExpiredWarnsEvenWithoutTheShowFlag) {
    // A certificate whose end is this very second already counts as expired, just as one a day
    // past it does.
    for (std::int64_t left : {std::int64_t{0}, -kDay}) {
        auto info = Info(left);
        std::string text;
        int result = static_cast<int>(DialogDriver::Run(
            [&] { return CheckBlockExpiration(0, nullptr, info.get(), 0); },
            [&](DialogDriver& d) {
                HWND box = d.WaitForMessageBox("인증서가 만료되었습니다.");
                EXPECT_EQ(DialogDriver::Title(box), "인증서 만료");
                EXPECT_TRUE(::GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) << "system modal";
                text = DialogDriver::Describe(box);
                d.Answer(box);
            }));
        EXPECT_EQ(result, 2) << left;
        // The return value is the state, 2, while the error code is 2001; a host may look at
        // either.
        EXPECT_EQ(LastErrorCode, 2001);
        EXPECT_NE(text.find(std::string("[ ") + kOwnDn + " ]"), std::string::npos) << text;
    }
}

TEST(CertificateStatus, ExportGivesTheStateAndRefusesANullBlock) {
    // Stands outside the Expiry fixture, so the clock is not held at kNow. The error is read
    // through the library's own export rather than the test program's LastErrorCode.
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    auto status = library.Get<int(__cdecl*)(const CertKeySetBlock*)>("tv_if_CertificateStatus");
    auto lastError = library.Get<int(__cdecl*)()>("tv_if_GetLastErrorCode");
    ASSERT_TRUE(status && lastError);
    EXPECT_EQ(status(nullptr), -1);
    EXPECT_EQ(lastError(), 3);

    auto set = NewHostSet();
    ASSERT_EQ(IssueSet(*set, "REF-0601", "cn=상태(Status)0601,ou=personal,o=Kestrelia,c=KR"), 1);
    EXPECT_EQ(status(&set->sign), 0) << "a freshly issued certificate";
    // Spoils the head of the encoding and leaves certificateLength as it was. An unreadable
    // certificate gives -1, the same as a null block.
    std::memset(set->sign.certificate, 0x30, 16);
    EXPECT_EQ(status(&set->sign), -1);
}

} // namespace
} // namespace tarvo::test
