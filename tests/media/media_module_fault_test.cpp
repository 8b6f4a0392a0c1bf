// A card or USB-key module that faults inside its calls: the check or
// request fails, and the host goes on.
#include "foundation/error_report.h"
#include "media/card/card_checks.h"
#include "media/card/card_module.h"
#include "media/disk/disk_checks.h"
#include "media/request/media_request.h"
#include "media/usbkey/usbkey_module.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"
#include "tests/support/dialog_driver.h"

#include <cstring>

namespace tarvo::test {
namespace {

class FaultingModule : public ::testing::Test {
protected:
    void SetUp() override {
        SetConfig("USE_SMARTCARD", "t");
        SetConfig("USE_MISCMEDIA", "t");
        SetConfig("IC_INTERFACE", "CrashingMedia.dll");
        SetConfig("MISC_MEDIA_LIST", "CrashingMedia.dll;");
        UseUsbModule("CrashingMedia.dll");
        UnloadSmartCardModule();
    }
    void TearDown() override {
        SetConfig("IC_INTERFACE", "TarvoIC.dll");
        UnloadSmartCardModule();
        UseUsbModule("rozarizida.dll");
    }
};

TEST_F(FaultingModule, TheChecksGiveTheirFailureResults) {
    EXPECT_EQ(ICCardCheck(), -1);
    EXPECT_EQ(ICCardCheck("12345678"), -1);
    EXPECT_EQ(ICCardPinCheck("12345678"), -2);
    EXPECT_EQ(MiscCheck(), -1);
    // Again: the module is still usable as far as the library is concerned.
    EXPECT_EQ(ICCardCheck(), -1);
}

TEST_F(FaultingModule, RequestsFailInsteadOfEndingTheHost) {
    for (uint32_t medium : {uint32_t{TV_MEDIUM_SMARTCARD}, uint32_t{TV_MEDIUM_USBKEY}}) {
        MediaRequest request;
        MEDIA_init_request(&request, medium);
        request.operation = kMediaReadNamed;
        std::strcpy(request.items.name, "map00");
        char buffer[16];
        AddMediaItem(request.items, "signcert", buffer, sizeof(buffer));
        // No prompt comes up for a module that faulted.
        EXPECT_NE(DialogDriver::Run([&] { return MEDIA_dispatch(&request); },
                                    [](DialogDriver& d) { d.Pause(300); }),
                  0)
            << medium;
    }
}

// The crypto core is outside code as well: a fault while it names a CA
// folder ends the folder check with -1 (never the diskette's -2).
TEST(FaultingCore, FolderChecksGiveMinusOne) {
    auto fault = StandinCall<CoreFaultFn>("dev_CoreFaultInHomeFolder");
    ASSERT_NE(fault, nullptr);
    fault(1);
    CAnsiString folder("stale");
    const int fd = FDCheck(folder, TV_CA_OWN, 0, 0);
    const bool fdEmpty = folder.IsEmpty();
    const int hd = HDCheck(folder, TV_CA_OWN, 0, 1);
    const int rd = RDCheck(folder, 128 + 'E', TV_CA_OWN, 0, 0);
    fault(0);
    EXPECT_EQ(fd, -1);
    EXPECT_TRUE(fdEmpty);
    EXPECT_EQ(hd, -1);
    EXPECT_EQ(rd, -1);
    EXPECT_EQ(HDCheck(folder, TV_CA_OWN, 0, 1), 0);
    EXPECT_FALSE(folder.IsEmpty());
}

} // namespace
} // namespace tarvo::test
