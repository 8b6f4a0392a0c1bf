// A failing disk, seen from inside the process: the file calls of watched
// modules (the library and the card, USB-key and core modules it loads) are
// counted, and the call with a chosen number fails as a disk does, with
// access denied, the disk full or a sharing violation in turn. The entries
// of each watched module's import table are pointed at wrappers that count
// before the real calls; a module the library loads later is watched as it
// loads. Header-only, like the heap watch.
#pragma once

#include "tests/support/import_table.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tarvo::test {

namespace file_faults {

inline volatile LONG calls = 0;
inline volatile LONG failAt = 0; // 0: no call fails
inline volatile LONG failed = 0;
inline char failedCall[400] = {};

// The modules watched, by file name, as they load.
inline const char* const kWatched[] = {"TarvoIF.dll", "TarvoIC.dll", "rozarizida.dll", "MLTQKey.dll",
                                       "TarvoCM.dll"};

using CreateFileFn = HANDLE(WINAPI*)(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
using ReadFileFn = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
using WriteFileFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using HandleFn = BOOL(WINAPI*)(HANDLE);
using MoveFileExFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, DWORD);
using MoveFileFn = BOOL(WINAPI*)(LPCSTR, LPCSTR);
using CopyFileFn = BOOL(WINAPI*)(LPCSTR, LPCSTR, BOOL);
using PathFn = BOOL(WINAPI*)(LPCSTR);
using CreateDirectoryFn = BOOL(WINAPI*)(LPCSTR, LPSECURITY_ATTRIBUTES);
using SetAttributesFn = BOOL(WINAPI*)(LPCSTR, DWORD);
using LoadLibraryFn = HMODULE(WINAPI*)(LPCSTR);
using LoadLibraryExFn = HMODULE(WINAPI*)(LPCSTR, HANDLE, DWORD);
using FopenFn = FILE*(__cdecl*)(const char*, const char*);
using FreadFn = size_t(__cdecl*)(void*, size_t, size_t, FILE*);
using FwriteFn = size_t(__cdecl*)(const void*, size_t, size_t, FILE*);
using FcloseFn = int(__cdecl*)(FILE*);
struct Real {
    CreateFileFn createFile;
    ReadFileFn readFile;
    WriteFileFn writeFile;
    HandleFn flushFileBuffers;
    MoveFileExFn moveFileEx;
    MoveFileFn moveFile;
    CopyFileFn copyFile;
    PathFn deleteFile;
    CreateDirectoryFn createDirectory;
    PathFn removeDirectory;
    SetAttributesFn setFileAttributes;
    LoadLibraryFn loadLibrary;
    LoadLibraryExFn loadLibraryEx;
    FopenFn fopen_;
    FreadFn fread_;
    FwriteFn fwrite_;
    FcloseFn fclose_;
};
inline const Real& Calls() {
    static const Real real = [] {
        HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
        HMODULE crt = ::GetModuleHandleA("msvcrt.dll");
        return Real{ProcAt<CreateFileFn>(kernel, "CreateFileA"),
                    ProcAt<ReadFileFn>(kernel, "ReadFile"),
                    ProcAt<WriteFileFn>(kernel, "WriteFile"),
                    ProcAt<HandleFn>(kernel, "FlushFileBuffers"),
                    ProcAt<MoveFileExFn>(kernel, "MoveFileExA"),
                    ProcAt<MoveFileFn>(kernel, "MoveFileA"),
                    ProcAt<CopyFileFn>(kernel, "CopyFileA"),
                    ProcAt<PathFn>(kernel, "DeleteFileA"),
                    ProcAt<CreateDirectoryFn>(kernel, "CreateDirectoryA"),
                    ProcAt<PathFn>(kernel, "RemoveDirectoryA"),
                    ProcAt<SetAttributesFn>(kernel, "SetFileAttributesA"),
                    ProcAt<LoadLibraryFn>(kernel, "LoadLibraryA"),
                    ProcAt<LoadLibraryExFn>(kernel, "LoadLibraryExA"),
                    ProcAt<FopenFn>(crt, "fopen"),
                    ProcAt<FreadFn>(crt, "fread"),
                    ProcAt<FwriteFn>(crt, "fwrite"),
                    ProcAt<FcloseFn>(crt, "fclose")};
    }();
    return real;
}

// The error of the failing call: the three a disk gives most, in turn.
inline DWORD ErrorOf(LONG n) {
    static const DWORD errors[] = {ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_SHARING_VIOLATION};
    return errors[n % 3];
}
inline int ErrnoOf(LONG n) {
    return ErrorOf(n) == ERROR_DISK_FULL ? ENOSPC : EACCES;
}

// The module a call came from, by file name.
inline const char* CallerName(void* caller, char (&name)[MAX_PATH]) {
    HMODULE module = nullptr;
    std::strcpy(name, "?");
    if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<LPCSTR>(caller), &module))
        ::GetModuleFileNameA(module, name, sizeof name);
    const char* slash = std::strrchr(name, '\\');
    return slash ? slash + 1 : name;
}

// The module whose calls are left out of the count, or none.
inline char spared[MAX_PATH] = {};

// Counts one call; true when it is the one to fail, which it notes with the
// module that made it.
#define TARVO_FILE_CALL_FAILS(call, path) file_faults::Fails(call, path, __builtin_return_address(0))
inline bool Fails(const char* call, const char* path, void* caller) {
    char buffer[MAX_PATH];
    const char* module = CallerName(caller, buffer);
    if (spared[0] && ::lstrcmpiA(module, spared) == 0) return false;
    const LONG n = ::InterlockedIncrement(&calls);
    if (n != failAt) return false;
    failed = 1;
    std::snprintf(failedCall, sizeof failedCall, "%s %s(%s) #%ld", module, call, path ? path : "",
                  static_cast<long>(n));
    ::SetLastError(ErrorOf(n));
    errno = ErrnoOf(n);
    return true;
}

// Files a watched module opened with the C runtime, to lose what a close
// that fails had not yet put on the disk.
inline constexpr int kOpenFilesMax = 32;
struct OpenFile {
    FILE* file;
    char path[MAX_PATH];
};
inline OpenFile openFiles[kOpenFilesMax] = {};
inline CRITICAL_SECTION* OpenFilesLock() {
    static CRITICAL_SECTION lock = [] {
        CRITICAL_SECTION l;
        ::InitializeCriticalSection(&l);
        return l;
    }();
    return &lock;
}

inline HANDLE WINAPI CreateFileWatched(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                       DWORD disposition, DWORD flags, HANDLE pattern) {
    if (TARVO_FILE_CALL_FAILS("CreateFileA", path)) return INVALID_HANDLE_VALUE;
    return Calls().createFile(path, access, share, sa, disposition, flags, pattern);
}
inline BOOL WINAPI ReadFileWatched(HANDLE file, LPVOID data, DWORD size, LPDWORD read, LPOVERLAPPED o) {
    if (TARVO_FILE_CALL_FAILS("ReadFile", nullptr)) {
        if (read) *read = 0;
        return FALSE;
    }
    return Calls().readFile(file, data, size, read, o);
}
inline BOOL WINAPI WriteFileWatched(HANDLE file, LPCVOID data, DWORD size, LPDWORD wrote, LPOVERLAPPED o) {
    if (TARVO_FILE_CALL_FAILS("WriteFile", nullptr)) {
        if (wrote) *wrote = 0;
        return FALSE;
    }
    return Calls().writeFile(file, data, size, wrote, o);
}
inline BOOL WINAPI FlushWatched(HANDLE file) {
    if (TARVO_FILE_CALL_FAILS("FlushFileBuffers", nullptr)) return FALSE;
    return Calls().flushFileBuffers(file);
}
inline BOOL WINAPI MoveFileExWatched(LPCSTR from, LPCSTR to, DWORD flags) {
    if (TARVO_FILE_CALL_FAILS("MoveFileExA", to)) return FALSE;
    return Calls().moveFileEx(from, to, flags);
}
inline BOOL WINAPI MoveFileWatched(LPCSTR from, LPCSTR to) {
    if (TARVO_FILE_CALL_FAILS("MoveFileA", to)) return FALSE;
    return Calls().moveFile(from, to);
}
inline BOOL WINAPI CopyFileWatched(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    if (TARVO_FILE_CALL_FAILS("CopyFileA", to)) return FALSE;
    return Calls().copyFile(from, to, failIfExists);
}
inline BOOL WINAPI DeleteFileWatched(LPCSTR path) {
    if (TARVO_FILE_CALL_FAILS("DeleteFileA", path)) return FALSE;
    return Calls().deleteFile(path);
}
inline BOOL WINAPI CreateDirectoryWatched(LPCSTR path, LPSECURITY_ATTRIBUTES sa) {
    if (TARVO_FILE_CALL_FAILS("CreateDirectoryA", path)) return FALSE;
    return Calls().createDirectory(path, sa);
}
inline BOOL WINAPI RemoveDirectoryWatched(LPCSTR path) {
    if (TARVO_FILE_CALL_FAILS("RemoveDirectoryA", path)) return FALSE;
    return Calls().removeDirectory(path);
}
inline BOOL WINAPI SetAttributesWatched(LPCSTR path, DWORD attributes) {
    if (TARVO_FILE_CALL_FAILS("SetFileAttributesA", path)) return FALSE;
    return Calls().setFileAttributes(path, attributes);
}
inline FILE* __cdecl FopenWatched(const char* path, const char* mode) {
    if (TARVO_FILE_CALL_FAILS("fopen", path)) return nullptr;
    FILE* file = Calls().fopen_(path, mode);
    if (file && path && std::strlen(path) < MAX_PATH) {
        ::EnterCriticalSection(OpenFilesLock());
        for (OpenFile& slot : openFiles) {
            if (slot.file) continue;
            slot.file = file;
            std::strcpy(slot.path, path);
            break;
        }
        ::LeaveCriticalSection(OpenFilesLock());
    }
    return file;
}
inline size_t __cdecl FreadWatched(void* data, size_t size, size_t count, FILE* file) {
    if (TARVO_FILE_CALL_FAILS("fread", nullptr)) return 0;
    return Calls().fread_(data, size, count, file);
}
inline size_t __cdecl FwriteWatched(const void* data, size_t size, size_t count, FILE* file) {
    if (TARVO_FILE_CALL_FAILS("fwrite", nullptr)) return 0;
    return Calls().fwrite_(data, size, count, file);
}
// A close that fails is a disk that took none of the file's bytes: the file
// is closed and left empty.
inline int __cdecl FcloseWatched(FILE* file) {
    char path[MAX_PATH] = {};
    ::EnterCriticalSection(OpenFilesLock());
    for (OpenFile& slot : openFiles) {
        if (slot.file != file || !file) continue;
        std::strcpy(path, slot.path);
        slot.file = nullptr;
        break;
    }
    ::LeaveCriticalSection(OpenFilesLock());
    const bool fail = TARVO_FILE_CALL_FAILS("fclose", path);
    const int closed = Calls().fclose_(file);
    if (!fail) return closed;
    if (path[0]) {
        HANDLE emptied = Calls().createFile(path, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (emptied != INVALID_HANDLE_VALUE) ::CloseHandle(emptied);
    }
    errno = ENOSPC;
    return EOF;
}

int Watch(HMODULE module);
inline void WatchIfNamed(HMODULE module, const char* path) {
    if (!module || !path) return;
    const char* slash = std::strrchr(path, '\\');
    const char* name = slash ? slash + 1 : path;
    for (const char* watched : kWatched)
        if (::lstrcmpiA(name, watched) == 0) Watch(module);
}
inline HMODULE WINAPI LoadLibraryWatched(LPCSTR path) {
    HMODULE module = Calls().loadLibrary(path);
    WatchIfNamed(module, path);
    return module;
}
inline HMODULE WINAPI LoadLibraryExWatched(LPCSTR path, HANDLE file, DWORD flags) {
    HMODULE module = Calls().loadLibraryEx(path, file, flags);
    WatchIfNamed(module, path);
    return module;
}

inline const ImportWrapper kWrappers[] = {
    {"kernel32.dll", "CreateFileA", reinterpret_cast<void*>(&CreateFileWatched)},
    {"kernel32.dll", "ReadFile", reinterpret_cast<void*>(&ReadFileWatched)},
    {"kernel32.dll", "WriteFile", reinterpret_cast<void*>(&WriteFileWatched)},
    {"kernel32.dll", "FlushFileBuffers", reinterpret_cast<void*>(&FlushWatched)},
    {"kernel32.dll", "MoveFileExA", reinterpret_cast<void*>(&MoveFileExWatched)},
    {"kernel32.dll", "MoveFileA", reinterpret_cast<void*>(&MoveFileWatched)},
    {"kernel32.dll", "CopyFileA", reinterpret_cast<void*>(&CopyFileWatched)},
    {"kernel32.dll", "DeleteFileA", reinterpret_cast<void*>(&DeleteFileWatched)},
    {"kernel32.dll", "CreateDirectoryA", reinterpret_cast<void*>(&CreateDirectoryWatched)},
    {"kernel32.dll", "RemoveDirectoryA", reinterpret_cast<void*>(&RemoveDirectoryWatched)},
    {"kernel32.dll", "SetFileAttributesA", reinterpret_cast<void*>(&SetAttributesWatched)},
    {"kernel32.dll", "LoadLibraryA", reinterpret_cast<void*>(&LoadLibraryWatched)},
    {"kernel32.dll", "LoadLibraryExA", reinterpret_cast<void*>(&LoadLibraryExWatched)},
    {"msvcrt.dll", "fopen", reinterpret_cast<void*>(&FopenWatched)},
    {"msvcrt.dll", "fread", reinterpret_cast<void*>(&FreadWatched)},
    {"msvcrt.dll", "fwrite", reinterpret_cast<void*>(&FwriteWatched)},
    {"msvcrt.dll", "fclose", reinterpret_cast<void*>(&FcloseWatched)},
};

inline int Watch(HMODULE module) {
    Calls();
    OpenFilesLock();
    return RedirectImports(module, kWrappers);
}

} // namespace file_faults

// Watches the file calls of a module and of the watched modules it loads
// from now on; gives the number of import entries redirected.
inline int WatchFileCalls(HMODULE module) {
    return file_faults::Watch(module);
}
// Starts counting again from 0; the call numbered failAt (from 1) fails, and
// none when it is 0.
inline void FailFileCall(long failAt) {
    file_faults::failed = 0;
    file_faults::failedCall[0] = 0;
    file_faults::failAt = failAt;
    file_faults::calls = 0;
}
// From now on the calls of the module so named (none for null) are neither
// counted nor failed.
inline void SpareFileCallsOf(const char* module) {
    file_faults::spared[0] = 0;
    if (module) std::snprintf(file_faults::spared, sizeof file_faults::spared, "%s", module);
}
// The watched calls made since counting began.
inline long FileCallsMade() {
    return file_faults::calls;
}
// The call that failed ("" while none has), with its path where it has one.
inline std::string FailedFileCall() {
    return file_faults::failed ? file_faults::failedCall : "";
}

} // namespace tarvo::test
