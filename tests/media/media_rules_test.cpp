// Media rules that need no window: folder names, card labels, media codes,
// the dispatcher's table, the disk driver's limits and the driver list.
#include "foundation/error_report.h"
#include "media/card/card_label.h"
#include "media/disk/disk_checks.h"
#include "media/disk/disk_driver.h"
#include "media/disk/set_folder.h"
#include "media/request/media_request.h"
#include "media/status_bar.h"
#include "media/token/driver_list.h"
#include "outside/TarvoCM.h"
#include "tests/media/media_fixture.h"

#include <windows.h>

#include <cstring>
#include <fstream>

namespace tarvo::test {
namespace {

// With nothing installed above it the media layer still runs: a prompt is a
// cancel, no progress window shows, and no key opens.
TEST(AbsentUpcalls, AnswerAsACancelOrAFailure) {
    ReplacedUpcalls<MediaUpcalls> none(MediaUpcalls{});
    CAnsiString typed;
    EXPECT_EQ(AskCertificatePassword(nullptr, nullptr, 1, typed), kPromptCancelled);
    EXPECT_EQ(AskMediaPin(nullptr, 0, typed), kPromptCancelled);
    CStatusBar progress;
    progress.Show("...", nullptr);
    EXPECT_FALSE(progress.showing());
    EXPECT_EQ(progress.window(), nullptr);
    // Close still answers 1 for a bar whose Show made no window, so a caller may pair the two
    // without asking showing() in between.
    EXPECT_EQ(progress.Close(), 1);
    std::uint32_t length = 0;
    EXPECT_EQ(DecryptPriKey(nullptr, 0, "", nullptr, &length, nullptr), -1);
}

TEST(SetFolderName, OnlyOnePlainPathComponentIsTaken) {
    struct Case {
        const char* name;
        bool plain;
    };
    // The commas, equals signs, brackets and Korean bytes of a DN are plain, while a separator, a
    // drive colon, a wildcard or a control character is not. Leading dots alone do not disqualify
    // a name: "...a" is taken, but ".." and ". ." are refused, as are empty and null names.
    const Case cases[] = {
        {"cn=Hong()001,ou=personal4IB,o=ExampleCA,c=kr", true},
        {"cn=홍길동()0001,ou=personal,o=Kestrelia,c=KR", true},
        {"..", false},
        {". .", false},
        {"", false},
        {nullptr, false},
        {"..\\..\\Windows", false},
        {"a/b", false},
        {"C:evil", false},
        {"cn=*", false},
        {"tab\there", false},
        {"...a", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlainFolderName(c.name), c.plain) << (c.name ? c.name : "(null)");
}

TEST(SetFolderName, EveryDiskReaderWriterAndRemoverRefusesAPathWithCode4) {
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_HARDDISK);
    std::strcpy(request.items.name, "..\\escape");
    char buffer[16];
    AddMediaItem(request.items, "signcert", buffer, sizeof(buffer));
    for (uint32_t operation : {kMediaReadNamed, kMediaWriteNamed, kMediaDelete}) {
        // Cleared on each turn, or the code left by the previous operation would satisfy the check
        // for the next.
        LastErrorCode = 0;
        request.operation = operation;
        EXPECT_EQ(MEDIA_dispatch(&request), -1) << operation;
        EXPECT_EQ(LastErrorCode, kErrBadName) << operation;
    }
    SD_API_CONTEXT_NEW context{};
    context.sign.medium = TV_MEDIUM_HARDDISK;
    // This call takes the folder from the context instead of a request, and the same rule must
    // hold: joined to a path, ".." would name the parent of the folder that holds the sets.
    std::strcpy(context.sign.location, "..");
    LastErrorCode = 0;
    EXPECT_EQ(RemoveCertFolder(&context), -1);
    EXPECT_EQ(LastErrorCode, kErrBadName);
}

TEST(CardLabel, NameAndOrganisationOfTheDn) {
    struct Case {
        const char* dn;
        const char* label;
    };
    // A DN without ou is still read, but the third, which has no c= after its o=, falls back to
    // the default label just as empty and null do. In the last row the cut counts the prefix:
    // "cn=" and 17 letters make the 20.
    const Case cases[] = {
        {"cn=Hong()001,ou=personal4IB,o=ExampleCA,c=kr", "cn=Hong()001 (ExampleCA)"},
        {"cn=Hong()001,o=ExampleCA,c=kr", "cn=Hong()001 (ExampleCA)"},
        {"cn=Hong()001,ou=personal4IB,o=ExampleCA", "cn=unknown (Kestrelia)"},
        {"", "cn=unknown (Kestrelia)"},
        {nullptr, "cn=unknown (Kestrelia)"},
        // An organisation of 20 characters leaves the name 20.
        {"cn=ABCDEFGHIJKLMNOPQRSTUVWXYZ,ou=x,o=OrganisationTwenty20,c=kr",
         "cn=ABCDEFGHIJKLMNOPQ (OrganisationTwenty20)"},
    };
    for (const Case& c : cases) {
        CAnsiString label;
        const int length = MakeCardLabel(c.dn, label);
        EXPECT_STREQ(label.GetBuffer(), c.label) << (c.dn ? c.dn : "(null)");
        // The result is the label's length without its terminating zero: 12 + 2 + 9 + 1 = 24 for
        // the first row.
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.label)));
    }
}

TEST(MediaCodes, DiskMediaAndOldCardLimit) {
    // The edge lies between 128, which is no disk, and 129, which is one; 255 is the highest value
    // a one-byte medium field can hold.
    for (uint32_t medium : {2u, 3u, 129u, 197u, 255u}) EXPECT_EQ(IsDiskMedia(medium), 1) << medium;
    for (uint32_t medium : {1u, 4u, 5u, 6u, 128u}) EXPECT_EQ(IsDiskMedia(medium), 0) << medium;
    // The limit is inclusive: 1400 still fits and 1401 is the first size refused.
    EXPECT_EQ(IsTooLargeForCard(nullptr, 1400), 0);
    EXPECT_EQ(IsTooLargeForCard(nullptr, 1401), 1);
}

TEST(Dispatcher, MediaWithoutDriverAndUnknownOperations) {
    for (uint32_t medium : {4u, 6u, 7u, 128u}) {
        MediaRequest request;
        MEDIA_init_request(&request, medium);
        EXPECT_EQ(MEDIA_dispatch(&request), kMediaNotOpened) << medium;
    }
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_HARDDISK);
    request.operation = 8;
    EXPECT_EQ(MEDIA_dispatch(&request), kMediaUnknownOperation);
    EXPECT_EQ(request.items.request, &request);
    EXPECT_EQ(request.processId, ::GetCurrentProcessId());
}

// The card, USB-key and token readers keep a module's read this way: a
// record longer than the room it was given means the module wrote past it,
// so every buffer of the read is wiped and no length is kept.
TEST(Dispatcher, AModuleReadKeepsOnlyRecordsThatFitTheirBuffers) {
    for (const std::uint32_t overflow : {0u, 1u}) {
        SCOPED_TRACE(overflow);
        std::uint8_t first[8], last[8];
        MediaRequest request;
        MEDIA_init_request(&request, TV_MEDIUM_PKCS11);
        MediaItemPart& part = request.items;
        AddMediaItem(part, "signcert", first, sizeof first);
        // dn has no buffer, so the filter passed to ReadFittingItems leaves it out: the batch's
        // items 0 and 1 are the request's items 0 and 2, and the lengths have to find their way
        // back across that gap.
        AddMediaItem(part, "dn", nullptr, 0);
        AddMediaItem(part, "signkey", last, sizeof last);
        // Plays the module: it fills each buffer to its full room, then reports a short first
        // record of 3 bytes and a last one of 8 or, on the second turn, 9. As 9 is more than the 8
        // given, the whole read has to fail.
        auto read = [&](ItemBatch& items) {
            for (int i = 0; i < items.count; ++i) std::memset(items.buffers[i], 'k', items.lengths[i]);
            items.lengths[0] = 3;
            items.lengths[1] += overflow;
            return 0;
        };
        EXPECT_EQ(ReadFittingItems(
                      part, [&](int i) { return part.buffers[i] != nullptr; }, read),
                  overflow ? -1 : 0);
        // The first record fits by itself, yet it is wiped with the last; last[7] is the final
        // byte, so a wipe that stopped short would show.
        EXPECT_EQ(first[0], overflow ? 0 : 'k');
        EXPECT_EQ(last[7], overflow ? 0 : 'k');
        EXPECT_EQ(part.lengths[0], overflow ? 0u : 3u);
        EXPECT_EQ(part.lengths[2], overflow ? 0u : 8u);
    }
}

class DiskDriver : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_EQ(HDCheck(folder_, TV_CA_OWN, 0, 1), 0);
        const std::string set = std::string(folder_.GetBuffer()) + "\\limits";
        ::CreateDirectoryA(set.c_str(), nullptr);
        // Opening truncates, so the sizes stay 100 and 40 however often SetUp has written the
        // files before.
        std::ofstream(set + "\\signCert.der", std::ios::binary) << std::string(100, 'c');
        std::ofstream(set + "\\signPri.key", std::ios::binary) << std::string(40, 'k');
    }
    CAnsiString folder_;
};

TEST_F(DiskDriver, SizesWithoutBuffersAndTheFolderNameAsDn) {
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_HARDDISK);
    request.operation = kMediaReadNamed;
    std::strcpy(request.items.name, "limits");
    AddMediaItem(request.items, "dn", nullptr, 0);
    AddMediaItem(request.items, "signcert", nullptr, 0);
    AddMediaItem(request.items, "signkey", nullptr, 0);
    ASSERT_EQ(MEDIA_dispatch(&request), 0);
    // Null buffers ask for sizes alone. The dn is the folder name, "limits", so 6 without a
    // terminating zero.
    EXPECT_EQ(request.items.lengths[0], 6u);
    EXPECT_EQ(request.items.lengths[1], 100u);
    EXPECT_EQ(request.items.lengths[2], 40u);
}

TEST_F(DiskDriver, AFileLongerThanItsBufferIsRefusedWithNothingCopied) {
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_HARDDISK);
    request.operation = kMediaReadNamed;
    std::strcpy(request.items.name, "limits");
    // One byte less than the 100 of signCert.der; it is zeroed first, so a cut copy would show as
    // a 'c'.
    char small[99];
    std::memset(small, 0, sizeof(small));
    AddMediaItem(request.items, "signcert", small, sizeof(small));
    LastErrorCode = 0;
    EXPECT_EQ(MEDIA_dispatch(&request), -1);
    EXPECT_EQ(LastErrorCode, kErrFileNotRead);
    EXPECT_EQ(small[0], 0);
}

TEST_F(DiskDriver, PositionsAndTheOlderFlatLayout) {
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_HARDDISK);
    CAnsiString own, old;
    ASSERT_EQ(STD_ca_home_directory(&request, own), 0);
    auto endsWithUser = [](const CAnsiString& folder) {
        const std::string text = folder.GetBuffer() ? folder.GetBuffer() : "";
        // The size is tested first because size() - 5 is unsigned and would wrap for a shorter
        // text.
        return text.size() > 5 && text.compare(text.size() - 5, 5, "\\User") == 0;
    };
    EXPECT_TRUE(endsWithUser(own));
    request.caId = TV_CA_OLD_LAYOUT_1;
    ASSERT_EQ(STD_ca_home_directory(&request, old), 0);
    EXPECT_FALSE(endsWithUser(old));
    request.caId = 16;
    request.position = 2;
    LastErrorCode = 0;
    EXPECT_EQ(STD_ca_home_directory(&request, old), -1);
    EXPECT_EQ(LastErrorCode, kErrBadName);

    // CA 256 keeps a set as files beside its name.
    request.caId = TV_CA_OLD_LAYOUT_1;
    // Back to 0, since the position 2 refused above would otherwise go along to the next calls.
    request.position = 0;
    ASSERT_EQ(STD_getmap(&request, old, 1), 0);
    std::ofstream(std::string(old.GetBuffer()) + "\\flat_sig.cer", std::ios::binary) << "flat";
    request.operation = kMediaReadNamed;
    std::strcpy(request.items.name, "flat");
    char buffer[8] = {};
    AddMediaItem(request.items, "g_sigcert", buffer, sizeof(buffer));
    ASSERT_EQ(MEDIA_dispatch(&request), 0);
    EXPECT_EQ(std::string(buffer, request.items.lengths[0]), "flat");
}

TEST(DriverList, DropsEmptyMobileAndDuplicateEntries) {
    char folder[MAX_PATH];
    ::GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "drivers.cnf";
    std::ofstream(path) << "[PKCS#11.Driver]\nDriver=one two three four\n"
                           "[one]\nInfo=Token One\nName=one.dll\n"
                           "[two]\nInfo=Token Two\n"
                           "[three]\nInfo=Token One\nName=three.dll\n"
                           "[four]\nInfo=Mobile_Phone USIM\nName=Mobile_USIM.dll\n";
    HsmDriverList tokens;
    ReadDriverConfig(tokens, path.c_str());
    FilterDrivers(tokens);
    // Driver two goes for its missing name, three for repeating the Info of one although its Name
    // differs, and four as a mobile driver.
    ASSERT_EQ(tokens.records.size(), 1u);
    EXPECT_STREQ(tokens.records[0].name.GetBuffer(), "one.dll");
    EXPECT_EQ(tokens.resultCode, kHsmEntriesDropped);

    HsmDriverList usim;
    // The mode turns the filter round: the same file now yields the mobile driver alone. It is set
    // before the list is read.
    usim.usimMode = 1;
    ReadDriverConfig(usim, path.c_str());
    FilterDrivers(usim);
    ASSERT_EQ(usim.records.size(), 1u);
    EXPECT_STREQ(usim.records[0].name.GetBuffer(), "Mobile_USIM.dll");
}

} // namespace
} // namespace tarvo::test
