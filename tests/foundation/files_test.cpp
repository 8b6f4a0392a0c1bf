#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/files.h"
#include "foundation/scoped_value.h"
#include "tests/support/host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tarvo {
namespace {

bool Exists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A scratch folder of this run, removed with everything in it afterwards.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = test::RunFolder();
        if (root_.back() != '\\') root_ += '\\';
        root_ += "files-";
        root_ += ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveDirEx(root_.c_str(), 0);
        ASSERT_TRUE(::CreateDirectoryA(root_.c_str(), nullptr));
    }
    void TearDown() override { RemoveDirEx(root_.c_str(), 0); }
    std::string At(const std::string& relative) const { return root_ + "\\" + relative; }
    std::string root_;
};

TEST_F(Files, MakeDirectoryTreeCollapsesSeparators) {
    const std::string path = root_ + "\\a\\\\b/c\\";
    EXPECT_EQ(MakeDirectoryTree(path.c_str()), 0);
    EXPECT_TRUE(Exists(At("a")));
    EXPECT_TRUE(Exists(At("a\\b")));
    EXPECT_TRUE(Exists(At("a\\b\\c")));
    EXPECT_EQ(MakeDirectoryTree(path.c_str()), 0) << "an existing path is fine";

    Put(At("file"), "x");
    LastErrorCode = 0;
    EXPECT_EQ(MakeDirectoryTree(At("file\\below").c_str()), -1);
    EXPECT_EQ(LastErrorCode, kErrNotCreated);
}

TEST_F(Files, ListingOrderAndDepth) {
    MakeDirectoryTree(At("a\\inner").c_str());
    Put(At("a\\inner\\deep.txt"), "1");
    Put(At("a\\x.txt"), "2");
    Put(At("b.txt"), "3");
    Put(At(".hidden"), "4");

    FileListNode* list = nullptr;
    EXPECT_EQ(GetFileList(root_.c_str(), &list, 0), 0);
    std::vector<std::string> flat;
    for (FileListNode* n = list; n; n = n->next) flat.push_back(std::string(1, char(n->kind)) + n->name);
    std::sort(flat.begin(), flat.end());
    EXPECT_EQ(flat, (std::vector<std::string>{"Da", "F.hidden", "Fb.txt"}))
        << "dots-only names are passed over";
    FreeFileList(&list);
    EXPECT_EQ(list, nullptr);

    // Deeper listings put each folder's entries right after its node, and
    // the links run both ways.
    EXPECT_EQ(GetFileList(root_.c_str(), &list, 32), 0);
    std::vector<FileListNode*> nodes;
    for (FileListNode* n = list; n; n = n->next) nodes.push_back(n);
    ASSERT_EQ(nodes.size(), 6u);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]->prev, i ? nodes[i - 1] : nullptr);
        EXPECT_EQ(std::string(nodes[i]->path),
                  root_ + "\\" + std::string(nodes[i]->path).substr(root_.size() + 1));
    }
    auto indexOf = [&](const char* name) {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (!std::strcmp(nodes[i]->name, name)) return static_cast<int>(i);
        return -1;
    };
    const int a = indexOf("a"), inner = indexOf("inner"), deep = indexOf("deep.txt"), x = indexOf("x.txt");
    EXPECT_EQ(std::string(nodes[inner]->path), At("a\\inner"));
    EXPECT_GT(inner, a);
    EXPECT_GT(x, a);
    EXPECT_EQ(deep, inner + 1);
    EXPECT_LE(std::max(inner, x), a + 3) << "a's entries directly follow it";
    FreeFileList(&list);

    EXPECT_EQ(GetFileList(At("missing").c_str(), &list, 0), 0);
    EXPECT_EQ(list, nullptr);
    FreeFileList(nullptr);
}

TEST_F(Files, RemoveDirExRemovesTrees) {
    MakeDirectoryTree(At("t\\sub\\subsub").c_str());
    Put(At("t\\sub\\one"), "1");
    Put(At("t\\sub\\subsub\\two"), "2");
    Put(At("t\\after"), "3");
    ::SetFileAttributesA(At("t\\after").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(RemoveDirEx(At("t").c_str(), 0), 0);
    EXPECT_FALSE(Exists(At("t")));

    MakeDirectoryTree(At("empty").c_str());
    EXPECT_EQ(RemoveDirEx(At("empty").c_str(), 0), 0);
    EXPECT_FALSE(Exists(At("empty")));
    EXPECT_EQ(RemoveDirEx(At("never").c_str(), 0), 0) << "a missing folder is no failure";
}

TEST_F(Files, RemoveDirExFailsWhenAnythingStays) {
    // A file held open without delete sharing stops the walk.
    MakeDirectoryTree(At("busy").c_str());
    Put(At("busy\\held"), "x");
    HANDLE held = ::CreateFileA(At("busy\\held").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(RemoveDirEx(At("busy").c_str(), 0), -1);
    ::CloseHandle(held);

    // The folder itself held open: everything inside goes, the folder stays.
    MakeDirectoryTree(At("kept").c_str());
    Put(At("kept\\inside"), "x");
    HANDLE folder = ::CreateFileA(At("kept").c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    EXPECT_EQ(RemoveDirEx(At("kept").c_str(), 0), -1);
    EXPECT_TRUE(Exists(At("kept")));
    EXPECT_FALSE(Exists(At("kept\\inside")));
    ::CloseHandle(folder);
    EXPECT_EQ(RemoveDirEx(At("kept").c_str(), 0), 0);
}

TEST_F(Files, ReadWholeFile) {
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    unsigned long length = 9;
    Put(At("empty"), "");
    ASSERT_EQ(ReadWholeFile(At("empty").c_str(), &data, &length), 0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(length, 0u);
    FreeFileBuffer(data);

    const std::string bytes("a\0b\r\nc", 6);
    Put(At("binary"), bytes);
    ASSERT_EQ(ReadWholeFile(At("binary").c_str(), &data, &length), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), bytes);
    EXPECT_EQ(data[length], 0);
    FreeFileBuffer(data);

    LastErrorCode = 0;
    EXPECT_EQ(ReadWholeFile(At("missing").c_str(), &data, &length), -1);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(LastErrorCode, kErrFileMissing);
}

// A file larger than the process can hold: the read fails for want of
// memory and says so, never leaving the last code of something else.
TEST_F(Files, ReadWholeFileWithoutTheMemoryForItLeavesItsCode) {
    const std::string huge = At("huge");
    {
        HANDLE file = ::CreateFileA(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end{};
        end.QuadPart = 0xFFFFFF00;
        EXPECT_TRUE(::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file));
        ::CloseHandle(file);
    }
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    unsigned long length = 9;
    LastErrorCode = 0;
    EXPECT_EQ(ReadWholeFile(huge.c_str(), &data, &length), -4);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(LastErrorCode, kErrNoMemory);
    ::DeleteFileA(huge.c_str());
}

TEST_F(Files, WriteWholeFileReplaces) {
    const std::string path = At("key.bin");
    EXPECT_EQ(WriteWholeFile(path.c_str(), "first", 5), 0);
    EXPECT_EQ(Get(path), "first");
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(WriteWholeFile(path.c_str(), "second!", 7), 0);
    EXPECT_EQ(Get(path), "second!");
    EXPECT_EQ(WriteWholeFile(path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(Get(path), "");

    LastErrorCode = 0;
    EXPECT_EQ(WriteWholeFile(At("no\\such\\folder\\f").c_str(), "x", 1), -1);
    EXPECT_EQ(LastErrorCode, kErrNotCreated);
}

// A private key must survive a write that fails halfway.
TEST_F(Files, FailedWriteLeavesTheOldFileWhole) {
    const std::string path = At("signPri.key");
    const std::string old(3000, 'K');
    Put(path, old);

    // Data whose second page cannot be read: the write stops short.
    auto* pages = static_cast<char*>(::VirtualAlloc(nullptr, 8192, MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    std::memset(pages, 'N', 4096);
    DWORD previous;
    ::VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &previous);
    LastErrorCode = 0;
    EXPECT_EQ(WriteWholeFile(path.c_str(), pages, 8192), -2);
    EXPECT_EQ(LastErrorCode, kErrFileNotWritten);
    EXPECT_EQ(Get(path), old);
    ::VirtualFree(pages, 0, MEM_RELEASE);

    // The old file held open without delete sharing: it cannot be replaced.
    HANDLE held = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    LastErrorCode = 0;
    EXPECT_EQ(WriteWholeFile(path.c_str(), "new", 3), -1);
    EXPECT_EQ(LastErrorCode, kErrNotCreated);
    ::CloseHandle(held);
    EXPECT_EQ(Get(path), old);

    FileListNode* list = nullptr;
    GetFileList(root_.c_str(), &list, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->next, nullptr) << "nothing is left beside the file: " << list->next->name;
    FreeFileList(&list);
}

TEST_F(Files, DeleteFileForce) {
    Put(At("ro"), "x");
    ::SetFileAttributesA(At("ro").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(DeleteFileForce(At("ro").c_str()), 0);
    EXPECT_FALSE(Exists(At("ro")));
    LastErrorCode = 0;
    EXPECT_EQ(DeleteFileForce(At("ro").c_str()), -1);
    EXPECT_EQ(LastErrorCode, kErrFileMissing);
}

TEST(ElevationRule, WhichPathsGoThroughTheHelper) {
    ScopedValue<int> medium(ProcessIntegrityClass, kIntegrityMedium);
    struct Case {
        const char* path;
        int elevated;
    };
    const Case cases[] = {
        {"C:\\Program Files\\NPKI\\Kestrelia\\User\\x\\signPri.key", 1},
        {"C:\\users\\a\\AppData\\LocalLow\\Kestrelia\\x", 0},
        {"C:\\users\\a\\appdata\\LOCALLOW\\x", 0},
        {"c:\\windows\\x", 1}, // judged by its volume, which is not FAT here
        {"E:\\NPKI\\x", 1},    // the removable drive of the test profile is not FAT either
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NeedsElevatedWrite(c.path), c.elevated) << c.path;
    for (int integrity : {static_cast<int>(kIntegrityHigh), 0, -1, -3}) {
        ScopedValue<int> other(ProcessIntegrityClass, integrity);
        EXPECT_EQ(NeedsElevatedWrite("C:\\Program Files\\x"), 0) << integrity;
    }
    ScopedValue<int> low(ProcessIntegrityClass, kIntegrityLow);
    EXPECT_EQ(NeedsElevatedWrite("C:\\Program Files\\x"), 1);
}

TEST(ElevationRule, StagingPath) {
    ScopedValue<CAnsiString> cache(CacheFolder, CAnsiString("C:\\u\\AppData\\LocalLow\\Kestrelia\\cache"));
    char staged[MAX_PATH];
    StagingPathFor("C:\\Program Files\\NPKI\\Kestrelia\\User\\x\\signCert.der", staged, sizeof staged);
    EXPECT_STREQ(
        staged,
        "C:\\u\\AppData\\LocalLow\\Kestrelia\\cache\\C-%Program Files%NPKI%Kestrelia%User%x\\signCert.der");
    StagingPathFor("nofolder.der", staged, sizeof staged);
    EXPECT_STREQ(staged, "");
    ScopedValue<CAnsiString> none(CacheFolder, CAnsiString());
    StagingPathFor("C:\\x\\y", staged, sizeof staged);
    EXPECT_STREQ(staged, "") << "no cache folder, no staging";
}

} // namespace
} // namespace tarvo
