#include "media/usbkey/usbkey_module.h"

#include "foundation/registry.h"
#include "media/module_bridge.h"
#include "media/texts.h"

#include <cstring>
#include <string>
#include <vector>

namespace tarvo {

CAnsiString MiscMediaModuleName;

namespace {

constexpr char kUseMiscMediaValue[] = "USE_MISCMEDIA";
constexpr char kModuleValue[] = "MISC_MEDIA_API";
constexpr char kListValue[] = "MISC_MEDIA_LIST";
constexpr char kModuleDefault[] = "rozarizida.dll";
constexpr char kSecondModule[] = "MLTQKey.dll";
constexpr DWORD kModuleNameMax = 255;
constexpr DWORD kListMax = 1024;

HMODULE miscModule = nullptr;

bool ReadConfigText(const char* name, char* out, const char* defaultText, DWORD maximum) {
    const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey);
    return key && RegGetString(key.get(), name, out, defaultText, maximum) == ERROR_SUCCESS;
}

CAnsiString DefaultList() {
    CAnsiString list;
    list.Format("%s;%s;", kModuleDefault, kSecondModule);
    return list;
}

// The list's entries: each ends at ';' or the end; leading blanks and empty
// entries are passed over.
std::vector<CAnsiString> ListEntries(const char* list) {
    std::vector<CAnsiString> entries;
    const char* p = list;
    while (p && *p) {
        while (*p == ' ') ++p;
        const char* end = std::strchr(p, ';');
        const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (length) entries.emplace_back(std::string(p, length).c_str());
        p = end ? end + 1 : p + length;
    }
    return entries;
}

} // namespace

bool MiscMediaEnabled() {
    return ReadConfigSwitch(kUseMiscMediaValue, "f");
}

void LoadMiscMediaModule(const char* path) {
    if (miscModule || !MiscMediaEnabled()) return;
    if (path && *path) {
        miscModule = ::LoadLibraryA(path);
        return;
    }
    char name[kModuleNameMax + 1] = {};
    if (ReadConfigText(kModuleValue, name, kModuleDefault, kModuleNameMax) && name[0]) {
        miscModule = ::LoadLibraryA(name);
        if (miscModule && MiscMediaModuleName.IsEmpty()) MiscMediaModuleName.Assign(name);
    }
}

HMODULE GetMiscMediaModule() {
    LoadMiscMediaModule(nullptr);
    return miscModule;
}

void UnloadMiscMediaModule() {
    ReleaseModuleFully(miscModule);
    miscModule = nullptr;
}

int UK_DLL_CHECK(UsbKeyStatus* status) {
    char name[kModuleNameMax + 1] = {};
    ReadConfigText(kModuleValue, name, kModuleDefault, kModuleNameMax);
    std::vector<char> list(kListMax + 1, 0);
    const CAnsiString defaultList = DefaultList();
    ReadConfigText(kListValue, list.data(), defaultList, kListMax);
    MiscMediaModuleName.Assign(name);
    if (usbkey_check(status) != 0) {
        UnloadMiscMediaModule();
        bool found = false;
        for (const CAnsiString& entry : ListEntries(list.data())) {
            if (StrFindNoCase(MiscMediaModuleName, entry)) continue;
            LoadMiscMediaModule(entry);
            if (usbkey_check(status) == 0) {
                char chosen[kModuleNameMax + 2] = {};
                CopyTextField(chosen, sizeof(chosen), entry, kModuleNameMax + 1);
                WriteConfigText(kModuleValue, chosen);
                MiscMediaModuleName.Assign(chosen);
                found = true;
                break;
            }
            UnloadMiscMediaModule();
        }
        if (!found) return -1;
    }
    if (!StrFindNoCase(list.data(), MiscMediaModuleName)) {
        CAnsiString updated(list.data());
        updated += MiscMediaModuleName;
        updated += ";";
        WriteConfigText(kListValue, updated);
    }
    return 0;
}

int usbkey_check(UsbKeyStatus* status) {
    return CallModule<usbkey_check_fn>(GetMiscMediaModule(), "usbkey_check", status);
}

int usbkey_open(UsbKeyStatus* status, const char* pin) {
    return CallModule<usbkey_open_fn>(GetMiscMediaModule(), "usbkey_open", status, pin);
}

int usbkey_close(UsbKeyStatus* status) {
    return CallModule<usbkey_close_fn>(GetMiscMediaModule(), "usbkey_close", status);
}

int usbkey_init(UsbKeyStatus* status) {
    return CallModule<usbkey_init_fn>(GetMiscMediaModule(), "usbkey_init", status);
}

int usbkey_getmap(UsbKeyStatus* status, int map, int flag) {
    return CallModule<usbkey_getmap_fn>(GetMiscMediaModule(), "usbkey_getmap", status, map, flag);
}

int usbkey_read(UsbKeyStatus* status, int map, const char* const* names, void** buffers, uint32_t* lengths) {
    return CallModule<usbkey_read_fn>(GetMiscMediaModule(), "usbkey_read", status, map, names, buffers,
                                      lengths);
}

int usbkey_write(UsbKeyStatus* status, int map, const char* const* names, void** buffers, uint32_t* lengths) {
    return CallModule<usbkey_write_fn>(GetMiscMediaModule(), "usbkey_write", status, map, names, buffers,
                                       lengths);
}

int usbkey_delete(UsbKeyStatus* status, int map) {
    return CallModule<usbkey_delete_fn>(GetMiscMediaModule(), "usbkey_delete", status, map);
}

} // namespace tarvo
