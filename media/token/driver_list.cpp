#include "media/token/driver_list.h"

#include "foundation/owner.h"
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
    for (const std::string& section : SplitDriverSections(names.GetBuffer())) {
        HsmDriverRecord record;
        record.section = section.c_str();
        list.records.push_back(std::move(record));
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

bool DriverLoads(const char* name) {
    if (!name || !*name) return false;
    ModuleHandle module;
    // Loading runs the driver's own start-up code: a leaf under the frame.
    auto load = [&] { module.reset(::LoadLibraryA(name)); };
    return RunGuarded(load) && module;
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
