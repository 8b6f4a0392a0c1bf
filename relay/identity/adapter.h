// The network adapter that stands for the PC in its hardware identity, and
// the adapter list both the identity and the MAC address texts start from.
// Choosing is kept apart from asking the system, so that the rules (hosts
// store fingerprints made from their result) are tested on tables.
#pragma once

#include "relay/identity/identity_result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvo::relay {

inline constexpr unsigned kAdapterTypeEthernet = 6;
inline constexpr unsigned kAdapterTypeWireless = 71; // IEEE 802.11

// One adapter of the system's list, as the rules need it.
struct AdapterEntry {
    std::string name; // the system's adapter identifier
    std::string description;
    unsigned type = 0;
    unsigned addressLength = 0;
    std::uint8_t address[8] = {};
    std::string ip, mask, gateway; // first of each
    std::uint32_t dhcp = 0;
};

// Result codes of the choice.
enum AdapterResult : std::uint32_t {
    kAdapterOk = 0,
    kAdapterNoMacText = 0x10006,
    kAdapterNoneQualified = 0x10005,
    kAdapterNoLibrary = 0xF0000001,
    kAdapterNoFunction = 0xF0000002,
    kAdapterListNotRead = 0xF0000003,
};

// The system's list from Iphlpapi.dll (loaded for the call), read once into
// the fixed buffer the identity has always used: 0 or an AdapterResult.
inline constexpr std::size_t kAdapterListBufferSize = 10368;
std::uint32_t ReadAdapterList(std::vector<AdapterEntry>& out);

// What the adapter's NDIS device answered.
struct NdisAnswer {
    bool opened = false;
    bool permanentRead = false, currentRead = false;
    std::string permanent, current; // "%02X" x 6
};
using NdisQuery = std::function<NdisAnswer(const std::string& adapterName)>;
// Asks the adapter's device for its permanent and current addresses.
NdisAnswer QueryNdisDevice(const std::string& adapterName);

// The status byte of the filtered choice: 0xFF not opened; low nibble the
// permanent address (0 valid, 1 read but not valid, 3 query failed), high
// nibble the current address the same way.
std::uint8_t NdisStatus(const NdisAnswer& answer);
// At least 6 characters whose first six compare above "000000".
bool IsValidMacText(const std::string& text);

struct NetworkAdapterRecord {
    std::uint8_t macSource = 0; // filtered choice: 0 permanent, 1 current address
    char name[260] = {};
    char description[132] = {};
    char mac[13] = {};
    char currentMac[13] = {};
    char ip[16] = {};
    char mask[16] = {};
    char gateway[16] = {};
    std::uint32_t dhcp = 0;
};

// The first wired or wireless adapter with an address and a gateway whose
// permanent address can be read, else the last such adapter.
std::uint32_t GetMacSimple(const std::vector<AdapterEntry>& list, const NdisQuery& ndis,
                           NetworkAdapterRecord& out);
// Leaves out adapters that come and go and takes the smallest permanent
// address, so the identity survives reboots and network changes.
inline constexpr std::uint32_t kAdapterBitFiltered = 0x2;
inline constexpr std::uint32_t kAdapterBitKeepVirtual = 0x8;
std::uint32_t GetMacFiltered(const std::vector<AdapterEntry>& list, const NdisQuery& ndis,
                             std::uint32_t adapterBits, NetworkAdapterRecord& out);

// The whole step on this PC: list, then the choice the bits name.
std::uint32_t GetNetworkIdentity(NetworkAdapterRecord* out, std::uint32_t adapterBits);

} // namespace tarvo::relay
