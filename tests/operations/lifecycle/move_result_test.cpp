// The set the authority issued onto the hard disk reaches the USB key the
// user chose, and the hard-disk copy is gone.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "foundation/records.h"
#include "media/request/media_request.h"
#include "media/sets/set_io.h"
#include "operations/lifecycle/move_result.h"
#include "outside/TarvoCM.h"
#include "tests/media/media_fixture.h"
#include "tests/standins/core_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace tarvo::test {
namespace {

std::string HardDiskFolder(const char* dn) {
    char* home = cert_CaHomeDirectory(TV_CA_OWN, TV_MEDIUM_HARDDISK, 0);
    std::string folder = std::string(home ? home : "") + "\\User\\" + dn;
    if (home) cert_MemFree(home);
    return folder;
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class MoveResult : public ::testing::Test {
protected:
    void SetUp() override { AttachUsbKeyAlone(); }
};

TEST_F(MoveResult, IssuedSetMovesToTheKeysFirstFreeMapAndLeavesTheHardDisk) {
    auto set = NewHostSet();
    ASSERT_EQ(IssueSet(*set, "REF-0611", "cn=이동(Move)0611,ou=personal,o=Kestrelia,c=KR"), 1);
    const std::string folder = HardDiskFolder(set->sign.subjectDn);
    ASSERT_TRUE(FolderExists(folder)) << folder;

    set->sign.targetMedium = TV_MEDIUM_USBKEY;
    set->keySetKind = TV_KEYSET_SIGN_ONLY;
    MediaIoTarget target{nullptr, set.get()};
    ASSERT_EQ(MoveCertManagerResult(&target, kOpIssue), 0) << LastErrorCode;
    EXPECT_EQ(set->sign.medium, TV_MEDIUM_USBKEY);
    EXPECT_STREQ(set->sign.location, "map00");
    EXPECT_FALSE(FolderExists(folder)) << "the hard-disk copy is removed";

    // The key holds it: the next free map is the second one.
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_USBKEY);
    request.operation = kMediaReadNext;
    std::strcpy(request.items.name, "map00");
    EXPECT_NE(MEDIA_dispatch(&request), 0) << "one set only, in map00";

    // The revoked set leaves the key.
    ASSERT_EQ(MoveCertManagerResult(&target, kOpRevoke), 0) << LastErrorCode;
}

TEST_F(MoveResult, UnknownKindOrOperationMovesNothing) {
    auto set = NewHostSet(IssuedSet());
    set->sign.targetMedium = TV_MEDIUM_USBKEY;
    MediaIoTarget target{nullptr, set.get()};
    set->keySetKind = TV_KEYSET_UNKNOWN + 1; // no kind of set
    EXPECT_EQ(MoveCertManagerResult(&target, kOpIssue), -1);
    set->keySetKind = TV_KEYSET_SIGN_ONLY;
    EXPECT_EQ(MoveCertManagerResult(&target, 8), -1);
    EXPECT_EQ(MoveCertManagerResult(nullptr, kOpIssue), -1);
}

} // namespace
} // namespace tarvo::test
