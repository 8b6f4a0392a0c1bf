// The adapter rules, on a list and the answers of its NDIS devices.
#include "relay/identity/adapter.h"

#include "foundation/ansi_string.h"
#include "relay/identity/mac_address.h"
#include "relay/primitives/fixed_text.h"

#include <cstring>

namespace tarvo::relay {
namespace {

constexpr char kNoAddress[] = "0.0.0.0";
constexpr char kZeroMac[] = "000000000000";

bool Has(const std::string& text, const char* word) {
    return StrFindNoCase(text.c_str(), word) > 0;
}

void CopyAdapterFields(const AdapterEntry& a, NetworkAdapterRecord& out) {
    PutFixedText(out.description, a.description);
    PutFixedText(out.name, a.name);
    out.dhcp = a.dhcp;
    PutFixedText(out.ip, a.ip);
    PutFixedText(out.mask, a.mask);
    PutFixedText(out.gateway, a.gateway);
}

std::uint32_t MacResult(const NetworkAdapterRecord& out) {
    return std::strlen(out.mac) > 10 ? kAdapterOk : kAdapterNoMacText;
}

// The filtered choice's taking and replacing rules, shared by both passes.
struct Taker {
    const NdisQuery& ndis;
    NetworkAdapterRecord& out;
    const AdapterEntry* taken = nullptr;

    void Consider(const AdapterEntry& a) {
        NdisAnswer answer = ndis(a.name);
        std::uint8_t status = NdisStatus(answer);
        bool permanentValid = status != 0xFF && (status & 0x0F) == 0;
        bool currentValid = status != 0xFF && (status & 0xF0) == 0;
        // An unread current address is shown as the permanent one.
        const std::string& current = answer.currentRead ? answer.current : answer.permanent;
        if (!taken) {
            if (permanentValid)
                Take(a, answer.permanent, current, 0);
            else if (currentValid)
                Take(a, answer.current, answer.current, 1);
            return;
        }
        if (!permanentValid) return;
        if (out.macSource == 1 || std::strcmp(answer.permanent.c_str(), out.mac) < 0)
            Take(a, answer.permanent, current, 0);
    }

    void Take(const AdapterEntry& a, const std::string& mac, const std::string& current,
              std::uint8_t source) {
        taken = &a;
        PutFixedText(out.mac, mac);
        PutFixedText(out.currentMac, current);
        out.macSource = source;
    }
};

} // namespace

bool IsValidMacText(const std::string& text) {
    return text.size() >= 6 && std::strncmp(text.c_str(), "000000", 6) > 0;
}

std::uint8_t NdisStatus(const NdisAnswer& answer) {
    if (!answer.opened) return 0xFF;
    std::uint8_t permanent = !answer.permanentRead ? 3 : IsValidMacText(answer.permanent) ? 0 : 1;
    std::uint8_t current = !answer.currentRead ? 0x30 : IsValidMacText(answer.current) ? 0 : 0x10;
    return permanent | current;
}

std::uint32_t GetMacSimple(const std::vector<AdapterEntry>& list, const NdisQuery& ndis,
                           NetworkAdapterRecord& out) {
    out = NetworkAdapterRecord{};
    std::uint32_t result = kAdapterNoneQualified;
    for (const AdapterEntry& a : list) {
        if (a.addressLength == 0 || (a.type != kAdapterTypeEthernet && a.type != kAdapterTypeWireless) ||
            a.ip == kNoAddress || a.gateway == kNoAddress)
            continue;
        NdisAnswer answer = ndis(a.name);
        if (answer.permanentRead) {
            PutFixedText(out.mac, answer.permanent);
            PutFixedText(out.currentMac, answer.currentRead ? answer.current : answer.permanent);
        } else {
            std::string listed = MacText(a.address);
            PutFixedText(out.mac, listed);
            PutFixedText(out.currentMac, listed);
        }
        CopyAdapterFields(a, out);
        result = MacResult(out);
        if (answer.permanentRead) break;
    }
    return result;
}

std::uint32_t GetMacFiltered(const std::vector<AdapterEntry>& list, const NdisQuery& ndis,
                             std::uint32_t adapterBits, NetworkAdapterRecord& out) {
    out = NetworkAdapterRecord{};
    Taker taker{ndis, out};
    for (const AdapterEntry& a : list) {
        if (a.type != kAdapterTypeEthernet || a.addressLength == 0) continue;
        const std::string& d = a.description;
        if ((Has(d, "NDIS") && (Has(d, "Remote") || Has(d, "Android"))) || Has(d, "Apple") ||
            Has(d, "Wireless") || Has(d, "Mobile"))
            continue;
        if (!(adapterBits & kAdapterBitKeepVirtual) &&
            (Has(d, "Virtual") || Has(d, "Bluetooth") || Has(d, "VPN") || Has(d, "Loopback")))
            continue;
        taker.Consider(a);
    }
    if (!taker.taken) {
        for (const AdapterEntry& a : list) {
            if (a.type != kAdapterTypeWireless || a.addressLength == 0) continue;
            const std::string& d = a.description;
            if ((Has(d, "NDIS") && (Has(d, "Remote") || Has(d, "Android"))) || Has(d, "Apple") ||
                Has(d, "BlackBerry"))
                continue;
            taker.Consider(a);
        }
    }
    if (!taker.taken) {
        out = NetworkAdapterRecord{};
        PutFixedText(out.mac, kZeroMac);
        PutFixedText(out.currentMac, kZeroMac);
        return kAdapterNoMacText;
    }
    CopyAdapterFields(*taker.taken, out);
    return MacResult(out);
}

std::uint32_t GetNetworkIdentity(NetworkAdapterRecord* out, std::uint32_t adapterBits) {
    if (!out) return kIdentityNoRecord;
    std::vector<AdapterEntry> list;
    std::uint32_t rc = ReadAdapterList(list);
    if (rc != kAdapterOk) {
        *out = NetworkAdapterRecord{};
        return rc;
    }
    return (adapterBits & kAdapterBitFiltered) ? GetMacFiltered(list, QueryNdisDevice, adapterBits, *out)
                                               : GetMacSimple(list, QueryNdisDevice, *out);
}

} // namespace tarvo::relay
