// The scan's rules without a window: which folders are sets of which kind,
// which media an operation scans, and the media a named medium fixes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/files.h"
#include "foundation/records.h"
#include "foundation/settings.h"
#include "media/disk/disk_checks.h"
#include "operations/runner/runner.h"
#include "operations/scan/scan.h"
#include "tests/standins/core_fixture.h"

namespace tarvo::test {
namespace {

// A listing of file names as GetFileList makes it.
class Listing {
public:
    // names_ is declared ahead of nodes_, so it is already filled when its size is taken here. The
    // nodes point into the strings and at one another, so neither vector may grow afterwards, and
    // a copied Listing would still point into the first.
    explicit Listing(std::vector<std::string> names) : names_(std::move(names)), nodes_(names_.size()) {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            nodes_[i].kind = kFileListFile;
            nodes_[i].name = names_[i].data();
            nodes_[i].path = names_[i].data();
            nodes_[i].next = i + 1 < names_.size() ? &nodes_[i + 1] : nullptr;
        }
    }
    const FileListNode* head() const { return nodes_.empty() ? nullptr : &nodes_[0]; }

private:
    std::vector<std::string> names_;
    std::vector<FileListNode> nodes_;
};

TEST(ScanRules, KeyManagementFilesDecideTheKindForTheWantedKind) {
    const Listing signOnly({"signCert.der", "signPri.key"});
    const Listing both({"SIGNCERT.DER", "signPri.key", "kmCert.der", "KMPRI.KEY"});
    const Listing kmCertOnly({"signCert.der", "signPri.key", "kmCert.der"});
    struct Case {
        const Listing& files;
        std::uint32_t wanted;
        int kind;
    } cases[] = {
        {signOnly, TV_KEYSET_SIGN_ONLY, 0},  {signOnly, TV_KEYSET_UNKNOWN, 0},
        {signOnly, TV_KEYSET_BOTH, -1},      {signOnly, TV_KEYSET_KM_ONLY, -1},
        {both, TV_KEYSET_SIGN_ONLY, 0},      {both, TV_KEYSET_KM_ONLY, 1},
        {both, TV_KEYSET_BOTH, 2},           {both, TV_KEYSET_UNKNOWN, 2},
        {kmCertOnly, TV_KEYSET_UNKNOWN, 0},  {kmCertOnly, TV_KEYSET_BOTH, -1},
        {kmCertOnly, TV_KEYSET_KM_ONLY, -1},
    };
    // 0 is a signing pair, 1 a key-management pair, 2 both, and -1 a folder that lacks what was
    // wanted. A kmCert.der without its kmPri.key counts as no pair: unknown gives 0 and both gives
    // -1. Names are matched without regard to case, as the capitals in the second listing show.
    for (const Case& c : cases)
        EXPECT_EQ(CheckKmCertFiles(c.files.head(), c.wanted), c.kind) << "wanted " << c.wanted;
    EXPECT_TRUE(FilterListContains(both.head(), "kmPri.key"));
    EXPECT_FALSE(FilterListContains(signOnly.head(), "kmPri.key"));
}

TEST(ScanRules, ANamedMediumFixesTheMediaScanned) {
    struct Case {
        std::uint8_t medium;
        std::uint32_t flags;
    } cases[] = {
        {TV_MEDIUM_SMARTCARD, kScanSmartCard}, {TV_MEDIUM_DISKETTE, kScanRemovable},
        {TV_MEDIUM_HARDDISK, kScanHardDisk},   {TV_MEDIUM_PKCS11, kScanPkcs11},
        {TV_MEDIUM_USBKEY, kScanPkcs11},       {TV_MEDIUM_DRIVE('E'), kScanRemovable},
        {TV_MEDIUM_REMOVABLE, kScanRemovable},
    };
    // The answer carries kScanMediumFixed for each of them. Several media share a flag: a USB key
    // is scanned with the PKCS#11 flag, a diskette and a lettered drive with the removable one.
    for (const Case& c : cases)
        EXPECT_EQ(MediaFlagsForMedium(c.medium), c.flags | kScanMediumFixed) << int(c.medium);
    // Issue and backup answer 0, listing and a password change 1. The walk below shows a backup
    // leaving out the drive that a listing finds.
    EXPECT_EQ(CheckOpCode(kOpIssue), 0);
    EXPECT_EQ(CheckOpCode(kOpBackupSet), 0);
    EXPECT_EQ(CheckOpCode(kOpListOrSearch), 1);
    EXPECT_EQ(CheckOpCode(kOpChangeSetPassword), 1);
}

// Sets on the hard disk and on drive E:, scanned for several operations and
// device orders.
class ScanWalk : public ::testing::Test {
protected:
    // Runs once for the fixture, so its tests share one set on the hard disk and one on E:.
    static void SetUpTestSuite() {
        SD_API_CONTEXT_NEW set;
        ASSERT_EQ(IssueSet(set, "REF-S001", "cn=스캔()S001,ou=personal4IB,o=Kestrelia,c=KR"), 1);
        CAnsiString drive;
        ASSERT_EQ(RDCheck(drive, TV_MEDIUM_DRIVE('E'), TV_CA_OWN, 0, 1), 0);
        const std::string folder = std::string(drive.GetBuffer()) + "\\cn=drive()S002";
        ::CreateDirectoryA(folder.c_str(), nullptr);
        // One byte each is enough, since the scan goes by file names and reads no contents.
        ASSERT_TRUE(WriteFileBytes(folder + "\\signCert.der", "c", 1));
        ASSERT_TRUE(WriteFileBytes(folder + "\\signPri.key", "k", 1));
        // An older flat layout file without its key is no set.
        ASSERT_TRUE(WriteFileBytes(std::string(drive.GetBuffer()) + "\\lonely_sig.cer", "c", 1));
    }
    // Settings outlives the test: without this, an order written by one test would carry over into
    // the next.
    void TearDown() override { ResetDeviceOrder(Settings.deviceOrder, kDefaultDeviceOrder, 4); }

    // Gives the medium of each set in list order, so a comparison checks the order as well as the
    // choice. ScanningCertSetName answers 0 even when nothing is found; the empty list and the
    // last error tell that case.
    static std::vector<std::uint8_t> Scan(std::uint32_t word, std::uint32_t flags) {
        auto engine = std::make_unique<CertEngineContext>(nullptr, word, flags);
        engine->workCopy.keySetKind = TV_KEYSET_UNKNOWN;
        EXPECT_EQ(ScanningCertSetName(nullptr, engine.get(), 0, nullptr), 0);
        std::vector<std::uint8_t> media;
        for (CertSetNode* n = engine->list; n; n = n->next) media.push_back(n->medium);
        return media;
    }
};

TEST_F(ScanWalk, TheDeviceOrderAndTheOperationDecideWhatIsListed) {
    const std::uint8_t e = TV_MEDIUM_DRIVE('E');
    using Media = std::vector<std::uint8_t>;
    EXPECT_EQ(Scan(kOpListOrSearch, kScanEverySet), (Media{TV_MEDIUM_HARDDISK, e}));
    // Issue and backup take no source from removable drives.
    EXPECT_EQ(Scan(kOpBackupSet, kScanBackupSources), (Media{TV_MEDIUM_HARDDISK}));
    // Only the removable drive was asked for.
    EXPECT_EQ(Scan(kOpListOrSearch, kScanRemovable), (Media{e}));
    // Early stop ends the walk at the first medium that yields.
    Settings.deviceOrder[0] = TV_MEDIUM_REMOVABLE;
    Settings.deviceOrder[1] = TV_MEDIUM_DISKETTE;
    Settings.deviceOrder[2] = TV_MEDIUM_HARDDISK;
    // A zero ends the order. Both sets still exist, but E: now comes first and the hard disk is
    // not reached.
    Settings.deviceOrder[3] = 0;
    EXPECT_EQ(Scan(kOpSelectOrMatch, 0x000f0001), (Media{e}));
    // An order with the diskette but without removable media lists no drive.
    Settings.deviceOrder[0] = TV_MEDIUM_DISKETTE;
    Settings.deviceOrder[1] = TV_MEDIUM_HARDDISK;
    Settings.deviceOrder[2] = 0;
    // The flags are those of the first scan, which listed both sets; only the order has changed.
    EXPECT_EQ(Scan(kOpListOrSearch, kScanEverySet), (Media{TV_MEDIUM_HARDDISK}));
}

TEST_F(ScanWalk, NothingFoundLeavesNothingFoundInTheLastError) {
    // Neither set lies on the one medium of this order, so the walk ends empty although both are
    // still there.
    Settings.deviceOrder[0] = TV_MEDIUM_PKCS11;
    Settings.deviceOrder[1] = 0;
    LastErrorCode = 0;
    EXPECT_TRUE(Scan(kOpListOrSearch, kScanEverySet).empty());
    EXPECT_EQ(LastErrorCode, 2500);
}

} // namespace
} // namespace tarvo::test
