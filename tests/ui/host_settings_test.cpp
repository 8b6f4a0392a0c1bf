// The settings exports that reach the dialog layer, called as a host would:
// the kit check of tv_if_SetKeySaferMode and the host window of
// tv_if_DialogModalMode.
#include "tests/support/host.h"
#include "tests/ui/ui_fixture.h"

#include <gtest/gtest.h>

namespace tarvo::test {
namespace {

using SetMode = int(__cdecl*)(int);
using ModalMode = int(__cdecl*)(void*);

// Mode 16 * 1 + kit: check the kit now.
constexpr int kProbeNow = 16;

TEST_F(DialogTest, KitModeIsKeptOnlyWhenTheKitAnswersTheProbe) {
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    auto setKeySafer = library.Get<SetMode>("tv_if_SetKeySaferMode");
    ASSERT_NE(setKeySafer, nullptr);

    InstallKit(1);
    EXPECT_EQ(setKeySafer(kProbeNow + 1), 1);
    EXPECT_NE(TakeKitLog().find("kdfInitialize(null)"), std::string::npos) << "the probe ran in the library";
    FailKitAt("init");
    EXPECT_EQ(setKeySafer(kProbeNow + 1), 0);
    FailKitAt("");
    EXPECT_EQ(setKeySafer(kProbeNow + 7), 0) << "kit 7's module is not installed";
    EXPECT_EQ(setKeySafer(kProbeNow + 4), 4) << "kit 4 is not probed";
    EXPECT_EQ(::GetModuleHandleA("kdfapi.dll"), nullptr);
}

TEST_F(DialogTest, ModalModeRegistersTheHostWindow) {
    LoadedLibrary library;
    auto modal = library.Get<ModalMode>("tv_if_DialogModalMode");
    ASSERT_NE(modal, nullptr);
    HWND host =
        ::CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(modal(host), 1);
    EXPECT_EQ(modal(nullptr), 0);
    ::DestroyWindow(host);
    EXPECT_EQ(modal(host), 0) << "a destroyed window has no thread";
    EXPECT_EQ(modal(nullptr), 0);
}

} // namespace
} // namespace tarvo::test
