// The PKCS#12 exports' dialogs as a user meets them: the save dialog of an
// export to a file, and the selection window behind the PKCS#12 of a chosen
// set.
#include "tests/support/config.h"
#include "resources/selection_ids.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/host_suite.h"

#include "tarvoif.h"

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tarvo::test {
namespace {

constexpr char kFirstDn[] = "cn=허준()X001,ou=personal4IB,o=Kestrelia,c=KR";
constexpr char kSecondDn[] = "cn=장영실()X002,ou=personal4IB,o=Kestrelia,c=KR";

class Pkcs12Dialogs : public HostSuite {
protected:
    static void SetUpTestSuite() {
        HostSuite::SetUpTestSuite();
        // No token driver is installed here: the token scan stays off, so
        // that the selection over every medium asks nothing about one.
        SetConfig("USE_PKCS11", "f");
        ASSERT_EQ(IssueSet(first_, "REF-X001", kFirstDn), 1);
        ASSERT_EQ(IssueSet(second_, "REF-X002", kSecondDn), 1);
    }
    static inline SD_API_CONTEXT_NEW first_{}, second_{};
};

// Nothing is written when the user gives no file, and the host hears 2501.
TEST_F(Pkcs12Dialogs, ACancelledSaveDialogWritesNothing) {
    const CertBlob key{first_.sign.privateKeyLength, first_.sign.privateKey};
    const CertBlob certificate{first_.sign.certificateLength, first_.sign.certificate};
    std::string title;
    const INT_PTR rc = DialogDriver::Run(
        [&] { return HOST_EXPORT(tv_if_cert_exportp12)(kSetPassword, &key, &certificate, nullptr); },
        [&](DialogDriver& d) {
            HWND w = d.WaitForDialog("저장할 파일 선택");
            title = DialogDriver::Title(w);
            d.Screenshot(w, "pkcs12_save_dialog");
            d.Click(w, IDCANCEL);
        });
    EXPECT_EQ(title, "저장할 파일 선택");
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(LastCode(), 2501);
}

// The set chosen in the window, with the password typed there, comes back
// as a PKCS#12 that opens under that password to the same pair.
TEST_F(Pkcs12Dialogs, ThePkcs12OfTheSetChosenInTheWindow) {
    uint8_t* data = nullptr;
    uint32_t length = 0;
    const INT_PTR rc = DialogDriver::Run(
        [&] { return HOST_EXPORT(tv_if_GetPkcs12Ptr)(nullptr, &data, &length); },
        [&](DialogDriver& d) {
            HWND w = d.WaitForDialog("인증서");
            HWND list = ::GetDlgItem(w, IDC_SEL_LIST);
            ASSERT_EQ(ListView_GetItemCount(list), 2);
            int row = -1;
            for (int i = 0; i < 2; ++i) {
                char text[64] = {};
                ListView_GetItemText(list, i, 0, text, sizeof(text));
                if (std::string(text).find("X002") != std::string::npos) row = i;
            }
            ASSERT_GE(row, 0);
            ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            d.Type(w, IDC_SEL_PASSWORD, kSetPassword);
            d.Click(w, IDOK);
        });
    ASSERT_EQ(rc, 1) << LastCode();
    ASSERT_NE(data, nullptr);
    const CertBlob pkcs12{length, data};
    CertBlob key{}, certificate{};
    ASSERT_EQ(HOST_EXPORT(tv_if_cert_importp12)(kSetPassword, &pkcs12, &key, &certificate, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(certificate.data), certificate.length),
              std::string(reinterpret_cast<char*>(second_.sign.certificate), second_.sign.certificateLength));
    HOST_EXPORT(tv_if_cert_MemFree)(key.data);
    HOST_EXPORT(tv_if_cert_MemFree)(certificate.data);
    HOST_EXPORT(tv_if_MemFree)(data);

    data = reinterpret_cast<uint8_t*>(1);
    length = 7;
    const INT_PTR cancelled =
        DialogDriver::Run([&] { return HOST_EXPORT(tv_if_GetPkcs12Ptr)(nullptr, &data, &length); },
                          [](DialogDriver& d) { d.Click(d.WaitForDialog("인증서"), IDCANCEL); });
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(LastCode(), 2501);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
}

} // namespace
} // namespace tarvo::test
