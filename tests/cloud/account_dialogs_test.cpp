// The account dialogs driven as a user would, against a client of the
// test's own: what they show, what they send, and how they end.
#include "cloud/account/agreement_confirm.h"
#include "cloud/account/connected_devices.h"
#include "cloud/account/nation_code.h"
#include "cloud/account/phone_authentication.h"
#include "cloud/account/registered_dialogs.h"
#include "cloud/account/user_info_input.h"
#include "cloud/account/user_info_view.h"
#include "cloud/client/cloud_client.h"
#include "cloud/dialogs/cloud_comment.h"
#include "foundation/error_report.h"
#include "resources/cloud_account_ids.h"
#include "tests/cloud/account_fake_client.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/real_input.h"
#include "ui/framework/ui_environment.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tarvo::test {
namespace {

using cloud::CCloudComment;

// Any window the dialog opens next: the cloud windows have no caption.
HWND Next(DialogDriver& d) {
    return d.WaitForDialog("");
}

std::string CommentText(HWND box) {
    std::string text = DialogDriver::Text(box, cloud::kCommentText);
    if (text.empty()) text = DialogDriver::Text(box, cloud::kComment2Text);
    return text;
}

// Waits for a one-button box, checks its text and closes it.
void Acknowledge(DialogDriver& d, const std::string& text) {
    HWND box = Next(d);
    EXPECT_EQ(CommentText(box), text);
    d.Click(box, cloud::kCommentOk);
    d.WaitGone(box);
}

// Replaces what a field holds as a user does: clicks into it, selects its
// text and types over it.
void Retype(DialogDriver& d, HWND dialog, int id, const std::string& text) {
    d.Click(dialog, id);
    d.Press("End shift+Home BackSpace");
    d.Type(dialog, id, text);
}

// A real click at a point of a control's client area.
void ClickAt(HWND dialog, int id, int x, int y) {
    POINT at{x, y};
    ::ClientToScreen(::GetDlgItem(dialog, id), &at);
    input::ClickAt(at.x, at.y);
}

// A real click or double click on a row of a list view.
void ClickRow(HWND dialog, int id, int row, bool twice = false) {
    HWND list = ::GetDlgItem(dialog, id);
    RECT rc{};
    ListView_GetItemRect(list, row, &rc, LVIR_BOUNDS);
    POINT at{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(list, &at);
    if (twice)
        input::DoubleClickAt(at.x, at.y);
    else
        input::ClickAt(at.x, at.y);
}

BOOL CALLBACK FindWaitBox(HWND window, LPARAM found) {
    if (::IsWindowVisible(window) && ::GetDlgItem(window, cloud::kDelayText)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The wait box of this thread, when one is shown.
HWND WaitBox() {
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindWaitBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

int Rows(HWND dialog, int listId) {
    return static_cast<int>(::SendDlgItemMessageA(dialog, listId, LVM_GETITEMCOUNT, 0, 0));
}

class AccountDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = FakeClient();
        cloud::CCloudMOAuthentication::client = fake.get();
        cloud::CCloudHomeLandARSMOAuthentication::client = fake.get();
        cloud::CCloudARSMOAuthentication::client = fake.get();
        cloud::CCloudAgreementConfirm::client = fake.get();
        cloud::CCloudUserInfoInput::client = fake.get();
        cloud::Switches() = cloud::CloudSwitches{};
        cloud::Switches().abroad = 1;
    }
    FakeClient fake;
};

// ---- phone authentication ---------------------------------------------------

TEST_F(AccountDialogTest, SmsShowsTheCodeIgnoresAnEarlyOkAndClosesWhenVerified) {
    cloud::CCloudMOAuthentication dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_MO_DIGIT1), "0");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_MO_DIGIT2), "7");
                          const std::string left = DialogDriver::Text(w, IDC_CA_MO_COUNTDOWN);
                          EXPECT_TRUE(left == "05:00" || left == "04:59") << left;
                          EXPECT_FALSE(DialogDriver::IsEnabled(w, IDC_CA_MO_OK));
                          d.Command(w, IDC_CA_MO_OK);
                          d.Pause(300);
                          EXPECT_TRUE(::IsWindowVisible(w));
                          d.Screenshot(w, "cloud_account_sms");
                          fake.authState = TV_CCW_AUTH_VERIFIED;
                          d.WaitGone(w, 5000);
                      });
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_GE(fake.statusPolls, 2);
    // Every status object the client handed out went back to it.
    EXPECT_EQ(fake.releasedEntities, fake.statusPolls);
}

TEST_F(AccountDialogTest, WrongCodesShowOneNoticeBesideTheDialogAndTheFifthEndsIt) {
    cloud::CCloudMOAuthentication dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          fake.wrongCodes = 3;
                          fake.authState = TV_CCW_AUTH_WRONG_CODE;
                          HWND first = Next(d);
                          EXPECT_NE(CommentText(first).find("[3/5]"), std::string::npos)
                              << CommentText(first);
                          RECT dialogRect{}, noticeRect{};
                          ::GetWindowRect(w, &dialogRect);
                          ::GetWindowRect(first, &noticeRect);
                          EXPECT_EQ(noticeRect.left - dialogRect.left, 60);
                          EXPECT_EQ(noticeRect.top - dialogRect.top, 160);
                          d.Screenshot(w, "cloud_account_sms_wrong_code");
                          fake.wrongCodes = 4;
                          HWND second = Next(d);
                          EXPECT_FALSE(::IsWindow(first)); // replaced, not added
                          EXPECT_NE(CommentText(second).find("[4/5]"), std::string::npos);
                          fake.wrongCodes = 5;
                          d.WaitGone(w, 5000);
                          EXPECT_FALSE(::IsWindow(second));
                      });
    EXPECT_EQ(dialog.result(), -1);
    EXPECT_EQ(cloud::CCloudMOAuthentication::MismatchNotice, nullptr);
}

TEST_F(AccountDialogTest, AbroadArsShowsTheNumbersAndEndsOnAFailedState) {
    fake.authCode = 123;
    fake.arsNumber = L"2-1588-0000";
    cloud::CCloudARSMOAuthentication dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_AB_DIGIT1), "1");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_AB_DIGIT2), "2");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_AB_CALL_NUMBER), "+82-2-1588-0000");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_AB_CALL_NUMBER2), "+82-2-1588-0000");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_AB_OWN_NUMBER), "01012345678");
                          d.Screenshot(w, "cloud_account_ars_abroad");
                          fake.authState = TV_CCW_AUTH_FAILED;
                          d.WaitGone(w, 5000);
                      });
    EXPECT_EQ(dialog.result(), -1);
}

TEST_F(AccountDialogTest, DomesticArsShowsTheNumberAsGivenAndSwitchesToSms) {
    fake.arsNumber = L"1600-1234-5678-9012-3456"; // longer than the field: 19 bytes shown
    cloud::CCloudHomeLandARSMOAuthentication dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_HL_CALL_NUMBER), "1600-1234-5678-9012");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_HL_OWN_NUMBER), "01012345678");
                          d.Screenshot(w, "cloud_account_ars_domestic");
                          d.Click(w, IDC_CA_HL_SWITCH);
                          d.WaitGone(w);
                      });
    EXPECT_EQ(dialog.result(), 1);
}

// The client creates its dialog from the registered template and procedure;
// the procedure runs the library's dialog instead and ends the client's with
// its result, showing the wait box while the client goes on.
struct ProcedureCase {
    const char* name;
    DLGPROC procedure;
    int templateId;
    int action; // the control the user presses
    INT_PTR result;
    bool waitBoxAfter;
};

class RegisteredProcedureTest : public AccountDialogTest,
                                public ::testing::WithParamInterface<ProcedureCase> {};

TEST_P(RegisteredProcedureTest, EndsTheClientsDialogWithTheLibrarysResult) {
    const ProcedureCase& c = GetParam();
    fake.authState = TV_CCW_AUTH_PENDING;
    bool waitBoxAfter = false;
    // The user data is asked for while the client's wait box is up; it goes first.
    const bool userData = c.procedure == cloud::UserInfoInputDlgProc;
    if (userData) cloud::ShowCloudStatus(nullptr, true);
    const INT_PTR result = DialogDriver::Run(
        [&] {
            const INT_PTR r = ::DialogBoxParamA(ui::DialogModule(), MAKEINTRESOURCEA(c.templateId), nullptr,
                                                c.procedure, reinterpret_cast<LPARAM>(fake.get()));
            waitBoxAfter = WaitBox() != nullptr;
            cloud::ShowCloudStatus(nullptr, false);
            return r;
        },
        [&](DialogDriver& d) {
            HWND w = Next(d);
            if (userData) {
                for (HWND open : ProcessWindows())
                    EXPECT_FALSE(::GetDlgItem(open, cloud::kDelayText)) << DialogDriver::Describe(open);
            }
            if (c.action)
                d.Click(w, c.action);
            else
                fake.authState = TV_CCW_AUTH_VERIFIED;
            d.WaitGone(w, 5000);
        });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(waitBoxAfter, c.waitBoxAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, RegisteredProcedureTest,
    ::testing::Values(
        ProcedureCase{"sms_verified", cloud::MoAuthenticationDlgProc, IDD_CA_MO_AUTH, 0, 0, true},
        ProcedureCase{"sms_switched", cloud::MoAuthenticationDlgProc, IDD_CA_MO_AUTH, IDC_CA_MO_SWITCH, 1,
                      true},
        ProcedureCase{"ars_switched", cloud::HomeLandArsAuthenticationDlgProc, IDD_CA_ARS_HOMELAND,
                      IDC_CA_HL_SWITCH, 1, true},
        ProcedureCase{"ars_abroad_verified", cloud::ArsAuthenticationDlgProc, IDD_CA_ARS_ABROAD, 0, 0, true},
        ProcedureCase{"ars_abroad_cancelled", cloud::ArsAuthenticationDlgProc, IDD_CA_ARS_ABROAD,
                      IDC_CA_AB_CANCEL, -1, false},
        ProcedureCase{"terms_cancelled", cloud::AgreementConfirmDlgProc, IDD_CA_AGREEMENT,
                      IDC_CA_TERMS_CANCEL, -1, false},
        ProcedureCase{"user_data_cancelled", cloud::UserInfoInputDlgProc, IDD_CA_USER_INFO, IDC_CA_UI_CANCEL,
                      -1, false}),
    [](const ::testing::TestParamInfo<ProcedureCase>& info) { return std::string(info.param.name); });

// ---- terms ------------------------------------------------------------------

TEST_F(AccountDialogTest, TermsNeedEveryBoxTicked) {
    cloud::CCloudAgreementConfirm dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = d.WaitForDialog("클라우드 이용약관");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_TERMS_TEXT2), "terms two");
                          for (int box : {IDC_CA_TERMS_AGREE1, IDC_CA_TERMS_AGREE2}) d.Click(w, box);
                          d.Screenshot(w, "cloud_account_terms");
                          d.Click(w, IDC_CA_TERMS_OK);
                          d.Answer(
                              d.WaitForMessageBox("개인정보 제3자 제공에 대한 동의 약관 동의하여 주십시오."));
                          EXPECT_TRUE(::IsWindowVisible(w));
                          EXPECT_EQ(fake.termsAgreed, 0);
                          d.Click(w, IDC_CA_TERMS_AGREE3);
                          d.Click(w, IDC_CA_TERMS_OK);
                          d.WaitGone(w);
                      });
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(fake.termsAgreed, 1);
    EXPECT_EQ(fake.releasedEntities, 1);
}

TEST_F(AccountDialogTest, UnreadTermsLeaveOnlyCancel) {
    fake.termsRead = false;
    cloud::CCloudAgreementConfirm dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = d.WaitForDialog("클라우드 이용약관");
                          for (int box : {IDC_CA_TERMS_AGREE1, IDC_CA_TERMS_AGREE2, IDC_CA_TERMS_AGREE3})
                              d.Click(w, box);
                          d.Click(w, IDC_CA_TERMS_OK);
                          d.Answer(d.WaitForMessageBox("클라우드 이용약관 동의하여 주십시오."));
                          d.Click(w, IDC_CA_TERMS_CANCEL);
                          d.WaitGone(w);
                      });
    EXPECT_EQ(dialog.result(), -1);
    EXPECT_EQ(fake.termsAgreed, 0);
}

// ---- user data ----------------------------------------------------------------

TEST_F(AccountDialogTest, UserDataIsCheckedFieldByFieldBeforeOneRequest) {
    cloud::CCloudUserInfoInput dialog(nullptr);
    DialogDriver::Run(
        [&] { return dialog.DoModal(); },
        [&](DialogDriver& d) {
            HWND w = Next(d);
            EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UI_MOBILE), "예) 01012345678");
            d.Screenshot(w, "cloud_account_user_info");
            struct Step {
                const char* name;
                const char* mobile;
                const char* birth;
                const char* message;
            };
            const Step steps[] = {
                {nullptr, nullptr, nullptr, "이름을 입력하여 주십시오."}, // hints left
                {"홍길동", "010-1234-5678", "19900101", "핸드폰 번호를 알맞은 형식으로\n입력하여 주십시오."},
                {"홍길동", "0101234567", "1990010",
                 "생년월일을 알맞은 형식으로\n입력하여 주십시오.\n예) 19050101"},
            };
            for (const Step& s : steps) {
                if (s.name) Retype(d, w, IDC_CA_UI_NAME, s.name);
                if (s.mobile) Retype(d, w, IDC_CA_UI_MOBILE, s.mobile);
                if (s.birth) Retype(d, w, IDC_CA_UI_BIRTH, s.birth);
                d.Click(w, IDC_CA_UI_OK);
                Acknowledge(d, s.message);
            }
            EXPECT_TRUE(fake.requests.empty());
            d.Click(w, IDC_CA_UI_AUTO);
            Retype(d, w, IDC_CA_UI_BIRTH, "19900101");
            d.Click(w, IDC_CA_UI_OK);
            d.WaitGone(w);
        });
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0], Wide("SMS|홍길동||0101234567|19900101|1"));
}

TEST_F(AccountDialogTest, HintsLeaveTheFocusedEditAndComeBackToEmptyOnes) {
    cloud::CCloudUserInfoInput dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          d.Click(w, IDC_CA_UI_NAME);
                          d.Pause(200);
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UI_NAME), "");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UI_BIRTH), "예) 19900101");
                          // Into the birth date and on: it is left empty.
                          d.Click(w, IDC_CA_UI_BIRTH);
                          d.Pause(200);
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UI_BIRTH), "");
                          d.Press("shift+Tab");
                          d.Pause(200);
                          EXPECT_EQ(input::FocusOf(w), ::GetDlgItem(w, IDC_CA_UI_MOBILE));
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UI_MOBILE), "");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UI_NAME), "예) 홍길동");
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UI_BIRTH), "예) 19900102");
                          d.Click(w, IDC_CA_UI_CANCEL);
                          d.WaitGone(w);
                      });
    EXPECT_EQ(dialog.result(), -1);
    EXPECT_TRUE(fake.requests.empty());
}

TEST_F(AccountDialogTest, AnotherOwnerDeclinedKeepsTheDialogAndAcceptedReRegisters) {
    fake.requestAnswer = TV_CCW_OTHER_OWNER;
    cloud::CCloudUserInfoInput dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          Retype(d, w, IDC_CA_UI_NAME, "홍길동");
                          Retype(d, w, IDC_CA_UI_MOBILE, "01012345678");
                          Retype(d, w, IDC_CA_UI_BIRTH, "19900101");
                          d.Click(w, IDC_CA_UI_ARS);
                          HWND ask = Next(d);
                          EXPECT_NE(CommentText(ask).find("재가입 하시겠습니까?"), std::string::npos);
                          d.Screenshot(ask, "cloud_account_other_owner");
                          d.Click(ask, cloud::kComment2Cancel);
                          d.WaitGone(ask);
                          d.Pause(200);
                          EXPECT_TRUE(::IsWindowVisible(w));
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UI_NAME), "홍길동");
                          d.Click(w, IDC_CA_UI_OK);
                          ask = Next(d);
                          d.Click(ask, cloud::kComment2Ok);
                          d.WaitGone(w);
                      });
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(fake.reRegistrations, 1);
    ASSERT_EQ(fake.requests.size(), 2u);
    EXPECT_EQ(fake.requests[0].substr(0, 4), L"ARS|");
    // The refused ARS request does not turn the plain OK into a call.
    EXPECT_EQ(fake.requests[1].substr(0, 4), L"SMS|");
}

TEST_F(AccountDialogTest, PhoneAbroadWithACountryFromTheList) {
    fake.countries = {{L"미국", L"+1"}, {L"일본", L"+81"}};
    cloud::CCloudUserInfoInput dialog(nullptr);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          Retype(d, w, IDC_CA_UI_NAME, "홍길동");
                          d.Click(w, IDC_CA_UI_ABROAD);
                          HWND abroad = Next(d);
                          EXPECT_FALSE(::IsWindowVisible(w));
                          d.Screenshot(abroad, "cloud_account_user_info_abroad");
                          // Back to the domestic dialog: the name typed there is kept.
                          d.Click(abroad, IDC_CA_UA_DOMESTIC);
                          d.WaitGone(abroad);
                          d.Pause(200);
                          EXPECT_TRUE(::IsWindowVisible(w));
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UI_NAME), "홍길동");

                          d.Click(w, IDC_CA_UI_ABROAD);
                          abroad = Next(d);
                          Retype(d, abroad, IDC_CA_UA_NAME, "홍길동");
                          Retype(d, abroad, IDC_CA_UA_MOBILE, "5551234");
                          Retype(d, abroad, IDC_CA_UA_BIRTH, "19900101");
                          d.Click(abroad, IDC_CA_UA_OK);
                          Acknowledge(d, "국가코드를 입력하여 주십시오.");
                          d.Click(abroad, IDC_CA_UA_COUNTRY_BUTTON);
                          HWND list = Next(d);
                          EXPECT_EQ(Rows(list, IDC_CA_NC_LIST), 2);
                          d.Screenshot(list, "cloud_account_nation_list");
                          ClickRow(list, IDC_CA_NC_LIST, 1, true);
                          d.WaitGone(list);
                          EXPECT_EQ(DialogDriver::Text(abroad, IDC_CA_UA_COUNTRY), "+81");
                          d.Click(abroad, IDC_CA_UA_OK);
                          d.WaitGone(w);
                      });
    EXPECT_EQ(dialog.result(), 0);
    ASSERT_EQ(fake.requests.size(), 1u);
    EXPECT_EQ(fake.requests[0], Wide("ABROAD|홍길동|+81|5551234|19900101|0"));
}

TEST_F(AccountDialogTest, AClickBelowTheCountriesPicksTheFirst) {
    fake.countries = {{L"미국", L"+1"}, {L"일본", L"+81"}};
    cloud::CCloudNAtionCodeList::SetClient(fake.get());
    cloud::CCloudNAtionCodeList list(nullptr);
    DialogDriver::Run([&] { return list.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          ClickRow(w, IDC_CA_NC_LIST, 1);
                          d.Pause(200);
                          ClickAt(w, IDC_CA_NC_LIST, 60, 250);
                          d.Pause(300);
                          d.Key(::GetDlgItem(w, IDC_CA_NC_LIST), VK_RETURN);
                          d.WaitGone(w);
                      });
    EXPECT_EQ(list.result(), 0);
    EXPECT_STREQ(list.code(), "+1");
}

TEST_F(AccountDialogTest, TypedCountryCodeTakesDigitsOnly) {
    cloud::CCloudNationCodeInPut input(nullptr);
    DialogDriver::Run([&] { return input.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          d.Screenshot(w, "cloud_account_nation_input");
                          d.Click(w, IDC_CA_NC_INPUT_OK);
                          Acknowledge(d, "국가코드를 입력하여 주십시오.");
                          d.Type(w, IDC_CA_NC_EDIT, "+82");
                          d.Click(w, IDC_CA_NC_INPUT_OK);
                          Acknowledge(d, "국가코드를 알맞은 형식으로\n입력하여 주십시오.");
                          Retype(d, w, IDC_CA_NC_EDIT, "");
                          d.Type(w, IDC_CA_NC_EDIT, "82");
                          d.Click(w, IDC_CA_NC_INPUT_OK);
                          d.WaitGone(w);
                      });
    EXPECT_EQ(input.result(), 0);
    EXPECT_STREQ(input.code(), "+82");
}

// ---- connected devices and the user view -------------------------------------

TEST_F(AccountDialogTest, DevicesWithoutThisPcAndARelease) {
    fake.devices = {{L"PC-1", L"Desktop", L"Windows 10", L"사무실 PC", L"클라우드"},
                    {L"PHONE-2", L"Galaxy", L"Android 14", L"내 휴대폰", L"클라우드"},
                    {L"PHONE-3", L"iPhone", L"iOS 17", L"태블릿", L"클라우드"}};
    cloud::CCloudConnectedDeviceList dialog(nullptr);
    dialog.client = fake.get();
    dialog.SetUserName("");
    dialog.SetDeviceList(fake.DeviceList());
    const char ownId[] = "PC-1";
    dialog.SetCurrentDeviceId(ownId);
    DialogDriver::Run(
        [&] { return dialog.DoModal(); },
        [&](DialogDriver& d) {
            HWND w = Next(d);
            EXPECT_EQ(DialogDriver::Text(w, IDC_CA_DL_HEADER), "***님의 클라우드 서비스입니다.");
            EXPECT_EQ(Rows(w, IDC_CA_DL_LIST), 2);
            // Short service names do not cut the column's title.
            EXPECT_GE(::SendMessageA(::GetDlgItem(w, IDC_CA_DL_LIST), LVM_GETCOLUMNWIDTH, 3, 0), 96);
            d.Screenshot(w, "cloud_account_devices");
            d.Click(w, IDC_CA_DL_RELEASE);
            HWND ask = Next(d);
            EXPECT_EQ(CommentText(ask), "해당 기기에\n클라우드 자동연결을\n해제 하시겠습니까?");
            d.Click(ask, cloud::kComment2Ok);
            d.WaitGone(ask);
            Acknowledge(d, "해당 기기\n클라우드 자동연결을\n해제하였습니다.");
            EXPECT_EQ(Rows(w, IDC_CA_DL_LIST), 1);
            // Nothing is selected now: the release button does nothing.
            d.Click(w, IDC_CA_DL_RELEASE);
            d.Pause(400);
            d.Click(w, IDC_CA_DL_SWITCH_USER);
            d.WaitGone(w);
        });
    EXPECT_EQ(dialog.result(), cloud::kDeviceListSwitchUser);
    ASSERT_EQ(fake.released.size(), 1u);
    EXPECT_EQ(fake.released[0], L"PHONE-2");
}

TEST_F(AccountDialogTest, FailedReleaseKeepsTheRowAndRecordsTheMappedCode) {
    fake.devices = {{L"PHONE-2", L"Galaxy", L"Android 14", L"내 휴대폰", L"클라우드"}};
    fake.releaseSucceeds = false;
    fake.errorCode2 = 5400;
    cloud::CCloudConnectedDeviceList dialog(nullptr);
    dialog.client = fake.get();
    dialog.SetUserName("홍길동홍길동홍*");
    dialog.SetDeviceList(fake.DeviceList());
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          EXPECT_EQ(DialogDriver::Text(w, IDC_CA_DL_HEADER),
                                    "홍길동홍길···님의 클라우드 서비스입니다.");
                          d.Click(w, IDC_CA_DL_RELEASE);
                          HWND ask = Next(d);
                          d.Click(ask, cloud::kComment2Ok);
                          d.WaitGone(ask);
                          Acknowledge(d, "자동연결 해제에 실패 하였습니다.\n잠시 후 다시 시도해 주십시오.");
                          EXPECT_EQ(Rows(w, IDC_CA_DL_LIST), 1);
                          d.Click(w, IDC_CA_DL_CANCEL);
                          d.WaitGone(w);
                      });
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(LastErrorCode, 20013);
}

TEST_F(AccountDialogTest, UserViewEndsWithZeroUnlessSignedOut) {
    struct Case {
        int id;
        int result;
    };
    for (const Case c : {Case{IDCANCEL, 0}, Case{IDC_CA_UV_CLOSE, 0}, Case{IDC_CA_UV_OK, 0},
                         Case{IDC_CA_UV_DISCONNECT, cloud::kUserViewDisconnect}}) {
        cloud::CCloudUserInfoView view(nullptr);
        view.SetUserInfo("홍*동", "010-1234-5678-0000-00000"); // 24 bytes: cut with a mark
        DialogDriver::Run([&] { return view.DoModal(); },
                          [&](DialogDriver& d) {
                              HWND w = Next(d);
                              EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UV_NAME), "홍*동");
                              EXPECT_EQ(DialogDriver::Text(w, IDC_CA_UV_PHONE),
                                        "010-1234-5678-0000-00000···");
                              if (c.id == IDC_CA_UV_OK) d.Screenshot(w, "cloud_account_user_view");
                              if (c.id == IDCANCEL)
                                  d.Press("Escape");
                              else
                                  d.Click(w, c.id);
                              d.WaitGone(w);
                          });
        EXPECT_EQ(view.result(), c.result) << c.id;
    }
}

// ---- every way out ------------------------------------------------------------

// Each account dialog is left with its close box, its Cancel and Escape, with
// the pointer and the keyboard, and ends with its cancelled result.
// A click on the control, or Escape for 0.
void Leave(DialogDriver& d, HWND dialog, int control) {
    if (control)
        d.Click(dialog, control);
    else
        d.Press("Escape");
}

template <typename Dialog> int LeftBy(int control, const std::function<void(Dialog&)>& prepare = nullptr) {
    Dialog dialog(nullptr);
    if (prepare) prepare(dialog);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          Leave(d, w, control);
                          d.WaitGone(w);
                      });
    return dialog.result();
}

TEST_F(AccountDialogTest, EveryDialogIsLeftByItsCloseBoxCancelAndEscape) {
    for (int control : {IDC_CA_MO_CLOSE, IDC_CA_MO_CANCEL, 0})
        EXPECT_EQ(LeftBy<cloud::CCloudMOAuthentication>(control), -1) << "sms " << control;
    for (int control : {IDC_CA_HL_CLOSE, IDC_CA_HL_CANCEL, 0})
        EXPECT_EQ(LeftBy<cloud::CCloudHomeLandARSMOAuthentication>(control), -1) << "ars " << control;
    for (int control : {IDC_CA_AB_CLOSE, IDC_CA_AB_CANCEL, 0})
        EXPECT_EQ(LeftBy<cloud::CCloudARSMOAuthentication>(control), -1) << "ars abroad " << control;
    for (int control : {IDC_CA_UI_CLOSE, IDC_CA_UI_CANCEL, 0})
        EXPECT_EQ(LeftBy<cloud::CCloudUserInfoInput>(control), -1) << "user data " << control;
    fake.countries = {{L"미국", L"+1"}};
    cloud::CCloudNAtionCodeList::SetClient(fake.get());
    for (int control : {IDC_CA_NC_CLOSE, 0})
        EXPECT_EQ(LeftBy<cloud::CCloudNAtionCodeList>(control), -1) << "countries " << control;
    for (int control : {IDC_CA_NC_INPUT_CANCEL, 0})
        EXPECT_EQ(LeftBy<cloud::CCloudNationCodeInPut>(control), -1) << "typed country " << control;
    fake.devices = {{L"PHONE-2", L"Galaxy", L"Android 14", L"내 휴대폰", L"클라우드"}};
    for (int control : {IDC_CA_DL_CLOSE, IDC_CA_DL_CANCEL, 0}) {
        const int result = LeftBy<cloud::CCloudConnectedDeviceList>(control, [&](auto& dialog) {
            dialog.client = fake.get();
            dialog.SetUserName("");
            dialog.SetDeviceList(fake.DeviceList());
        });
        EXPECT_EQ(result, 0) << "devices " << control;
    }
    EXPECT_TRUE(fake.released.empty());
    EXPECT_TRUE(fake.requests.empty());
}

TEST_F(AccountDialogTest, TheAbroadDialogIsLeftByItsCloseBoxCancelAndEscape) {
    for (int control : {IDC_CA_UA_CLOSE, IDC_CA_UA_CANCEL, 0}) {
        cloud::CCloudUserInfoInput dialog(nullptr);
        DialogDriver::Run([&] { return dialog.DoModal(); },
                          [&](DialogDriver& d) {
                              HWND w = Next(d);
                              d.Click(w, IDC_CA_UI_ABROAD);
                              Leave(d, Next(d), control);
                              d.WaitGone(w);
                          });
        EXPECT_EQ(dialog.result(), -1) << control;
    }
    EXPECT_TRUE(fake.requests.empty());
}

TEST_F(AccountDialogTest, ACountryTypedFromTheListEndsTheList) {
    fake.countries = {{L"미국", L"+1"}};
    cloud::CCloudNAtionCodeList::SetClient(fake.get());
    cloud::CCloudNAtionCodeList list(nullptr);
    DialogDriver::Run([&] { return list.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = Next(d);
                          d.Click(w, IDC_CA_NC_TYPE);
                          HWND input = Next(d);
                          EXPECT_FALSE(::IsWindowVisible(w));
                          d.Type(input, IDC_CA_NC_EDIT, "44");
                          d.Press("Return");
                          d.WaitGone(w);
                      });
    EXPECT_EQ(list.result(), 0);
    EXPECT_STREQ(list.code(), "+44");
}

} // namespace
} // namespace tarvo::test
