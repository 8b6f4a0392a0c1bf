// The certificate viewer, its validation sheet and the root confirmation,
// over a set the core stand-in's local CA issued.
#include "foundation/language.h"
#include "tests/support/config.h"
#include "foundation/settings.h"
#include "resources/ids.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/host.h"
#include "tests/support/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/lifecycle/viewer.h"
#include "ui/lifecycle/viewer_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvo::test {
namespace {

constexpr char kSubject[] = "cn=홍길동()V001,ou=personal,o=Kestrelia,c=KR";

class ViewerTest : public DialogTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(IssueSet(set_, "REF-V001", kSubject), 1); }
    static inline SD_API_CONTEXT_NEW set_;
};

HWND CurrentPage(HWND sheet) {
    return reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}
int PageCount(HWND sheet) {
    return static_cast<int>(::SendMessageA(PropSheet_GetTabControl(sheet), TCM_GETITEMCOUNT, 0, 0));
}
std::string TabText(HWND sheet, int index) {
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ::SendMessageA(PropSheet_GetTabControl(sheet), TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item));
    return text;
}
// A click with the pointer on a row of the attribute list; the row's
// details in the edit below it.
std::string ClickRow(DialogDriver& d, HWND page, int row) {
    HWND list = ::GetDlgItem(page, IDC_VIEW_LIST);
    ::SendMessageA(list, LVM_ENSUREVISIBLE, row, FALSE);
    RECT box{};
    box.left = LVIR_BOUNDS;
    ::SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&box));
    input::ClickInside(list, box);
    d.Pause(100);
    return DialogDriver::Text(page, IDC_VIEW_DETAIL);
}
// A click on a tab of the sheet.
void ClickTab(DialogDriver& d, HWND sheet, int index) {
    HWND tabs = PropSheet_GetTabControl(sheet);
    RECT box{};
    ::SendMessageA(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&box));
    input::ClickInside(tabs, box);
    d.Pause(150);
}
// Escape in a page's multi-line text: the sheet closes, as by its Cancel.
void EscapeIn(DialogDriver& d, HWND sheet, int textId) {
    HWND text = ::GetDlgItem(CurrentPage(sheet), textId);
    input::Click(text);
    d.Key(text, VK_ESCAPE);
    d.WaitGone(sheet);
}
// Runs the viewer over a context while the script works it.
void RunViewer(const SD_API_CONTEXT_NEW& context, const std::function<void(DialogDriver&)>& script) {
    DialogDriver::Run(
        [&] {
            ViewCertificate(nullptr, &context, nullptr);
            return INT_PTR{0};
        },
        script);
}

bool Visible(HWND page, int id) {
    return ::IsWindowVisible(::GetDlgItem(page, id)) != 0;
}

TEST_F(ViewerTest, ShowsFourPagesWithTheAttributesAndTheCpsButton) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        RunViewer(set_, [&](DialogDriver& d) {
            HWND sheet = d.WaitForDialog(language ? "View Certificate Information" : "인증서 내용보기");
            ASSERT_EQ(PageCount(sheet), 4);
            EXPECT_EQ(TabText(sheet, 0), language ? "Cert for Sign" : "전자서명용");
            EXPECT_EQ(TabText(sheet, 3), language ? "Root CA Cert" : "최상위인증기관");
            HWND page = CurrentPage(sheet);
            HWND list = ::GetDlgItem(page, IDC_VIEW_LIST);
            EXPECT_EQ(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 20);
            // No label is cut: the attribute column is as wide as the longest one.
            const LRESULT attributeWidth = ::SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0);
            for (int row = 0; row < 20; ++row) {
                const char* label = ViewerRowLabel(row);
                EXPECT_GT(attributeWidth,
                          ::SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(label)))
                    << label;
            }
            // The CA's certificates carry a CPS qualifier: "More" takes the root button's place.
            EXPECT_TRUE(Visible(page, IDC_VIEW_MORE));
            EXPECT_FALSE(Visible(page, IDC_VIEW_ROOT));
            if (language) {
                EXPECT_EQ(DialogDriver::Text(page, IDC_VIEW_MORE), "&More Inform...");
            }
            EXPECT_EQ(ClickRow(d, page, 0), "cn=홍길동()V001\r\nou=personal\r\no=Kestrelia\r\nc=KR");
            const std::string saved = ClickRow(d, page, 19);
            EXPECT_EQ(saved.rfind(language ? "After Standard Application\r\n\r\n[Position:] "
                                           : "표준화 이후\r\n\r\n[Position:] ",
                                  0),
                      0u)
                << saved;
            EXPECT_NE(ClickRow(d, page, 16).find("OID : "), std::string::npos);
            d.Screenshot(sheet, language ? "viewer_en" : "viewer_ko");
            if (language) {
                d.Click(sheet, IDOK);
                d.WaitGone(sheet);
            } else {
                EscapeIn(d, sheet, IDC_VIEW_DETAIL);
            }
        });
    }
}

TEST_F(ViewerTest, ValidationSheetReportsTheOutcomeAndRootPageConfirmsTheFingerprint) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        RunViewer(set_, [&](DialogDriver& d) {
            HWND sheet = d.WaitForDialog(language ? "View Certificate Information" : "인증서 내용보기");
            HWND page = CurrentPage(sheet);
            d.Click(page, IDC_VIEW_VERIFY);
            HWND check = d.WaitForDialog(language ? "Certificate Validation" : "인증서 검증");
            const std::string report = DialogDriver::Text(CurrentPage(check), IDC_VIEW_RESULT);
            EXPECT_EQ(report.rfind(language ? "$ The following information is included in this Certificate."
                                            : "$ 해당 인증서는 다음과 같은 내용을 포함하고 있습니다.",
                                   0),
                      0u);
            EXPECT_NE(report.find(language ? "$ Validation Process completed."
                                           : "$ 인증서 검증절차가 완료되었습니다."),
                      std::string::npos);
            d.Screenshot(check, language ? "validation_en" : "validation_ko");
            if (language) {
                d.Click(check, IDOK);
                d.WaitGone(check);
            } else {
                EscapeIn(d, check, IDC_VIEW_RESULT);
            }
            EXPECT_TRUE(::IsWindowVisible(page)) << "the viewer's page stays";

            ClickTab(d, sheet, 3);
            HWND rootPage = CurrentPage(sheet);
            ASSERT_TRUE(Visible(rootPage, IDC_VIEW_ROOT));
            d.Click(rootPage, IDC_VIEW_ROOT);
            HWND confirm =
                d.WaitForDialog(language ? "RootCertificate Confirm" : "최상위인증기관 인증서 신뢰성 확인");
            EXPECT_NE(DialogDriver::Text(confirm, IDC_ROOT_TEXT).find("[SHA 256]\r\n   "), std::string::npos);
            // mode 4: the explanation stays Korean in English mode
            EXPECT_EQ(DialogDriver::Text(confirm, IDC_ROOT_HEAD),
                      "선택하신 최상위 인증기관의 인증서 해쉬값은 다음과 같습니다.");
            d.Screenshot(confirm, language ? "root_confirm_en" : "root_confirm_ko");
            d.Click(confirm, IDCANCEL);
            d.WaitGone(confirm);
            d.Click(sheet, IDOK);
            d.WaitGone(sheet);
        });
    }
}

TEST_F(ViewerTest, KeyManagementOnlyShowsItsPageAndTheCaPages) {
    SD_API_CONTEXT_NEW kmOnly = set_;
    kmOnly.keySetKind = TV_KEYSET_KM_ONLY;
    RunViewer(kmOnly, [&](DialogDriver& d) {
        HWND sheet = d.WaitForDialog("인증서 내용보기");
        EXPECT_EQ(PageCount(sheet), 3);
        EXPECT_EQ(TabText(sheet, 0), "암호화용");
        d.Click(sheet, IDOK);
        d.WaitGone(sheet);
    });
}

TEST_F(ViewerTest, UnreadableCertificateLeavesOutTheCaPagesAfterTheErrorBox) {
    SD_API_CONTEXT_NEW broken{};
    broken.keySetKind = TV_KEYSET_SIGN_ONLY;
    broken.sign.medium = TV_MEDIUM_PKCS11;
    broken.sign.certificateLength = 4;
    std::memcpy(broken.sign.certificate, "\x30\x02\x05\x00", 4);
    RunViewer(broken, [&](DialogDriver& d) {
        HWND box = d.WaitForMessageBox("발급자 인증서를 가져오는데 실패하였습니다.");
        EXPECT_EQ(DialogDriver::Title(box), "오류");
        d.Answer(box);
        HWND sheet = d.WaitForDialog("인증서 내용보기");
        EXPECT_EQ(PageCount(sheet), 1);
        EXPECT_EQ(TabText(sheet, 0), "사용자용"); // a token set's first page
        d.Click(sheet, IDOK);
        d.WaitGone(sheet);
    });
}

TEST_F(ViewerTest, IssuerNoticeIsShownInKoreanWhenTheSettingAsksForIt) {
    SetConfigDword("CERT_NOTIFY", 1);
    SD_API_CONTEXT_NEW signOnly = set_;
    signOnly.keySetKind = TV_KEYSET_SIGN_ONLY;
    RunViewer(signOnly, [&](DialogDriver& d) {
        HWND notice = d.WaitForDialog("발급자 설명");
        EXPECT_FALSE(DialogDriver::Text(notice, IDC_POLICY_TEXT).empty());
        d.Screenshot(notice, "policy_info_ko");
        d.Click(notice, IDOK);
        d.WaitGone(notice);
        HWND sheet = d.WaitForDialog("인증서 내용보기");
        d.Click(sheet, IDOK);
        d.WaitGone(sheet);
    });
    SetConfigDword("CERT_NOTIFY", 0);
}

TEST_F(ViewerTest, ExportShowsTheViewerAndIgnoresANullContext) {
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    auto view = library.Get<int(__cdecl*)(SD_API_CONTEXT_NEW*)>("tv_if_ViewCertificate");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view(nullptr), 0);
    const INT_PTR result = DialogDriver::Run([&] { return static_cast<INT_PTR>(view(&set_)); },
                                             [](DialogDriver& d) {
                                                 HWND sheet = d.WaitForDialog("인증서 내용보기");
                                                 EXPECT_EQ(PageCount(sheet), 4);
                                                 d.Click(sheet, IDOK);
                                                 d.WaitGone(sheet);
                                             });
    EXPECT_EQ(result, 0);
}

} // namespace
} // namespace tarvo::test
