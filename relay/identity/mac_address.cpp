#include "relay/identity/mac_address.h"

#include "tarvoif.h"

#include "foundation/environment.h"
#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/owner.h"
#include "foundation/records.h"

#include <windows.h>
#include <nb30.h>

#include <cstdio>
#include <cstring>

namespace tarvo::relay {
namespace {

constexpr DWORD kRouteMax = 1023;
constexpr int kMacErrorCode = 5500;

int GetAdapterGuidFromRegistry(std::string& out) {
    RegKey key;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Linkage", 0,
                        KEY_READ, key.put()) != ERROR_SUCCESS)
        return -1;
    char value[kRouteMax + 1] = {};
    DWORD size = kRouteMax, type = 0;
    LONG rc = ::RegQueryValueExA(key.get(), "Route", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return -1;
    if (rc == ERROR_MORE_DATA) {
        // Only the first 1,023 bytes are read, as the value always was.
        std::vector<char> whole(size + 2);
        DWORD wholeSize = size;
        if (::RegQueryValueExA(key.get(), "Route", nullptr, &type, reinterpret_cast<BYTE*>(whole.data()),
                               &wholeSize) != ERROR_SUCCESS)
            return -1;
        std::memcpy(value, whole.data(), kRouteMax);
        size = kRouteMax;
    }
    return ExtractLastGuid(value, size, out);
}

using NetbiosFn = UCHAR(WINAPI*)(PNCB);

int GetMacByNetbios(char* out, std::size_t size) {
    ModuleHandle library(::LoadLibraryA("netapi32.dll"));
    if (!library) library.reset(::LoadLibraryA("svrapi.dll"));
    NetbiosFn netbios =
        library
            ? reinterpret_cast<NetbiosFn>(reinterpret_cast<void*>(::GetProcAddress(library.get(), "Netbios")))
            : nullptr;
    if (!netbios) {
        if (size) out[0] = '\0';
        return -1;
    }
    NCB ncb;
    UCHAR lanas[256] = {};
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBENUM;
    ncb.ncb_buffer = lanas;
    ncb.ncb_length = sizeof lanas;
    netbios(&ncb);
    std::memset(&ncb, 0, sizeof ncb);
    ncb.ncb_command = NCBRESET;
    ncb.ncb_lana_num = 0;
    netbios(&ncb);
    std::memset(&ncb, 0, sizeof ncb);
    UCHAR status[600] = {};
    ncb.ncb_command = NCBASTAT;
    ncb.ncb_lana_num = 0;
    std::memcpy(ncb.ncb_callname, "*               ", NCBNAMSZ);
    ncb.ncb_buffer = status;
    ncb.ncb_length = sizeof status;
    if (netbios(&ncb) != 0) return -1;
    std::string text = MacText(status);
    if (size < text.size() + 1) return -1; // the MAC needs 13 bytes
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

// The texts from the system's adapter list and the TCP/IP configuration's
// adapter identifier, which every mode needs.
int GetMacByAdaptersInfo(char* out, std::size_t size, unsigned form, unsigned selector) {
    // Whatever fails below, the host finds no earlier text in its buffer.
    std::memset(out, 0, size);
    std::vector<AdapterEntry> list;
    if (ReadAdapterList(list) != kAdapterOk) return -1;
    std::string guid;
    if (GetAdapterGuidFromRegistry(guid) != 0) return -1;
    return FormatMacTexts(list, guid, form, selector, out, size);
}

} // namespace

int GetMacAddress(char* out, int size, unsigned options) {
    if (!out) return -1;
    std::size_t capacity = size > 0 ? static_cast<std::size_t>(size) : 0;
    // A size that can be no buffer is refused before anything is cleared.
    if (!IsPlausibleSpan(out, capacity)) return -1;
    // The first four bytes, as far as the caller gave room for them.
    std::memset(out, 0, capacity < 4 ? capacity : 4);
    if (OsVersionCode >= kOs98) return GetMacByNetbios(out, capacity);
    return GetMacByAdaptersInfo(out, capacity, options & 0xF, (options >> 4) & 0xF);
}

} // namespace tarvo::relay

using namespace tarvo;

uint32_t TV_IF_CALL tv_if_GetMacAddress(char* out, int32_t size, uint32_t options) {
    return ExportBarrier("tv_if_GetMacAddress", 0u, [&]() -> uint32_t {
        if (relay::GetMacAddress(out, size, options) == 0) return 1;
        ReportFailure(kCompInterface, relay::kMacErrorCode, "[tv_if_GetMacAddress],obtain Mac Error");
        return 0;
    });
}
