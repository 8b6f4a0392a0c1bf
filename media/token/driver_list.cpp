#include "media/token/driver_list.h"

#include "foundation/seh_guard.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace tarvo {

namespace {

constexpr char kDriverSection[] = "PKCS#11.Driver";
constexpr DWORD kDriverListSize = 1024;
constexpr DWORD kFieldSize = 260;
constexpr DWORD kProgramsSize = 1024;

CAnsiString ReadField(const char* section, const char* key, DWORD size, const char* path) {
    std::string buffer(size, '\0');
    ::GetPrivateProfileStringA(section, key, "", buffer.data(), size, path);
    return CAnsiString(buffer.c_str());
}

bool FileExists(const char* path) {
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

CAnsiString DriverConfigPath() {
    char folder[MAX_PATH] = {};
    if (!::GetSystemDirectoryA(folder, MAX_PATH)) std::strcpy(folder, "c:\\Windows\\system32");
    CAnsiString path(folder);
    path += "\\";
    path += kDriverConfigName;
    return path;
}

void ReadDriverConfig(HsmDriverList& list, const char* path) {
    const CAnsiString names = ReadField(kDriverSection, "Driver", kDriverListSize, path);
    const char* p = names.GetBuffer();
    while (p && *p) {
        while (*p == ' ') ++p;
        const char* end = std::strchr(p, ' ');
        const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (length) {
            HsmDriverRecord record;
            record.section = std::string(p, length).c_str();
            list.records.push_back(std::move(record));
        }
        p += length;
    }
    for (HsmDriverRecord& record : list.records) {
        record.info = ReadField(record.section, "Info", kFieldSize, path);
        record.name = ReadField(record.section, "Name", kFieldSize, path);
        record.signatureToken = ReadField(record.section, "SignatureToken", kFieldSize, path);
        if (!record.signatureToken.IsEmpty() && FileExists(record.signatureToken)) {
            record.installed = 1;
            record.programs = ReadField(record.section, "Programs", kProgramsSize, path);
        }
    }
}

void FilterDrivers(HsmDriverList& list) {
    auto& records = list.records;
    for (std::size_t i = 0; i < records.size(); ++i) records[i].number = static_cast<std::uint32_t>(i + 1);
    std::erase_if(records, [&](const HsmDriverRecord& r) {
        const bool empty = r.info.IsEmpty() || r.name.IsEmpty();
        if (empty) list.resultCode = kHsmEntriesDropped;
        return empty;
    });
    std::erase_if(records, [&](const HsmDriverRecord& r) {
        return list.usimMode ? StrFindNoCase(r.name, "Mobile_USIM") == 0
                             : StrFindNoCase(r.info, "Mobile") != 0;
    });
    if (records.size() < 2) return;
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (std::size_t j = i + 1; j < records.size();) {
            const bool same = records[j].section == records[i].section ||
                              records[j].info == records[i].info || records[j].name == records[i].name;
            if (same) {
                records.erase(records.begin() + static_cast<std::ptrdiff_t>(j));
                list.resultCode = kHsmEntriesDropped;
            } else {
                ++j;
            }
        }
    }
}

bool DriverLoads(const char* name) {
    if (!name || !*name) return false;
    HMODULE module = nullptr;
    // Loading runs the driver's own start-up code: a leaf under the frame.
    auto load = [&] { module = ::LoadLibraryA(name); };
    if (!RunGuarded(load)) return false;
    if (!module) return false;
    ::FreeLibrary(module);
    return true;
}

void TakeDriver(const HsmDriverRecord& record, TokenDriverChoice& choice) {
    choice = TokenDriverChoice{};
    choice.name = record.name;
    choice.biometric = std::strstr(record.info.GetBuffer() ? record.info.GetBuffer() : "", "BIO_") ? 1 : 0;
    choice.mobile = std::strstr(record.info.GetBuffer() ? record.info.GetBuffer() : "", "Mobile_") ? 1 : 0;
    if (record.installed) {
        choice.installed = 1;
        choice.signatureToken = record.signatureToken;
        choice.programs = record.programs;
    }
}

int LoadDriverList(HsmDriverList& list, TokenDriverChoice& choice) {
    const CAnsiString path = DriverConfigPath();
    if (!FileExists(path)) {
        list.resultCode = kHsmFileMissing;
        return -1;
    }
    ReadDriverConfig(list, path);
    FilterDrivers(list);
    list.ready = 1;
    const int count = static_cast<int>(list.records.size());
    if (list.usimMode) {
        if (count > 0) choice.name = list.records.front().name;
        return count;
    }
    if (count != 1) return count;
    if (!DriverLoads(list.records.front().name)) {
        list.resultCode = kHsmLoneDriverNotLoadable;
        return 0;
    }
    TakeDriver(list.records.front(), choice);
    return 1;
}

} // namespace tarvo
