// The MAC and IP address texts from the adapter list and the registry's
// route text, apart from asking the system, so that they build and are
// fuzzed on any system.
#include "relay/identity/mac_address.h"

#include <cstdio>
#include <cstring>

namespace tarvo::relay {
namespace {

constexpr unsigned kFormMacAndIp = 1, kFormIp = 2;
constexpr unsigned kSelectFirst = 0, kSelectNamed = 1;
constexpr char kNoAddress[] = "0.0.0.0";

bool Qualifies(const AdapterEntry& a) {
    return a.addressLength > 0 && (a.type == kAdapterTypeEthernet || a.type == kAdapterTypeWireless) &&
           a.ip != kNoAddress;
}

std::string Entry(const AdapterEntry& a, unsigned form) {
    if (form == kFormMacAndIp) return MacText(a.address) + ";" + a.ip + ";";
    if (form == kFormIp) return a.ip;
    return MacText(a.address);
}

} // namespace

std::string MacText(const std::uint8_t* a) {
    char text[13];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", a[0], a[1], a[2], a[3], a[4], a[5]);
    return text;
}

int ExtractLastGuid(const char* text, std::size_t length, std::string& out) {
    bool found = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != '{') continue;
        std::size_t close = i + 1;
        while (close < length && text[close] != '}' && text[close] != '{') ++close;
        if (close < length && text[close] == '}') {
            out.assign(text + i, close - i + 1);
            found = true;
        }
    }
    return found ? 0 : -1;
}

int FormatMacTexts(const std::vector<AdapterEntry>& list, const std::string& guid, unsigned form,
                   unsigned selector, char* out, std::size_t size) {
    if (!out || size == 0) return -1;
    std::memset(out, 0, size);
    std::string text;
    for (const AdapterEntry& a : list) {
        if (selector == kSelectNamed && a.name != guid) continue;
        if (selector == kSelectFirst || selector == kSelectNamed) {
            if (!Qualifies(a)) continue;
            text = Entry(a, form);
            break;
        }
        std::string entry = Qualifies(a) ? Entry(a, form) : std::string();
        // Cut so that the entry, its "|" and the terminator fit.
        std::size_t room = size - 1 > text.size() ? size - 1 - text.size() : 0;
        if (room == 0) break;
        if (entry.size() + 1 > room) entry.resize(room - 1);
        text += entry + "|";
    }
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    return n > 0 ? 0 : -1;
}

} // namespace tarvo::relay
