#include "foundation/files.h"

#include "foundation/ansi_string.h"
#include "foundation/elevation.h"
#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/owner.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvo {

namespace {

constexpr char kStagingSuffix[] = ".tvnew";
constexpr DWORD kWriteChunk = 1u << 20;

bool Exists(const char* path) {
    return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

char* DuplicateText(const char* text) {
    const std::size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

bool OnlyDots(const char* name) {
    for (; *name; ++name)
        if (*name != '.') return false;
    return true;
}

// Appends the entries of folder after *tail.
void ListInto(const char* folder, FileListNode** head, FileListNode** tail, int depth) {
    CAnsiString pattern;
    pattern.Format("%s\\*.*", folder);
    WIN32_FIND_DATAA found;
    FindHandle find(::FindFirstFileA(pattern, &found));
    if (!find) return;
    do {
        if (OnlyDots(found.cFileName)) continue;
        CAnsiString path;
        path.Format("%s\\%s", folder, found.cFileName);
        auto* node = new FileListNode{};
        node->kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kFileListFolder : kFileListFile;
        node->path = DuplicateText(path);
        node->name = DuplicateText(found.cFileName);
        node->prev = *tail;
        if (*tail) {
            (*tail)->next = node;
        } else {
            *head = node;
        }
        *tail = node;
        if (node->kind == kFileListFolder && depth > 0) ListInto(node->path, head, tail, depth - 1);
    } while (::FindNextFileA(find.get(), &found));
}

} // namespace

int NeedsElevatedWrite(const char* path) {
    if (!path || !*path) return 0;
    if (ProcessIntegrityClass < kIntegrityMedium) return 0;
    // The per-user LocalLow tree is writable at every integrity level.
    if (StrFindNoCase(path, "LocalLow")) return 0;
    if (path[0] == 'C') return 1;
    const char root[] = {path[0], ':', '\\', '\0'};
    char fileSystem[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationA(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, sizeof fileSystem))
        return 1;
    // FAT volumes carry no access rights to stop the write.
    return ::CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, fileSystem, 3, "FAT", 3) == CSTR_EQUAL ? 0 : 1;
}

int ReadWholeFile(const char* path, unsigned char** data, unsigned long* length) {
    *data = nullptr;
    *length = 0;
    if (!path || !Exists(path)) {
        LastErrorCode = kErrFileMissing;
        return -1;
    }
    FileHandle file(::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        LastErrorCode = kErrFileNotOpened;
        return -2;
    }
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.HighPart != 0 || size.LowPart == 0xFFFFFFFFu) {
        LastErrorCode = kErrFileNotRead;
        return -3;
    }
    auto* buffer = static_cast<unsigned char*>(std::calloc(size.LowPart + 1u, 1));
    if (!buffer) {
        LastErrorCode = kErrNoMemory;
        return -4;
    }
    DWORD total = 0;
    while (total < size.LowPart) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer + total, size.LowPart - total, &got, nullptr) || got == 0) break;
        total += got;
    }
    if (total < size.LowPart) {
        std::free(buffer);
        LastErrorCode = kErrFileNotRead;
        return -5;
    }
    *data = buffer;
    *length = size.LowPart;
    return 0;
}

void FreeFileBuffer(unsigned char* data) {
    std::free(data);
}

namespace {

constexpr char kAsideSuffix[] = ".tvold";

// Writes the whole data to a new file, on the disk before it is closed: a
// disk that fills up may say so only when the file is flushed.
int WriteNewFile(const char* path, const void* data, unsigned long length) {
    FileHandle file(
        ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        LastErrorCode = kErrNotCreated;
        return -1;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    unsigned long done = 0;
    while (bytes && done < length) {
        DWORD wrote = 0;
        const DWORD chunk = length - done < kWriteChunk ? static_cast<DWORD>(length - done) : kWriteChunk;
        if (!::WriteFile(file.get(), bytes + done, chunk, &wrote, nullptr) || wrote == 0) break;
        done += wrote;
    }
    if ((bytes && done < length) || !::FlushFileBuffers(file.get())) {
        file.reset();
        ::DeleteFileA(path);
        LastErrorCode = kErrFileNotWritten;
        return -2;
    }
    return 0;
}

std::string Beside(const char* path, const char* suffix) {
    return std::string(path) + suffix;
}

} // namespace

FileSetWriter::~FileSetWriter() {
    for (int i = 0; i < count_; ++i) delete[] entries_[i].path;
}

bool FileSetWriter::Add(const char* path, const void* data, unsigned long length) {
    if (!path || !*path || count_ >= kFilesMax) return false;
    entries_[count_++] = Entry{DuplicateText(path), data, length, false};
    return true;
}

bool FileSetWriter::Remove(const char* path) {
    if (!Add(path, nullptr, 0)) return false;
    entries_[count_ - 1].remove = true;
    return true;
}

int FileSetWriter::Commit() {
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].remove) continue;
        const int written = WriteNewFile(Beside(entries_[i].path, kStagingSuffix).c_str(), entries_[i].data,
                                         entries_[i].length);
        if (written == 0) continue;
        for (int j = 0; j < i; ++j)
            if (!entries_[j].remove) ::DeleteFileA(Beside(entries_[j].path, kStagingSuffix).c_str());
        return written;
    }
    // What was there is moved aside, not deleted, until every file is in
    // place: a failure part-way puts it back. A read-only file is made
    // writable for the move and keeps its attributes when it comes back.
    DWORD old[kFilesMax];
    int placed = 0;
    for (; placed < count_; ++placed) {
        const char* path = entries_[placed].path;
        const std::string staged = Beside(path, kStagingSuffix), aside = Beside(path, kAsideSuffix);
        old[placed] = ::GetFileAttributesA(path);
        const bool had = old[placed] != INVALID_FILE_ATTRIBUTES;
        if (had && (old[placed] & FILE_ATTRIBUTE_DIRECTORY)) break; // a folder is no file to replace
        if (had && (old[placed] & FILE_ATTRIBUTE_READONLY))
            ::SetFileAttributesA(path, old[placed] & ~FILE_ATTRIBUTE_READONLY);
        if (had && !::MoveFileExA(path, aside.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            ::SetFileAttributesA(path, old[placed]);
            break;
        }
        if (entries_[placed].remove) continue;
        if (!::MoveFileExA(staged.c_str(), path, MOVEFILE_WRITE_THROUGH)) {
            if (had) {
                ::MoveFileExA(aside.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
                ::SetFileAttributesA(path, old[placed]);
            }
            break;
        }
    }
    if (placed < count_) {
        for (int j = placed - 1; j >= 0; --j) {
            const char* path = entries_[j].path;
            if (old[j] == INVALID_FILE_ATTRIBUTES) {
                if (!entries_[j].remove) ::DeleteFileA(path);
                continue;
            }
            ::MoveFileExA(Beside(path, kAsideSuffix).c_str(), path,
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            ::SetFileAttributesA(path, old[j]);
        }
        for (int j = placed; j < count_; ++j)
            if (!entries_[j].remove) ::DeleteFileA(Beside(entries_[j].path, kStagingSuffix).c_str());
        LastErrorCode = kErrNotCreated;
        return -1;
    }
    for (int i = 0; i < count_; ++i)
        if (old[i] != INVALID_FILE_ATTRIBUTES) ::DeleteFileA(Beside(entries_[i].path, kAsideSuffix).c_str());
    return 0;
}

int FileSetWriter::Save(int elevate) {
    if (elevate != 1 || count_ == 0 || !NeedsElevatedWrite(entries_[0].path)) return Commit();
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].remove) continue; // the helper removes folders only: the file stays
        if (const int saved = SaveToFileNew(entries_[i].path, entries_[i].data, entries_[i].length, elevate))
            return saved;
    }
    return 0;
}

int WriteWholeFile(const char* path, const void* data, unsigned long length) {
    FileSetWriter file;
    if (!file.Add(path, data, length)) {
        LastErrorCode = kErrNotCreated;
        return -1;
    }
    return file.Commit();
}

void StagingPathFor(const char* target, char* out, unsigned size) {
    if (!out || size == 0) return;
    out[0] = '\0';
    const char* slash = target ? std::strrchr(target, '\\') : nullptr;
    if (CacheFolder.IsEmpty() || !slash || slash == target) return;
    CAnsiString folder;
    folder.Format("%.*s", static_cast<int>(slash - target), target);
    folder.Replace(':', '-');
    folder.Replace('\\', '%');
    std::snprintf(out, size, "%s\\%s\\%s", CacheFolder.GetBuffer(), folder.GetBuffer(), slash + 1);
}

int SaveToFileNew(const char* path, const void* data, unsigned long length, int elevate) {
    char staged[MAX_PATH * 4];
    if (elevate == 1 && NeedsElevatedWrite(path)) {
        StagingPathFor(path, staged, sizeof staged);
    } else {
        staged[0] = '\0';
    }
    // Without a cache folder there is nowhere to stage: the write is tried
    // directly and fails plainly where the process may not write.
    if (!staged[0]) return WriteWholeFile(path, data, length);

    const char* name = std::strrchr(staged, '\\');
    CAnsiString stagingFolder;
    stagingFolder.Format("%.*s", static_cast<int>(name - staged), staged);
    MakeDirectoryTree(stagingFolder);
    if (const int written = WriteWholeFile(staged, data, length); written != 0) return written;
    if (CopyAsAdminCom(staged, path) != 0) return -1; // the staged copy goes with the cache folder
    DeleteFileForce(staged);
    return 0;
}

int MakeDirectoryTree(const char* path) {
    if (!path || !*path) return 0;
    if (Exists(path)) return 0;
    std::string prefix;
    const char* p = path;
    // A network path keeps its leading pair and its server and share names,
    // which cannot be created.
    if (IsSeparator(p[0]) && IsSeparator(p[1])) {
        prefix = "\\\\";
        p += 2;
        for (int part = 0; part < 2 && *p; ++part) {
            while (*p && !IsSeparator(*p)) prefix += *p++;
            if (part == 0 && *p) prefix += '\\';
            while (IsSeparator(*p)) ++p;
        }
        if (*p) prefix += '\\';
    }
    auto create = [&]() -> bool {
        if (prefix.empty() || Exists(prefix.c_str())) return true;
        if (prefix.size() == 2 && prefix[1] == ':') return true; // a bare drive
        return ::CreateDirectoryA(prefix.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
    };
    for (; *p; ++p) {
        if (!IsSeparator(*p)) {
            prefix += *p;
            continue;
        }
        while (IsSeparator(p[1])) ++p;
        if (!create()) {
            LastErrorCode = kErrNotCreated;
            return -1;
        }
        if (!p[1]) return 0; // a trailing separator ends the walk
        prefix += '\\';
    }
    if (!create()) {
        LastErrorCode = kErrNotCreated;
        return -1;
    }
    return 0;
}

void MakeDirectoryEx(const char* path, int elevate) {
    if (!path || !*path || Exists(path)) return;
    if (elevate == 1 && NeedsElevatedWrite(path)) {
        MakeDirectoryAsAdminCom(path);
    } else {
        MakeDirectoryTree(path);
    }
}

int DeleteFileForce(const char* path) {
    if (!path || !Exists(path)) {
        LastErrorCode = kErrFileMissing;
        return -1;
    }
    ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    return ::DeleteFileA(path) ? 0 : -1;
}

int GetFileList(const char* folder, FileListNode** head, int depth) {
    *head = nullptr;
    if (!folder) return 0;
    FileListNode* tail = nullptr;
    ListInto(folder, head, &tail, depth);
    return 0;
}

void FreeFileList(FileListNode** head) {
    if (!head) return;
    for (FileListNode* node = *head; node;) {
        FileListNode* next = node->next;
        delete[] node->path;
        delete[] node->name;
        delete node;
        node = next;
    }
    *head = nullptr;
}

int RemoveDirEx(const char* folder, int elevate) {
    if (!folder || !*folder) return 0;
    if (elevate == 1 && NeedsElevatedWrite(folder)) {
        if (RemoveDirAsAdminCom(folder) == 0) return 0;
        CAnsiString text;
        text.Format("CoRemoveDir fail  [%s]", folder);
        LogErrorReport(kCompInterface, 0, text);
        return -1;
    }
    FileListNode* list = nullptr;
    GetFileList(folder, &list, kRemoveDepth);
    FileListNode* last = list;
    while (last && last->next) last = last->next;
    for (FileListNode* node = last; node; node = node->prev) {
        const bool removed = node->kind == kFileListFile ? DeleteFileForce(node->path) == 0
                                                         : ::RemoveDirectoryA(node->path) != 0;
        if (!removed) {
            FreeFileList(&list);
            return -1;
        }
    }
    FreeFileList(&list);
    ::RemoveDirectoryA(folder);
    return Exists(folder) ? -1 : 0;
}

} // namespace tarvo
