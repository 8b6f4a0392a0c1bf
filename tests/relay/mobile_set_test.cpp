// The whole phone transfer as a host calls it: a set the user selects goes
// to the Python phone, and a set the phone uploads is stored where the user
// says, through the real selection, approval-number and storage dialogs.
#include "tests/support/host_set.h"
#include "tests/support/config.h"
#include "resources/lifecycle_ids.h"
#include "resources/selection_ids.h"
#include "tests/relay/peer_control.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host_suite.h"
#include "tests/support/storage_dialog.h"

#include "tarvoif.h"

#include <winsock2.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace tarvo::test {
namespace {

constexpr char kLoopback[] = "127.0.0.1";
constexpr char kSentDn[] = "cn=유관순()P001,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kReceivedDn[] = "cn=윤봉길()P002,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kStorageTitle[] = "저장매체 선택";
constexpr std::size_t kFieldSize = 2048;

std::string Hex(const void* data, std::size_t n) {
    static const char kHex[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 15];
    }
    return out;
}

class MobileSetTest : public HostSuite {
protected:
    static void SetUpTestSuite() {
        HostSuite::SetUpTestSuite();
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
        // No token driver is installed here: the token scan stays off, so
        // that the all-media selection asks nothing about a driver.
        SetConfig("USE_PKCS11", "f");
    }

    void SetUp() override {
        int relayPort = 0, controlPort = 0;
        ASSERT_TRUE(RelayPeerPorts(relayPort, controlPort)) << "run under tests/relay/peers/relay_peer.py";
        ASSERT_EQ(HOST_EXPORT(tv_if_Set_TradeSerVerIPNPort)(kLoopback, relayPort), 0);
        ASSERT_TRUE(control_.Connect(controlPort));
    }

    std::string Ask(const std::string& command) { return control_.Ask(command); }

    // The number the approval dialog shows, for the user to type into the phone.
    static std::string ShownNumber(HWND approval) {
        return DialogDriver::Text(approval, IDC_AUTH_PART1) + DialogDriver::Text(approval, IDC_AUTH_PART2) +
               DialogDriver::Text(approval, IDC_AUTH_PART3);
    }

    // The set stored on a medium under a DN, read back; null when none is.
    static HostSet StoredSet(std::uint8_t medium, const char* dn) {
        HostSet found;
        ForEachListed([&](const CertSetNode& n) {
            if (n.medium != medium || !n.subjectDn || std::strcmp(n.subjectDn, dn) != 0) return true;
            auto context = NewHostSet();
            if (HOST_EXPORT(tv_if_CurrentCertSetRead)(&n, context.get()) == 1) found = std::move(context);
            return !found;
        });
        return found;
    }

    PeerControl control_;
};

TEST_F(MobileSetTest, TheSelectedSetReachesThePhoneAfterItsPasswordWasProved) {
    static SD_API_CONTEXT_NEW issued{};
    ASSERT_EQ(IssueSet(issued, "REF-P001", kSentDn), 1);
    const std::string number = Ask("PHONE-NUMBER");
    ASSERT_EQ(number.size(), 12u) << number;
    Ask("LOG");
    const INT_PTR rc = DialogDriver::Run(
        [&] { return HOST_EXPORT(tv_if_cert_export_ToMobile)(); },
        [&](DialogDriver& d) {
            HWND w = d.WaitForDialog("인증서");
            HWND list = ::GetDlgItem(w, IDC_SEL_LIST);
            ASSERT_EQ(ListView_GetItemCount(list), 1) << "a lone set is still shown";
            ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
            d.Screenshot(w, "mobile_export_selection");
            d.Click(w, IDOK);
            d.WaitGone(w);
            HWND approval = d.WaitForDialog("내보내기");
            d.Type(approval, IDC_AUTH_PART1, number.substr(0, 4));
            d.Type(approval, IDC_AUTH_PART2, number.substr(4, 4));
            d.Type(approval, IDC_AUTH_PART3, number.substr(8, 4));
            d.Click(approval, IDOK);
        });
    ASSERT_EQ(rc, 0) << LastCode();
    EXPECT_EQ(Ask("LOG"), "OK S2") << "both pairs travel";
    EXPECT_EQ(Ask("PHONE-FETCH " + number),
              "OK " + Hex(issued.sign.certificate, issued.sign.certificateLength) + " " +
                  Hex(issued.sign.privateKey, issued.sign.privateKeyLength) + " " +
                  Hex(issued.km.certificate, issued.km.certificateLength) + " " +
                  Hex(issued.km.privateKey, issued.km.privateKeyLength));
}

TEST_F(MobileSetTest, ACancelledSelectionSendsNothing) {
    Ask("LOG");
    const INT_PTR rc =
        DialogDriver::Run([&] { return HOST_EXPORT(tv_if_cert_export_ToMobile)(); },
                          [&](DialogDriver& d) { d.Click(d.WaitForDialog("인증서"), IDCANCEL); });
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(LastCode(), 2501);
    EXPECT_EQ(Ask("LOG"), "OK ");
}

// The phone's set is stored on the medium chosen, byte for byte; a key the
// context cannot hold whole is refused before anything is asked.
TEST_F(MobileSetTest, TheReceivedSetIsStoredWhereTheUserSays) {
    static SD_API_CONTEXT_NEW source{};
    ASSERT_EQ(IssueSet(source, "REF-P002", kReceivedDn), 1);
    const std::string cert = Hex(source.sign.certificate, source.sign.certificateLength);
    const std::string key = Hex(source.sign.privateKey, source.sign.privateKeyLength);
    // The issued copy leaves the hard disk, so only the received one can be found there.
    auto issued = StoredSet(TV_MEDIUM_HARDDISK, kReceivedDn);
    ASSERT_NE(issued, nullptr);
    ASSERT_EQ(HOST_EXPORT(tv_if_RemoveFromMediaExt)(issued.get()), 1);
    ASSERT_EQ(StoredSet(TV_MEDIUM_HARDDISK, kReceivedDn), nullptr);

    std::string upload;
    const INT_PTR rc = DialogDriver::Run([&] { return HOST_EXPORT(tv_if_cert_import_FromMobile)(); },
                                         [&](DialogDriver& d) {
                                             HWND approval = d.WaitForDialog("가져오기");
                                             const std::string number = ShownNumber(approval);
                                             upload = Ask("PHONE-UPLOAD " + number + " " + cert + " " + key);
                                             d.Click(approval, IDOK);
                                             HWND storage = d.WaitForDialog(kStorageTitle);
                                             for (int i = 0; i < 6; ++i)
                                                 EXPECT_NE(StorageEntry(storage, i), "보안토큰")
                                                     << "tokens are not offered";
                                             ChooseStorage(d, storage, "하드디스크");
                                             d.Screenshot(storage, "mobile_import_storage");
                                             d.Click(storage, IDOK);
                                         });
    EXPECT_EQ(upload, "OK");
    ASSERT_EQ(rc, 0) << LastCode();
    auto stored = StoredSet(TV_MEDIUM_HARDDISK, kReceivedDn);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Hex(stored->sign.certificate, stored->sign.certificateLength), cert);
    EXPECT_EQ(Hex(stored->sign.privateKey, stored->sign.privateKeyLength), key);
    EXPECT_EQ(stored->keySetKind, static_cast<uint32_t>(TV_KEYSET_SIGN_ONLY));

    const std::string tooLong(2 * (kFieldSize + 1), 'a');
    const INT_PTR refused =
        DialogDriver::Run([&] { return HOST_EXPORT(tv_if_cert_import_FromMobile)(); },
                          [&](DialogDriver& d) {
                              HWND approval = d.WaitForDialog("가져오기");
                              const std::string number = ShownNumber(approval);
                              upload = Ask("PHONE-UPLOAD " + number + " " + cert + " " + tooLong);
                              d.Click(approval, IDOK);
                              d.Pause(500);
                          });
    EXPECT_EQ(upload, "OK");
    EXPECT_EQ(refused, -1);
}

TEST_F(MobileSetTest, ACancelledStorageChoiceStoresNothing) {
    const INT_PTR rc = DialogDriver::Run([&] { return HOST_EXPORT(tv_if_cert_import_FromMobile)(); },
                                         [&](DialogDriver& d) {
                                             HWND approval = d.WaitForDialog("가져오기");
                                             const std::string number = ShownNumber(approval);
                                             EXPECT_EQ(Ask("PHONE-UPLOAD " + number + " 3082 3082"), "OK");
                                             d.Click(approval, IDOK);
                                             d.Click(d.WaitForDialog(kStorageTitle), IDCANCEL);
                                         });
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(LastCode(), 2501);
}

} // namespace
} // namespace tarvo::test
