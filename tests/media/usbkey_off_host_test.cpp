// USB keys switched off, as a host meets them in a process that never
// loaded a misc-media module: the refusal's code is what the host reads.
// A program of its own, since a loaded module stays for the process.
#include <gtest/gtest.h>

#include "tarvoif.h"
#include "tests/support/host.h"

namespace tarvo::test {
namespace {

TEST(UsbKeysOff, ReadingAKeysSetGivesTheSwitchedOffCode) {
    LoadedLibrary library;
    ASSERT_TRUE(library.loaded());
    auto setMiscMedia = library.Get<int(__cdecl*)(int)>("tv_if_SetMiscMedia");
    auto read =
        library.Get<int(__cdecl*)(const CertSetNode*, SD_API_CONTEXT_NEW*)>("tv_if_CurrentCertSetRead");
    auto lastError = library.Get<int(__cdecl*)()>("tv_if_GetLastErrorCode");
    ASSERT_TRUE(setMiscMedia && read && lastError);
    ASSERT_EQ(setMiscMedia(0), 0);

    char map[] = "map00";
    CertSetNode node{};
    node.medium = TV_MEDIUM_USBKEY;
    node.location = map;
    static SD_API_CONTEXT_NEW context;
    EXPECT_NE(read(&node, &context), 1);
    EXPECT_EQ(lastError(), 1024) << "switched off, not a module fault";
    EXPECT_EQ(context.sign.certificateLength, 0u);
}

} // namespace
} // namespace tarvo::test
