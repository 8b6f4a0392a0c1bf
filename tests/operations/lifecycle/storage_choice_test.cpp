// The storage choice a host asks for: the one medium it leaves out is not
// offered, one drive stands for every drive, and the choice comes back as a
// medium code.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/storage_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvo::test {
namespace {

constexpr char kTitle[] = "저장매체 선택";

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
                                  offered = StorageEntries(w);
                                  if (!OffersStorage(w, "하드디스크")) {
                                      d.Click(w, IDCANCEL);
                                      return;
                                  }
                                  ChooseStorage(d, w, "하드디스크");
                                  d.Click(w, IDOK);
                              });
        for (const char* name : {"하드디스크", "이동식", "저장토큰", "보안토큰"})
            EXPECT_EQ(std::find(offered.begin(), offered.end(), name) != offered.end(),
                      !c.missing || std::string(c.missing) != name)
                << "left out " << int(c.leftOut) << ", " << name;
        const bool chosen = c.leftOut != TV_MEDIUM_HARDDISK;
        EXPECT_EQ(result, chosen ? 0 : -1) << int(c.leftOut);
        EXPECT_EQ(medium, chosen ? TV_MEDIUM_HARDDISK : 0xEE) << int(c.leftOut);
    }
}

TEST(StorageChoice, CancelGives2501AndANullMediumIsRefusedUnasked) {
    std::uint8_t medium = 0xEE;
    LastErrorCode = 0;
    const INT_PTR result =
        DialogDriver::Run([&] { return tv_if_SelectStorage("", 0, &medium); },
                          [](DialogDriver& d) { d.Click(d.WaitForDialog(kTitle), IDCANCEL); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorCode, kErrCancelled);
    EXPECT_EQ(medium, 0xEE);

    // No place for the answer: refused before anything is shown.
    EXPECT_EQ(DialogDriver::Run([] { return tv_if_SelectStorage("", 0, nullptr); }, [](DialogDriver&) {}),
              -1);
    EXPECT_EQ(LastErrorCode, kErrMissingArgument);
}

} // namespace
} // namespace tarvo::test
