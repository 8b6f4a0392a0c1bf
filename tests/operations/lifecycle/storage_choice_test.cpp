// The storage choice a host asks for: the one medium it leaves out is not
// offered, one drive stands for every drive, and the choice comes back as a
// medium code.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "resources/lifecycle_ids.h"
#include "tests/support/dialog_driver.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvo::test {
namespace {

constexpr char kTitle[] = "저장매체 선택";

std::vector<std::string> Entries(HWND dialog) {
    HWND list = ::GetDlgItem(dialog, IDC_STORAGE_LIST);
    std::vector<std::string> names;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
        char text[64] = {};
        ListView_GetItemText(list, i, 0, text, sizeof(text));
        if (text[0]) names.push_back(text);
    }
    return names;
}

// Picks an entry as a click on it would.
void Choose(DialogDriver& d, HWND dialog, const std::string& name) {
    HWND list = ::GetDlgItem(dialog, IDC_STORAGE_LIST);
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
        char text[64] = {};
        ListView_GetItemText(list, i, 0, text, sizeof(text));
        if (name != text) continue;
        static NMITEMACTIVATE click{};
        ListView_SetItemState(list, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        click = NMITEMACTIVATE{};
        click.hdr.hwndFrom = list;
        click.hdr.idFrom = IDC_STORAGE_LIST;
        click.hdr.code = NM_CLICK;
        click.iItem = i;
        ::PostMessageA(dialog, WM_NOTIFY, IDC_STORAGE_LIST, reinterpret_cast<LPARAM>(&click));
        for (int wait = 0; wait < 40 && !DialogDriver::IsEnabled(dialog, IDOK); ++wait) d.Pause(50);
        return;
    }
    d.Fail("no entry " + name);
}

bool Offers(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(StorageChoice, TheMediumLeftOutIsNotOfferedAndTheChoiceComesBack) {
    struct Case {
        std::uint8_t leftOut;
        const char* missing; // null: every medium offered
    } cases[] = {{0, nullptr},
                 {TV_MEDIUM_PKCS11, "보안토큰"},
                 {TV_MEDIUM_HARDDISK, "하드디스크"},
                 {TV_MEDIUM_DRIVE('E'), "이동식"},
                 {TV_MEDIUM_SMARTCARD, "저장토큰"}};
    for (const Case& c : cases) {
        std::vector<std::string> offered;
        std::uint8_t medium = 0xEE;
        const INT_PTR result =
            DialogDriver::Run([&] { return tv_if_SelectStorage("인증서 저장", c.leftOut, &medium); },
                              [&](DialogDriver& d) {
                                  HWND w = d.WaitForDialog(kTitle);
                                  offered = Entries(w);
                                  if (!Offers(offered, "하드디스크")) {
                                      d.Click(w, IDCANCEL);
                                      return;
                                  }
                                  Choose(d, w, "하드디스크");
                                  d.Click(w, IDOK);
                              });
        for (const char* name : {"하드디스크", "이동식", "저장토큰", "보안토큰"})
            EXPECT_EQ(Offers(offered, name), !c.missing || std::string(c.missing) != name)
                << "left out " << int(c.leftOut) << ", " << name;
        const bool chosen = c.leftOut != TV_MEDIUM_HARDDISK;
        EXPECT_EQ(result, chosen ? 0 : -1) << int(c.leftOut);
        EXPECT_EQ(medium, chosen ? TV_MEDIUM_HARDDISK : 0xEE) << int(c.leftOut);
    }
}

TEST(StorageChoice, CancelIsMinusOneWith2501) {
    std::uint8_t medium = 0xEE;
    LastErrorCode = 0;
    const INT_PTR result =
        DialogDriver::Run([&] { return tv_if_SelectStorage("", 0, &medium); },
                          [](DialogDriver& d) { d.Click(d.WaitForDialog(kTitle), IDCANCEL); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, kErrCancelled);
    EXPECT_EQ(medium, 0xEE);
}

} // namespace
} // namespace tarvo::test
