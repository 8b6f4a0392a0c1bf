// Whole-file and folder operations. Writers may route a write through the
// elevation helper: certificate sets often live where a medium-integrity
// process may not write (under Program Files on the system drive).
#pragma once

namespace tarvo {

// One entry of a folder listing; the list and its texts are made by
// GetFileList and released only by FreeFileList.
struct FileListNode {
    unsigned char kind; // kFileListFolder or kFileListFile
    char* path;         // the listed folder, a backslash and the name
    char* name;
    FileListNode* next;
    FileListNode* prev;
};
inline constexpr unsigned char kFileListFolder = 'D';
inline constexpr unsigned char kFileListFile = 'F';
// The depth RemoveDirEx lists a tree to.
inline constexpr int kRemoveDepth = 32;

// 1 when a write to path goes through the elevation helper.
int NeedsElevatedWrite(const char* path);

// The whole file in a new zero-filled buffer of its length plus one byte,
// released by the caller with FreeFileBuffer. 0; or -1 missing (2019), -2 not
// opened (2020), -3 size unknown (2021), -4 no memory (2024), -5 short read (2021),
// with the code in LastErrorCode.
int ReadWholeFile(const char* path, unsigned char** data, unsigned long* length);
void FreeFileBuffer(unsigned char* data);

// Replaces the file with the data (an empty file for null data). The data is
// written beside the file and moved over it only once complete, so on any
// failure the old file is whole. 0; -1 not created (2301); -2 short write
// (2022).
int WriteWholeFile(const char* path, const void* data, unsigned long length);

// Several files replaced as one: each is written beside its place under a
// temporary name, and they are put in place only once all are written. When
// putting one in place fails, every file already put in place goes back to
// what was there (or away, where nothing was). Files go in place in the
// order they were added, so a caller adds a set's keys before its
// certificates: a scan then never finds a certificate without its key.
class FileSetWriter {
public:
    FileSetWriter() = default;
    ~FileSetWriter();
    FileSetWriter(const FileSetWriter&) = delete;
    FileSetWriter& operator=(const FileSetWriter&) = delete;

    // The data stays the caller's until Commit returns; false when full.
    bool Add(const char* path, const void* data, unsigned long length);
    // A file that goes with the others: it is gone only when all are in place.
    bool Remove(const char* path);
    // 0; -1 not created or not put in place (2301); -2 short write (2022).
    int Commit();
    // Commit, or with elevate 1 where NeedsElevatedWrite says so, each file
    // through SaveToFileNew in turn: the helper copies whole files only, so
    // a set written through it is whole file by file, not as a set.
    int Save(int elevate);

private:
    static constexpr int kFilesMax = 8;
    struct Entry {
        char* path;
        const void* data;
        unsigned long length;
        bool remove;
    };
    Entry entries_[kFilesMax] = {};
    int count_ = 0;
};

// Writes a whole file; with elevate 1, where NeedsElevatedWrite says so, the
// file is staged in the cache folder and copied into place by the helper.
// The target's folder must exist. 0, -1 when the helper failed, else
// WriteWholeFile's result.
int SaveToFileNew(const char* path, const void* data, unsigned long length, int elevate);

// Where SaveToFileNew stages a target: the cache folder, the target's folder
// with ':' as '-' and '\' as '%', and the file name. Empty when the target
// cannot be staged (no cache folder, no folder part).
void StagingPathFor(const char* target, char* out, unsigned size);

// Creates every missing folder along the path ('/' and '\' both separate).
// 0, or -1 with 2301 in LastErrorCode.
int MakeDirectoryTree(const char* path);
// Creates the folder unless it exists, through the helper where allowed and
// needed. A failure shows as the failure of the write that follows.
void MakeDirectoryEx(const char* path, int elevate);

// Makes an existing file writable and deletes it: 0, or -1 (2019 when the
// file is missing).
int DeleteFileForce(const char* path);

// Lists a folder; with depth above 0 each folder's entries follow its node.
// Always 0; *head is null for an empty or missing folder.
int GetFileList(const char* folder, FileListNode** head, int depth);
void FreeFileList(FileListNode** head);

// Removes the folder with everything in it. 0 when it is gone (or was never
// there), -1 when anything, the folder itself included, is left.
int RemoveDirEx(const char* folder, int elevate);

} // namespace tarvo
