// The storage-medium choice over a media layer of the test's making: every
// answer of the media checks is the test's to set.
#include "foundation/language.h"
#include "tests/support/config.h"
#include "foundation/settings.h"
#include "outside/TarvoCM.h"
#include "resources/ids.h"
#include "tests/support/storage_dialog.h"
#include "tests/ui/ui_fixture.h"
#include "ui/lifecycle/save_storage.h"
#include "ui/lifecycle/storage_media.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tarvo::test {
namespace {

struct FakeMedia {
    bool card = false;
    std::string rightPin = "1234";
    int usbKey = 1;
    int usbFreeMap = 0;
    int pinChecks = 0;
    const char* drive = nullptr; // one removable drive's root, ready, with this many free bytes
    unsigned long long driveFree = 0;
    int tokenLogins = 0;
} media;

const StorageMediaChecks kChecks = {
    [](char* out) {
        std::memset(out, 0, 5);
        if (media.drive) std::memcpy(out, media.drive, 3);
        return 0;
    },
    [](const char*) { return static_cast<UINT>(media.drive ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR); },
    [](char) { return media.drive ? 0 : 1; },
    [](char, unsigned long long* free) {
        *free = media.driveFree;
        return media.drive != nullptr;
    },
    [] { return media.card ? 0 : 1; },
    [](const char* pin) {
        ++media.pinChecks;
        return media.rightPin == pin ? 0 : 1;
    },
    [] { return media.usbKey; },
    [] { return media.usbFreeMap; },
    [](char*, PasswordValue*, HWND) { return ++media.tokenLogins, 1; },
    [] { return 0; },
};

class SaveStorageTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        media = FakeMedia{};
        SetConfig("USE_SMARTCARD", "t");
        SetConfig("USE_MISCMEDIA", "f");
    }
};

std::string Entry(HWND dialog, int index) {
    char text[64] = {};
    LVITEMA item{};
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ::SendMessageA(::GetDlgItem(dialog, IDC_STORAGE_LIST), LVM_GETITEMTEXTA, index,
                   reinterpret_cast<LPARAM>(&item));
    return text;
}

void ChooseEntry(HWND dialog, int index) {
    ClickStorageEntry(dialog, index);
}

TEST_F(SaveStorageTest, WithoutDrivesTheListReadsHardDiskHsmStorageTokenAndTheHardDiskIsChosen) {
    for (int language : {0, 1}) {
        SetCurrentLanguage(language);
        CCertSaveStorageDlg dialog(IDD_SAVE_STORAGE, nullptr, kChecks);
        const INT_PTR result = DialogDriver::Run(
            [&] { return dialog.DoModal(); },
            [&](DialogDriver& d) {
                HWND w =
                    d.WaitForDialog(language ? "Select Storage to Save Certificate" : "인증서 저장매체 선택");
                EXPECT_EQ(Entry(w, 0), language ? "HardDisk" : "하드디스크");
                EXPECT_EQ(Entry(w, 1), language ? "HSM" : "보안토큰");
                EXPECT_EQ(Entry(w, 2), language ? "StorageToken" : "저장토큰");
                EXPECT_EQ(Entry(w, 3), "");
                EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK));
                EXPECT_EQ(DialogDriver::Text(w, IDC_STORAGE_DESCRIPTION)
                              .rfind(language ? "HardDisk of all media\n" : "인증서의 유출가능성이 있어", 0),
                          0u);
                d.Screenshot(w, language ? "save_storage_en" : "save_storage_ko");
                d.Click(w, IDOK);
            });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(dialog.storageType, kStorageHardDisk);
    }
}

TEST_F(SaveStorageTest, SwitchedOffStorageTokenDisablesOkWithoutAskingAnything) {
    SetConfig("USE_SMARTCARD", "f");
    media.card = true;
    CCertSaveStorageDlg dialog(IDD_SAVE_STORAGE, nullptr, kChecks);
    DialogDriver::Run([&] { return dialog.DoModal(); },
                      [&](DialogDriver& d) {
                          HWND w = d.WaitForDialog("인증서 저장매체 선택");
                          ChooseEntry(w, 2);
                          d.Pause(200);
                          EXPECT_EQ(DialogDriver::Text(w, IDC_STORAGE_DESCRIPTION)
                                        .rfind("선택하신 저장매체는 사용이 중지되어 있습니다.", 0),
                                    0u);
                          EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
                          d.Click(w, IDCANCEL);
                      });
    EXPECT_EQ(media.pinChecks, 0);
}

TEST_F(SaveStorageTest, NoCardTakesTheUsbKeyWithAFreeMap) {
    SetConfig("USE_MISCMEDIA", "t");
    media.usbKey = 0;
    CCertSaveStorageDlg dialog(IDD_SAVE_STORAGE, nullptr, kChecks);
    const INT_PTR result = DialogDriver::Run([&] { return dialog.DoModal(); },
                                             [&](DialogDriver& d) {
                                                 HWND w = d.WaitForDialog("인증서 저장매체 선택");
                                                 ChooseEntry(w, 2);
                                                 d.Pause(200);
                                                 EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK));
                                                 d.Click(w, IDOK);
                                             });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.storageType, kStorageUsbKey);
    EXPECT_EQ(dialog.pin.bytes[0], 0);
}

TEST_F(SaveStorageTest, WrongCardPinOffersRetryAndAPassedCheckIsNotAskedAgain) {
    media.card = true;
    CCertSaveStorageDlg dialog(IDD_SAVE_STORAGE, nullptr, kChecks);
    const INT_PTR result =
        DialogDriver::Run([&] { return dialog.DoModal(); },
                          [&](DialogDriver& d) {
                              HWND w = d.WaitForDialog("인증서 저장매체 선택");
                              ChooseEntry(w, 2);
                              HWND prompt = d.WaitForDialog("스마트카드/스마트키 비밀번호(PIN) 입력");
                              d.Type(prompt, IDC_PIN_EDIT, "9999");
                              d.Click(prompt, IDOK);
                              HWND box = d.WaitForMessageBox("입력하신 접근비밀번호(PIN)가 틀리거나");
                              EXPECT_EQ(DialogDriver::Title(box), "저장토큰");
                              d.Answer(box, IDRETRY);
                              d.WaitGone(box);
                              prompt = d.WaitForDialog("스마트카드/스마트키 비밀번호(PIN) 입력");
                              d.Type(prompt, IDC_PIN_EDIT, "1234");
                              d.Click(prompt, IDOK);
                              d.WaitGone(prompt);
                              d.Pause(200);
                              EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK));
                              ChooseEntry(w, 2); // chosen again directly: no new prompt
                              d.Pause(300);
                              d.Click(w, IDOK);
                          });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.storageType, kStorageSmartCard);
    EXPECT_STREQ(reinterpret_cast<const char*>(dialog.pin.bytes), "1234");
    EXPECT_EQ(media.pinChecks, 2);
}

// The real media layer: the profile's E: is a removable drive.
TEST_F(SaveStorageTest, RemovableDriveIsPickedFromTheDriveMenu) {
    CCertSaveStorageDlg dialog(IDD_SAVE_STORAGE, nullptr, MediaStorageChecks());
    const INT_PTR result = DialogDriver::Run(
        [&] { return dialog.DoModal(); },
        [&](DialogDriver& d) {
            HWND w = d.WaitForDialog("인증서 저장매체 선택");
            EXPECT_EQ(Entry(w, 0), "하드디스크");
            ASSERT_EQ(Entry(w, 1), "이동식");
            EXPECT_EQ(Entry(w, 2), "보안토큰");
            EXPECT_EQ(Entry(w, 3), "저장토큰");
            ChooseEntry(w, 1);
            HWND menu = WaitForDriveMenu(d);
            ASSERT_NE(menu, nullptr);
            EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK)); // no choice while the menu is up
            PickFirstDrive(menu);
            for (int i = 0; i < 40 && Entry(w, 1) == "이동식"; ++i) d.Pause(50);
            EXPECT_EQ(Entry(w, 1), "E:\\ (이동식)");
            EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK));
            EXPECT_EQ(DialogDriver::Text(w, IDC_STORAGE_DESCRIPTION).rfind("USB 메모리의 경우", 0), 0u);
            d.Screenshot(w, "save_storage_drive_ko");
            d.Click(w, IDOK);
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.storageType, kStorageDrive + 'E');
}

// Only the drives offered: the removable entry is no choice until a drive is
// picked, and a drive short of room may still be taken to replace its set.
TEST_F(SaveStorageTest, DrivesOnlyChooseNothingUntilADriveIsPickedAndAShortDriveMayReplace) {
    media.drive = "F:\\";
    media.driveFree = 4000;
    CCertSaveStorageDlg dialog(IDD_SAVE_STORAGE, nullptr, kChecks);
    dialog.ShowHardDisk(false).ShowHsm(false).ShowStorageToken(false);
    const INT_PTR result = DialogDriver::Run(
        [&] { return dialog.DoModal(); },
        [&](DialogDriver& d) {
            HWND w = d.WaitForDialog("인증서 저장매체 선택");
            ASSERT_EQ(Entry(w, 0), "이동식");
            EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
            EXPECT_EQ(DialogDriver::Text(w, IDC_STORAGE_DESCRIPTION), "저장매체를 선택하십시오.");
            ChooseEntry(w, 0);
            HWND menu = WaitForDriveMenu(d);
            ASSERT_NE(menu, nullptr);
            PickFirstDrive(menu);
            for (int i = 0; i < 40 && Entry(w, 0) == "이동식"; ++i) d.Pause(50);
            EXPECT_EQ(Entry(w, 0), "F:\\ (이동식)");
            EXPECT_EQ(DialogDriver::Text(w, IDC_STORAGE_DESCRIPTION)
                          .rfind("선택하신 F:\\ (이동식)의 저장공간이", 0),
                      0u);
            EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK));
            d.Click(w, IDOK);
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.storageType, kStorageDrive + 'F');
}

// Without the hard disk the security token is the first entry: its login
// runs as the dialog opens. A click beside every entry is no choice.
TEST_F(SaveStorageTest, WithoutTheHardDiskTheTokenIsTriedAtOnceAndAClickBesideTheEntriesChoosesNothing) {
    CCertSaveStorageDlg dialog(IDD_SAVE_STORAGE, nullptr, kChecks);
    dialog.ShowHardDisk(false);
    const INT_PTR result = DialogDriver::Run(
        [&] { return dialog.DoModal(); },
        [&](DialogDriver& d) {
            HWND w = d.WaitForDialog("인증서 저장매체 선택");
            EXPECT_EQ(Entry(w, 0), "보안토큰");
            EXPECT_EQ(Entry(w, 1), "저장토큰");
            EXPECT_EQ(media.tokenLogins, 1);
            EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
            const std::string notReady = DialogDriver::Text(w, IDC_STORAGE_DESCRIPTION);
            EXPECT_EQ(notReady.rfind("선택하신 장치가 준비되지 않았습니다.", 0), 0u);
            EXPECT_NE(notReady.find("/certs/hsm.html)"), std::string::npos);
            // A click in the list's free area, right of its last entry.
            HWND list = ::GetDlgItem(w, IDC_STORAGE_LIST);
            RECT last{}, area{};
            last.left = LVIR_BOUNDS;
            ::SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&last));
            ::GetClientRect(list, &area);
            input::ClickInside(list, RECT{last.right + 4, last.top, area.right - 4, last.bottom});
            d.Pause(150);
            EXPECT_EQ(ListView_GetSelectedCount(::GetDlgItem(w, IDC_STORAGE_LIST)), 0u);
            EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
            EXPECT_EQ(DialogDriver::Text(w, IDC_STORAGE_DESCRIPTION), "저장매체를 선택하십시오.");
            d.Click(w, IDCANCEL);
        });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(media.tokenLogins, 1);
}

// The arrow keys reach each entry as a click would: the drive menu opens on
// the removable entry, the token is logged into, the storage token checked,
// and Enter takes only a choice that passed.
TEST_F(SaveStorageTest, ArrowKeysCheckEachEntryTheyReach) {
    SetConfig("USE_MISCMEDIA", "t");
    media.usbKey = 0;
    media.drive = "E:\\";
    media.driveFree = 1 << 20;
    CCertSaveStorageDlg dialog(IDD_SAVE_STORAGE, nullptr, kChecks);
    const INT_PTR result = DialogDriver::Run(
        [&] { return dialog.DoModal(); },
        [&](DialogDriver& d) {
            HWND w = d.WaitForDialog("인증서 저장매체 선택");
            HWND list = ::GetDlgItem(w, IDC_STORAGE_LIST);
            ASSERT_EQ(StorageEntries(w),
                      (std::vector<std::string>{"하드디스크", "이동식", "보안토큰", "저장토큰"}));
            EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK));
            d.Key(list, VK_RIGHT);
            HWND menu = WaitForDriveMenu(d);
            ASSERT_NE(menu, nullptr) << "Right onto the removable entry opens the drive menu";
            d.Press("Escape");
            d.WaitGone(menu);
            EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK)) << "a dismissed menu leaves no choice";
            d.Key(list, VK_RIGHT);
            d.Pause(200);
            EXPECT_EQ(media.tokenLogins, 1) << "Right onto the HSM logs into the token";
            EXPECT_FALSE(DialogDriver::IsEnabled(w, IDOK));
            d.Key(list, VK_RETURN);
            d.Pause(200);
            EXPECT_TRUE(::IsWindowVisible(w)) << "Enter takes no failed choice";
            d.Key(list, VK_RIGHT);
            WaitForStorageOk(d, w);
            EXPECT_TRUE(DialogDriver::IsEnabled(w, IDOK)) << "the USB key passed its check";
            d.Key(list, VK_RETURN);
        });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.storageType, kStorageUsbKey);
}

TEST(RemovableLabel, NamesRemovableAndLocalDrivesInEitherLanguage) {
    for (const char* yes : {"이동식", "E:\\ (Removable)", "D:\\ (로컬)", "D:\\ (Local)"})
        EXPECT_TRUE(IsRemovableLabel(yes));
    for (const char* no : {"하드디스크", "HSM", "E:\\", "Local"}) EXPECT_FALSE(IsRemovableLabel(no));
}

} // namespace
} // namespace tarvo::test
