#include "media/disk/disk_driver.h"

#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "media/texts.h"
#include "foundation/files.h"
#include "foundation/registry.h"
#include "media/disk/set_folder.h"
#include "media/module_bridge.h"
#include "outside/TarvoCM.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace tarvo {

const MediaDriver DiskDriver = {STD_init, MEDIA_nop, STD_check, STD_delete, STD_read, STD_write, nullptr};

namespace {

constexpr char kUseDisketteValue[] = "USE_DISKETTE";
constexpr std::uint32_t kCaNoUserLevel = 0x80000000u;
constexpr int kElevate = 1;

// How an item name maps onto the disk: a file in the set folder, a file
// beside it (the older flat layout), or the folder name itself.
enum class ItemPlace { InFolder, Beside, Name };
struct DiskItem {
    const char* item;
    ItemPlace place;
    const char* file;
    bool writable;
};
constexpr DiskItem kDiskItems[] = {
    {"signkey", ItemPlace::InFolder, "signPri.key", true},
    {"signcert", ItemPlace::InFolder, "signCert.der", true},
    {"kmkey", ItemPlace::InFolder, "kmPri.key", true},
    {"kmcert", ItemPlace::InFolder, "kmCert.der", true},
    {"g_sigkey", ItemPlace::Beside, "_sig.key", false},
    {"g_sigcert", ItemPlace::Beside, "_sig.cer", false},
    {"g_kmkey", ItemPlace::Beside, "_env.key", false},
    {"g_kmcert", ItemPlace::Beside, "_env.cer", false},
    {"dn", ItemPlace::Name, nullptr, true},
};

const DiskItem* FindDiskItem(const char* name) {
    for (const DiskItem& item : kDiskItems)
        if (std::strcmp(item.item, name) == 0) return &item;
    return nullptr;
}

bool IsKeyFile(const char* file) {
    return std::strstr(file, "Pri.key") != nullptr;
}

bool FolderExists(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileSize(const char* path, std::uint32_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    size = data.nFileSizeHigh ? 0xFFFFFFFFu : data.nFileSizeLow;
    return true;
}

// The set folder of an item part: the CA folder, a backslash and the
// checked folder name.
int SetFolder(MediaItemPart* part, CAnsiString& folder, int create, const char* who) {
    if (!CheckSetFolderName(part->name, who)) return -1;
    if (STD_getmap(part->request, folder, create) != 0) return -1;
    folder += "\\";
    folder += part->name;
    return 0;
}

int ReadFileItem(const char* path, MediaItemPart* part, int i) {
    std::uint32_t size = 0;
    if (!FileSize(path, size)) return -1;
    if (!part->buffers[i]) {
        part->lengths[i] = size;
        return 0;
    }
    if (size > part->capacities[i])
        return ReportFailure(kCompStorage, kErrFileNotRead, "STD_read, fail read"), -1;
    FILE* file = std::fopen(path, "rb");
    if (!file) return ReportFailure(kCompStorage, kErrFileNotOpened, "STD_read, fail open"), -1;
    const std::size_t got = size ? std::fread(part->buffers[i], 1, size, file) : 0;
    std::fclose(file);
    if (got < size) return ReportFailure(kCompStorage, kErrFileNotRead, "STD_read, fail read"), -1;
    part->lengths[i] = size;
    return 0;
}

} // namespace

int STD_init(MediaRequest* request) {
    if (request->medium != TV_MEDIUM_DISKETTE) return 0;
    if (!ReadConfigSwitch(kUseDisketteValue, "t"))
        return ReportFailure(kCompStorage, kErrMediumOff, "STD_init, removable disabled"), -1;
    return 0;
}

int STD_ca_home_directory(MediaRequest* request, CAnsiString& folder) {
    folder.Assign(nullptr);
    char* home = nullptr;
    // The core is outside code too: a fault in it fails this lookup.
    auto ask = [&] {
        home = cert_CaHomeDirectory(request->caId, static_cast<int>(request->medium),
                                    static_cast<int>(request->position));
    };
    if (!RunGuarded(ask)) {
        NoteModuleFault();
        return -1;
    }
    if (!home) {
        request->driverError = kErrMediumNotReady;
        CAnsiString text;
        text.Format("not valid storage <CA = %d, Storage = %d, Position = %d>",
                    static_cast<int>(request->caId), static_cast<int>(request->medium),
                    static_cast<int>(request->position));
        ReportFailure(kCompStorage, kErrMediumNotReady, text);
        return -1;
    }
    folder.Assign(home);
    cert_MemFree(home);
    const std::uint32_t ca = request->caId;
    const std::uint32_t position = request->position;
    if (position == 0 || position == 1 || position == 4) {
        if (ca != kCaNoUserLevel && ca != TV_CA_OLD_LAYOUT_1 && ca != TV_CA_OLD_LAYOUT_2) folder += "\\User";
    } else if (ca != 0 && ca != 1 && ca != 2 && ca != 8 && ca != 32) {
        folder.Assign(nullptr);
        ReportFailure(kCompStorage, kErrBadName, "not defined CA <old- bad name>");
        return -1;
    }
    return 0;
}

int STD_getmap(MediaRequest* request, CAnsiString& folder, int create) {
    if (STD_ca_home_directory(request, folder) != 0) return -1;
    if (folder.IsEmpty()) return 0;
    if (create) MakeDirectoryEx(folder, kElevate);
    if (FolderExists(folder)) return 0;
    ReportFailure(kCompStorage, kErrMediumNotReady, "Check Directory access mode or getmap(certset) ");
    return -1;
}

int STD_check(MediaRequest* request) {
    CAnsiString folder;
    if (STD_ca_home_directory(request, folder) != 0) return -1;
    std::memset(request->area, 0, sizeof(request->area));
    if (const char* text = folder.GetBuffer())
        CopyTextField(reinterpret_cast<char*>(request->area), sizeof(request->area), text,
                      kMediumAreaFolderMax);
    if (request->operation != kMediaFolderCreate) return 0;
    MakeDirectoryEx(folder, kElevate);
    if (!FolderExists(folder))
        return ReportFailure(kCompStorage, kErrMediumNotReady, "Check Directory access mode"), -1;
    if (OsVersionCode == kOsVistaOrLater) return 0;
    char probe[MAX_PATH] = {};
    if (!::GetTempFileNameA(folder, "rwc", 0, probe))
        return ReportFailure(kCompStorage, kErrMediumNotReady, "Check, fail drive-root"), -1;
    ::DeleteFileA(probe);
    return 0;
}

int STD_delete(MediaItemPart* part) {
    CAnsiString folder;
    if (SetFolder(part, folder, 0, "STD_delete") != 0) return -1;
    return RemoveSetFolder(folder, kElevate);
}

int STD_read(MediaItemPart* part) {
    CAnsiString folder;
    if (SetFolder(part, folder, 0, "STD_read") != 0) return -1;
    for (int i = 0; i < part->count; ++i) {
        const DiskItem* item = FindDiskItem(part->itemNames[i]);
        if (!item) return -1;
        if (item->place == ItemPlace::Name) {
            const std::uint32_t length = static_cast<std::uint32_t>(std::strlen(part->name));
            if (part->buffers[i]) {
                if (length > part->capacities[i])
                    return ReportFailure(kCompStorage, kErrFileNotRead, "STD_read, fail read"), -1;
                std::memcpy(part->buffers[i], part->name, length);
            }
            part->lengths[i] = length;
            continue;
        }
        CAnsiString path(folder);
        if (item->place == ItemPlace::InFolder) path += "\\";
        path += item->file;
        if (ReadFileItem(path, part, i) != 0) return -1;
    }
    return 0;
}

int STD_write(MediaItemPart* part) {
    CAnsiString folder;
    if (SetFolder(part, folder, 1, "STD_write") != 0) return -1;
    const bool newFolder = !FolderExists(folder);
    MakeDirectoryEx(folder, kElevate);
    for (int i = 0; i < part->count; ++i) {
        const DiskItem* item = FindDiskItem(part->itemNames[i]);
        if (!item || !item->writable) return -1;
    }
    // The set's files are replaced as one; its keys go in place before its
    // certificates, so no scan meets a certificate whose key is not there. A
    // whole set written where one was takes the place of all of it: a pair
    // it does not carry goes with the old set.
    const bool wholeSet = part->operation == kMediaWriteFirstFree;
    FileSetWriter files;
    for (const bool keys : {true, false}) {
        for (const DiskItem& item : kDiskItems) {
            if (item.place != ItemPlace::InFolder || IsKeyFile(item.file) != keys) continue;
            CAnsiString path(folder);
            path += "\\";
            path += item.file;
            int slot = -1;
            for (int i = 0; i < part->count && slot < 0; ++i)
                if (std::strcmp(part->itemNames[i], item.item) == 0) slot = i;
            if (slot >= 0)
                files.Add(path, part->buffers[slot], part->lengths[slot]);
            else if (wholeSet)
                files.Remove(path);
        }
    }
    if (files.Save(kElevate) == 0) return 0;
    if (newFolder) ::RemoveDirectoryA(folder);
    return ReportFailure(kCompStorage, kErrFileNotWritten, "STD_write, fail open"), -1;
}

} // namespace tarvo
