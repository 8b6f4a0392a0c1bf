// A wrong, cancelled or locked PIN on each medium that has one gives its
// code, with the PINs typed into the media layer's prompts and the boxes
// driven as a user would.
#include "foundation/error_report.h"
#include "foundation/language.h"
#include "foundation/settings.h"
#include "media/request/media_request.h"
#include "media/sets/set_io.h"
#include "tests/support/config.h"
#include "media/status_bar.h"
#include "media/token/token_login.h"
#include "media/token/token_read.h"
#include "media/usbkey/usbkey_module.h"
#include "resources/ids.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/dialog_driver.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace tarvo::test {
namespace {

constexpr char kTokenPinTitle[] = "보안토큰(HSM) 비밀번호 입력";
constexpr int kCardWrongPinLeft4 = 0x63C4;
constexpr int kCardLocked = 0x6983;

class MediaPin : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentLanguage(0);
        ClearStandinMedia();
        SetConfig("USE_SMARTCARD", "t");
        SetConfig("USE_MISCMEDIA", "t");
        UseUsbModule("rozarizida.dll");
        LastErrorCode = 0;
    }
};

// Smart card: the PIN check export, with the PIN given or typed.
struct CardCase {
    const char* name;
    const char* given; // null: typed in the prompt
    const char* typed; // null: the prompt is cancelled
    int tries;
    int result;
    int lastError;
};
class CardPin : public MediaPin, public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardPin, GivesItsCode) {
    const CardCase& c = GetParam();
    SetCard("new", kCardPin, c.tries);
    char* copy = nullptr;
    TypedAnswers typed({c.typed});
    EXPECT_EQ(tv_if_CardPinCheck(c.given, &copy), c.result);
    // The card's wording, asked only when no usable PIN was given.
    EXPECT_EQ(typed.asked, std::vector<std::string>(c.typed || !c.given ? 1 : 0, "pin 0"));
    if (c.lastError) {
        EXPECT_EQ(LastErrorCode, c.lastError);
    }
    if (c.result == 0) {
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, kCardPin);
    } else {
        EXPECT_EQ(copy, nullptr);
    }
    std::free(copy);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardPin,
    ::testing::Values(CardCase{"Right", kCardPin, nullptr, 5, 0, 0},
                      CardCase{"RightTyped", nullptr, kCardPin, 5, 0, 0},
                      CardCase{"Wrong", "11111111", nullptr, 5, kCardWrongPinLeft4, 0},
                      CardCase{"Locked", kCardPin, nullptr, 0, kCardLocked, 0},
                      CardCase{"Cancelled", nullptr, nullptr, 5, -1, kErrCancelled},
                      // 32 characters and more are not taken: the PIN is asked.
                      CardCase{"TooLongIsAsked", "123456789012345678901234567890123", kCardPin, 5, 0, 0}),
    [](const ::testing::TestParamInfo<CardCase>& info) { return std::string(info.param.name); });

TEST_F(MediaPin, ACardReadWithAWrongPinFailsWithTheReadCode) {
    SetCard("new");
    auto set = SetOn(TV_MEDIUM_SMARTCARD);
    MediaIoTarget write = {nullptr, set.get()};
    ASSERT_EQ(WriteToMedia(&write, SignItemList, kMediaWriteNamed, 0), 0);
    std::strcpy(set->sign.cardPin, "99999999");
    MediaIoTarget read = {nullptr, set.get()};
    set->sign.certificateLength = set->sign.privateKeyLength = 0;
    EXPECT_NE(ReadFromMedia(&read, SignItemList, kMediaReadNamed, 0), 0);
    EXPECT_EQ(LastErrorCode, 3006);
}

// USB key: the key's PIN is asked when it does not open without one.
struct KeyCase {
    const char* name;
    int tries;
    const char* first;  // first PIN typed, null: cancelled
    bool retry;         // the failure box is answered with OK
    const char* second; // PIN typed after the retry
    int result;
    int lastError;
};
class KeyPin : public MediaPin, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyPin, GivesItsCode) {
    const KeyCase& c = GetParam();
    SetUsbKey(true, kKeyPin, c.tries);
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_USBKEY);
    request.operation = kMediaWriteFirstFree;
    std::strcpy(request.items.name, "map00");
    TypedAnswers typed({c.first, c.second});
    const INT_PTR result = DialogDriver::Run([&] { return MEDIA_dispatch(&request); },
                                             [&](DialogDriver& d) {
                                                 if (!c.first || (c.result == 0 && !c.retry)) return;
                                                 HWND box =
                                                     d.WaitForMessageBox("저장매체 비밀번호 확인에 실패");
                                                 d.Screenshot(box, std::string("usbkey_") + c.name);
                                                 d.Answer(box, c.retry ? IDOK : IDCANCEL);
                                             });
    EXPECT_EQ(result, c.result);
    // The key's wording each time.
    EXPECT_EQ(typed.asked, std::vector<std::string>(c.retry ? 2 : 1, "pin 1"));
    if (c.lastError) {
        EXPECT_EQ(LastErrorCode, c.lastError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyPin,
    ::testing::Values(KeyCase{"Right", 5, kKeyPin, false, nullptr, 0, 0},
                      KeyCase{"WrongThenRight", 5, "11111111", true, kKeyPin, 0, 0},
                      KeyCase{"WrongGivenUp", 5, "11111111", false, nullptr, -1, 3100},
                      KeyCase{"Cancelled", 5, nullptr, false, nullptr, -1, kErrCancelled},
                      KeyCase{"Locked", 0, kKeyPin, false, nullptr, -1, 3100}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(MediaPin, AKeyThatOpensWithoutAPinAsksNothing) {
    SetUsbKey(true, "");
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_USBKEY);
    request.operation = kMediaWriteFirstFree;
    EXPECT_EQ(
        DialogDriver::Run([&] { return MEDIA_dispatch(&request); }, [](DialogDriver& d) { d.Pause(300); }),
        0);
}

// Security token: the core's soft token with its PIN and retry counter.
class TokenPin : public MediaPin {
protected:
    static constexpr char kDriver[] = "tvtoken.dll";
    static constexpr char kPin[] = "13579024";
    void SetUp() override {
        MediaPin::SetUp();
        auto create = StandinCall<TokenCreateFn>("dev_TokenCreate");
        ASSERT_NE(create, nullptr);
        ASSERT_EQ(create(kDriver, kPin, 0), 0);
        TokenSessionOpen = 0;
    }
    void TearDown() override {
        TokenLibRequest request{};
        cert_HSM_LibManager(TV_TOKEN_END_SESSION, &request, 0);
    }
    int Login(const char* pin, std::uint32_t flags) {
        std::strcpy(driver_, kDriver);
        SetPassword(pin_, pin ? pin : "");
        return HSM_CHECK(driver_, &pin_, flags, nullptr, nullptr);
    }
    char driver_[kDriverNameSize] = {};
    PasswordValue pin_{};
};

TEST_F(TokenPin, RightPinLogsIn) {
    EXPECT_EQ(Login(kPin, 0x22100000), 0);
    EXPECT_EQ(TokenSessionOpen, 1);
    EXPECT_STREQ(driver_, kDriver);
}

TEST_F(TokenPin, AWrongFinalPinFailsWithoutABox) {
    // The caller's PIN is final: no box, no prompt.
    const INT_PTR result = DialogDriver::Run([&] { return Login("24680246", 0x22100000); },
                                             [](DialogDriver& d) { d.Pause(300); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, kErrPasswordLimit);
}

TEST_F(TokenPin, AWrongTypedPinIsAskedAgainUntilCancelled) {
    TypedAnswers typed({"24680246"});
    const INT_PTR result = DialogDriver::Run([&] { return Login(nullptr, 0x22000000); },
                                             [](DialogDriver& d) {
                                                 HWND box =
                                                     d.WaitForMessageBox("보안토큰 비밀번호가 일치하지");
                                                 d.Screenshot(box, "token_wrong_pin");
                                                 d.Answer(box, IDOK);
                                             });
    EXPECT_EQ(typed.asked, std::vector<std::string>(2, "password 1 "));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, kErrCancelled);
    EXPECT_EQ(TokenSessionOpen, 0);
}

// A wrong PIN and then the right one typed into the prompt log in, and no
// block the program gives back on the way holds either.
TEST_F(TokenPin, TypedPinsLeaveNoFreedBlockHoldingThem) {
    constexpr char kWrong[] = "24680246";
    ASSERT_GT(WatchAllocations(::GetModuleHandleA(nullptr)), 0);
    ASSERT_TRUE(LookInFreedBlocksFor({kWrong, kPin}));
    const INT_PTR result = DialogDriver::Run([&] { return Login(nullptr, 0x22000000); },
                                             [&](DialogDriver& d) {
                                                 HWND w = d.WaitForDialog(kTokenPinTitle);
                                                 d.Type(w, IDC_SIGN_PASSWORD_EDIT, kWrong);
                                                 d.Click(w, IDOK);
                                                 HWND box =
                                                     d.WaitForMessageBox("보안토큰 비밀번호가 일치하지");
                                                 d.Answer(box, IDOK);
                                                 w = d.WaitForDialog(kTokenPinTitle);
                                                 d.Type(w, IDC_SIGN_PASSWORD_EDIT, kPin);
                                                 d.Click(w, IDOK);
                                                 d.WaitGone(w);
                                             });
    const long withWrong = FreedBlocksWithSecret(0), withRight = FreedBlocksWithSecret(1);
    LookInFreedBlocksFor(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(TokenSessionOpen, 1);
    EXPECT_EQ(withWrong, 0) << "blocks that held the wrong PIN";
    EXPECT_EQ(withRight, 0) << "blocks that held the PIN";
}

TEST_F(TokenPin, ALockedTokenSaysSo) {
    // Wrong PINs straight to the token until it locks.
    for (int i = 0; i < 8; ++i) {
        TokenLibRequest request{};
        std::strcpy(request.driver, kDriver);
        SetPassword(request.pin, "24680246");
        if (cert_HSM_LibManager(TV_TOKEN_LOGIN, &request, 0x22100000) == TV_P11_PIN_LOCKED) break;
    }
    const INT_PTR result = DialogDriver::Run([&] { return Login(kPin, 0x22100000); },
                                             [](DialogDriver& d) {
                                                 HWND box = d.WaitForMessageBox("보안토큰이 잠겨(LOCK)");
                                                 d.Screenshot(box, "token_locked");
                                                 d.Answer(box, IDOK);
                                             });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, kErrTokenLocked);
}

// The driver choice: two loadable drivers listed, the user picks one.
TEST_F(MediaPin, TheDriverDialogListsTheDriversAndTakesTheChosenOne) {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    const std::string path = std::string(system) + "\\npki_pkcs11.cnf";
    std::ofstream(path) << "[PKCS#11.Driver]\nDriver=first second\n"
                           "[first]\nInfo=Tarvo Token One\nName=TarvoIC.dll\n"
                           "[second]\nInfo=Tarvo Token Two\nName=rozarizida.dll\n";
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        char driver[kDriverNameSize] = {};
        const INT_PTR result =
            DialogDriver::Run([&] { return hsm_SelectDlg(driver, nullptr); },
                              [&](DialogDriver& d) {
                                  // The caption is Korean in both languages.
                                  HWND w = d.WaitForDialog("보안토큰을 선택하여 주십시오");
                                  EXPECT_EQ(DialogDriver::Text(w, IDC_HSM_LIST_LABEL),
                                            language ? "Security Token List" : "보안토큰 목록");
                                  EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
                                  HWND list = ::GetDlgItem(w, IDC_HSM_LIST);
                                  // The image list is the dialog's, which destroys it: the
                                  // list view must not destroy it a second time.
                                  EXPECT_TRUE(::GetWindowLongA(list, GWL_STYLE) & LVS_SHAREIMAGELISTS);
                                  LVITEMA state = {};
                                  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
                                  state.state = LVIS_SELECTED | LVIS_FOCUSED;
                                  // Row 0 is the file's last section.
                                  ::SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
                                  d.Pause(200);
                                  EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK));
                                  d.Screenshot(w, language ? "hsm_select_en" : "hsm_select_ko");
                                  d.Click(w, IDOK);
                              });
        EXPECT_EQ(result, 0);
        EXPECT_STREQ(driver, "rozarizida.dll");
    }
    ::DeleteFileA(path.c_str());
}

} // namespace
} // namespace tarvo::test

namespace tarvo::test {
namespace {

// An old card's keys are re-protected with the set's password: a wrong one
// in the context shows the box and asks for it until it is right.
TEST_F(MediaPin, AWrongPasswordForAnOldCardIsAskedAgain) {
    SetCard("old");
    auto set = SetOn(TV_MEDIUM_SMARTCARD, "not-the-password");
    MediaIoTarget write = {nullptr, set.get()};
    TypedAnswers typed({IssuedPassword()});
    const INT_PTR result = DialogDriver::Run(
        [&] { return WriteToMedia(&write, SignItemList, kMediaWriteNamed, 0); },
        [](DialogDriver& d) { d.Answer(d.WaitForMessageBox("비밀번호가 올바르지 않습니다")); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(typed.asked, std::vector<std::string>{"password 0 "});
    EXPECT_STREQ(reinterpret_cast<char*>(set->sign.password.bytes), IssuedPassword());
}

TEST_F(MediaPin, ProgressIsShownUnlessSwitchedOff) {
    CStatusBar holder;
    holder.Show("하드디스크에서 정보를 읽어오고 있습니다...", nullptr);
    EXPECT_TRUE(holder.showing());
    EXPECT_EQ(holder.Close(), 1);
    EXPECT_FALSE(holder.showing());
    SetConfigDword("STATUS_BAR_ON", 0);
    holder.Show("hidden", nullptr);
    EXPECT_FALSE(holder.showing());
    SetConfigDword("STATUS_BAR_ON", 1);
}

// A token set is read through the core after a login.
TEST_F(TokenPin, ASetOnTheTokenReadsBackIntoAContext) {
    ASSERT_EQ(Login(kPin, 0x22100000), 0);
    const SD_API_CONTEXT_NEW& issued = IssuedSet();
    const CertBlob key = {issued.sign.privateKeyLength, const_cast<uint8_t*>(issued.sign.privateKey)};
    const CertBlob certificate = {issued.sign.certificateLength,
                                  const_cast<uint8_t*>(issued.sign.certificate)};
    ASSERT_EQ(cert_export_HSM(IssuedPassword(), &key, &certificate, 0), 0);
    TokenLibRequest list{};
    std::strcpy(list.driver, kDriver);
    ASSERT_EQ(cert_HSM_LibManager(TV_TOKEN_LIST, &list, 0x10000000), 0);
    auto set = NewHostSet();
    set->sign.medium = TV_MEDIUM_PKCS11;
    std::snprintf(set->sign.location, sizeof(set->sign.location), "HSM%02dS%08x", 0, list.tokenId);
    MediaIoTarget target = {nullptr, set.get()};
    ASSERT_EQ(ReadFromHSM(&target, SignItemList, kMediaReadNamed, 0), 0);
    ASSERT_EQ(set->sign.certificateLength, issued.sign.certificateLength);
    EXPECT_EQ(std::memcmp(set->sign.certificate, issued.sign.certificate, issued.sign.certificateLength), 0);
    EXPECT_GT(set->sign.privateKeyLength, 0u); // the key's reference on the token
    EXPECT_EQ(DeleteFromHSM(set.get()), 0);
}

} // namespace
} // namespace tarvo::test

namespace tarvo::test {
namespace {

constexpr char kUsimDriver[] = "Mobile_USIM_tv.dll";
constexpr char kUsimPin[] = "86420864";

// Attaches a new USIM; driver and pin are what a caller of its login hands in.
class UsimPin : public MediaPin {
protected:
    void SetUp() override {
        MediaPin::SetUp();
        auto create = StandinCall<TokenCreateFn>("dev_TokenCreate");
        ASSERT_EQ(create(kUsimDriver, kUsimPin, 1), 0);
        std::strcpy(driver, kUsimDriver);
        SetPassword(pin, kUsimPin);
    }
    char driver[kDriverNameSize] = {};
    PasswordValue pin{};
};

// A USIM takes only the caller's PIN; a locked one says so.
TEST_F(UsimPin, AUsimLogsInWithTheCallersPinAndReportsALock) {
    EXPECT_EQ(USIM_CHECK(driver, &pin, 0x22100000, nullptr, nullptr), 0);
    TokenLibRequest end{};
    cert_HSM_LibManager(TV_TOKEN_END_SESSION, &end, 0);

    for (int i = 0; i < 8; ++i) {
        TokenLibRequest request{};
        std::strcpy(request.driver, kUsimDriver);
        SetPassword(request.pin, "13131313");
        if (cert_USIM_LibManager(TV_TOKEN_LOGIN, &request, 0x22100000) == TV_P11_PIN_LOCKED) break;
    }
    const INT_PTR result =
        DialogDriver::Run([&] { return USIM_CHECK(driver, &pin, 0x22100000, nullptr, nullptr); },
                          [](DialogDriver& d) {
                              HWND box = d.WaitForMessageBox("USIM이 (LOCK)");
                              d.Answer(box, IDOK);
                          });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, kErrTokenLocked);
}

// A USIM read that fails tells a set that partly arrived (1) from one that
// did not arrive at all (2500): here the key reference does not fit its field.
TEST_F(UsimPin, AFailedUsimReadTellsWhetherAnythingArrived) {
    ASSERT_EQ(USIM_CHECK(driver, &pin, 0x22100000, nullptr, nullptr), 0);
    const SD_API_CONTEXT_NEW& issued = IssuedSet();
    const CertBlob key = {issued.sign.privateKeyLength, const_cast<uint8_t*>(issued.sign.privateKey)};
    const CertBlob certificate = {issued.sign.certificateLength,
                                  const_cast<uint8_t*>(issued.sign.certificate)};
    ASSERT_EQ(cert_export_HSM(IssuedPassword(), &key, &certificate, 0), 0);

    struct Case {
        bool certificateFirst;
        int code;
    };
    for (const Case& c : {Case{true, 1}, Case{false, kErrNoCertificate}}) {
        SCOPED_TRACE(c.certificateFirst);
        std::uint8_t roomy[sizeof(CertKeySetBlock::certificate)] = {};
        std::uint8_t tiny[4] = {};
        MediaRequest request;
        MEDIA_init_request(&request, TV_MEDIUM_USIM);
        if (c.certificateFirst) AddMediaItem(request.items, "signcert", roomy, sizeof roomy);
        AddMediaItem(request.items, "signkey", tiny, sizeof tiny);
        if (!c.certificateFirst) AddMediaItem(request.items, "signcert", roomy, sizeof roomy);
        LastErrorCode = 0;
        EXPECT_EQ(usim_read(&request.items, 0), -1);
        EXPECT_EQ(LastErrorCode, c.code);
    }
    TokenLibRequest end{};
    cert_HSM_LibManager(TV_TOKEN_END_SESSION, &end, 0);
}

} // namespace
} // namespace tarvo::test

namespace tarvo::test {
namespace {

// Reading from an old card asks the password when the context has none;
// wrong ones count up to the core's limit and leave nothing behind.
TEST_F(MediaPin, WrongPasswordsForAnOldCardReadStopAtTheLimit) {
    SetCard("old");
    auto set = SetOn(TV_MEDIUM_SMARTCARD, IssuedPassword());
    MediaIoTarget write = {nullptr, set.get()};
    ASSERT_EQ(WriteToMedia(&write, SignItemList, kMediaWriteNamed, 0), 0);

    cert_SetPasswdCheckCount(3);
    auto back = EmptyOn(TV_MEDIUM_SMARTCARD);
    MediaIoTarget read = {nullptr, back.get()};
    TypedAnswers typed({"wrong-password", "wrong-password", "wrong-password"});
    const INT_PTR result =
        DialogDriver::Run([&] { return ReadFromMedia(&read, SignItemList, kMediaReadNamed, 0); },
                          [](DialogDriver& d) {
                              for (int i = 0; i < 3; ++i)
                                  d.Answer(d.WaitForMessageBox("비밀번호가 올바르지 않습니다"));
                          });
    cert_SetPasswdCheckCount(0);
    // The caption is the set's card label.
    EXPECT_EQ(typed.asked, std::vector<std::string>(3, "password 0 cn=홍길동()0001 (Kestrelia)"));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(back->sign.certificateLength, 0u);
    EXPECT_EQ(back->sign.privateKeyLength, 0u);
}

} // namespace
} // namespace tarvo::test

namespace tarvo::test {
namespace {

TEST_F(TokenPin, ALoneDriverIsTakenWithoutTheDialogButAMobileNameIsNot) {
    char system[MAX_PATH] = {};
    ::GetSystemDirectoryA(system, MAX_PATH);
    const std::string path = std::string(system) + "\\npki_pkcs11.cnf";
    std::ofstream(path) << "[PKCS#11.Driver]\nDriver=only\n[only]\nInfo=Tarvo Token\nName=" << kDriver
                        << "\n";
    // The soft token's driver name must load as a module for the list.
    char module[MAX_PATH] = {};
    ::SearchPathA(nullptr, "TarvoIC.dll", nullptr, MAX_PATH, module, nullptr);
    char folder[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, folder);
    const std::string copy = std::string(folder) + kDriver;
    ASSERT_TRUE(::CopyFileA(module, copy.c_str(), FALSE));
    ::SetDllDirectoryA(folder);

    // A caller's mobile driver is neither used nor overwritten.
    char driver[kDriverNameSize] = "Mobile_USIM_x.dll";
    SetPassword(pin_, kPin);
    const INT_PTR result =
        DialogDriver::Run([&] { return HSM_CHECK(driver, &pin_, 0x22100000, nullptr, nullptr); },
                          [](DialogDriver& d) { d.Pause(300); });
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(driver, "Mobile_USIM_x.dll");
    EXPECT_EQ(TokenSessionOpen, 1);
    ::SetDllDirectoryA(nullptr);
    ::DeleteFileA(copy.c_str());
    ::DeleteFileA(path.c_str());
}

} // namespace
} // namespace tarvo::test
