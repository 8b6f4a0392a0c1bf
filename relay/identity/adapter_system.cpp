// Asking the system: the adapter list of IP Helper and the NDIS devices.
#include "relay/identity/adapter.h"

#include "foundation/owner.h"
#include "foundation/seh_guard.h"

#include <windows.h>
#include <iphlpapi.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace tarvo::relay {
namespace {

using GetAdaptersInfoFn = DWORD(WINAPI*)(PIP_ADAPTER_INFO, PULONG);

// Device control code of the NDIS statistics query, and the two addresses.
constexpr DWORD kIoctlNdisQueryGlobalStats = 0x00170002;
constexpr DWORD kOid8023PermanentAddress = 0x01010101;
constexpr DWORD kOid8023CurrentAddress = 0x01010102;
constexpr DWORD kMacBytes = 6;

std::string Cut(const char* text, std::size_t size) {
    return std::string(text, strnlen(text, size));
}

struct NdisCall {
    HANDLE device;
    DWORD oid;
    BYTE answer[64];
    DWORD returned;
    BOOL ok;
};

void AskNdis(void* p) {
    auto* call = static_cast<NdisCall*>(p);
    call->ok = ::DeviceIoControl(call->device, kIoctlNdisQueryGlobalStats, &call->oid, sizeof call->oid,
                                 call->answer, sizeof call->answer, &call->returned, nullptr);
}

// false when the driver faulted; read tells whether the address came.
bool QueryAddress(HANDLE device, DWORD oid, std::string& text, bool& read) {
    NdisCall call{device, oid, {}, 0, FALSE};
    read = false;
    if (!RunGuarded(AskNdis, &call)) return false;
    if (!call.ok || call.returned < kMacBytes) return true;
    char buffer[13];
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X%02X%02X", call.answer[0], call.answer[1],
                  call.answer[2], call.answer[3], call.answer[4], call.answer[5]);
    text = buffer;
    read = true;
    return true;
}

} // namespace

std::uint32_t ReadAdapterList(std::vector<AdapterEntry>& out) {
    out.clear();
    ModuleHandle library(::LoadLibraryA("Iphlpapi.dll"));
    if (!library) return kAdapterNoLibrary;
    auto getAdaptersInfo = reinterpret_cast<GetAdaptersInfoFn>(
        reinterpret_cast<void*>(::GetProcAddress(library.get(), "GetAdaptersInfo")));
    if (!getAdaptersInfo) return kAdapterNoFunction;
    auto buffer = std::make_unique<std::uint8_t[]>(kAdapterListBufferSize);
    auto* first = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
    ULONG size = static_cast<ULONG>(kAdapterListBufferSize);
    if (getAdaptersInfo(first, &size) != ERROR_SUCCESS) return kAdapterListNotRead;
    for (const IP_ADAPTER_INFO* a = first; a; a = a->Next) {
        AdapterEntry e;
        e.name = Cut(a->AdapterName, sizeof a->AdapterName);
        e.description = Cut(a->Description, sizeof a->Description);
        e.type = a->Type;
        e.addressLength = a->AddressLength;
        std::memcpy(e.address, a->Address, sizeof e.address);
        e.ip = Cut(a->IpAddressList.IpAddress.String, sizeof a->IpAddressList.IpAddress.String);
        e.mask = Cut(a->IpAddressList.IpMask.String, sizeof a->IpAddressList.IpMask.String);
        e.gateway = Cut(a->GatewayList.IpAddress.String, sizeof a->GatewayList.IpAddress.String);
        e.dhcp = a->DhcpEnabled;
        out.push_back(std::move(e));
    }
    return kAdapterOk;
}

NdisAnswer QueryNdisDevice(const std::string& adapterName) {
    NdisAnswer answer;
    std::string path = "//./" + adapterName;
    FileHandle device(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!device) return answer;
    answer.opened = true;
    // A driver that faults while it answers is treated as one that did not
    // open: neither of its addresses is used.
    if (!QueryAddress(device.get(), kOid8023PermanentAddress, answer.permanent, answer.permanentRead) ||
        !QueryAddress(device.get(), kOid8023CurrentAddress, answer.current, answer.currentRead))
        return NdisAnswer{};
    return answer;
}

} // namespace tarvo::relay
