// MAC and IPv4 address texts of the network adapters, from the system's
// adapter list (NetBIOS before Windows 2000); no device driver is asked.
#pragma once

#include "relay/identity/adapter.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarvo::relay {

// Six address bytes as twelve lower-case hexadecimal digits.
std::string MacText(const std::uint8_t* address);

// The last "{...}" group in the bytes (each "{" starts a new group, a "{"
// that never closes is no group): 0, or -1 without a group.
int ExtractLastGuid(const char* text, std::size_t length, std::string& out);

// The texts from the list: form (0 MAC, 1 "MAC;IP;", 2 IP) and adapter
// selector (0 first usable, 1 the one named by guid, 2 to 15 every adapter
// followed by "|"). out (size bytes) is cleared first. 0 when the output
// is not empty, else -1.
int FormatMacTexts(const std::vector<AdapterEntry>& list, const std::string& guid, unsigned form,
                   unsigned selector, char* out, std::size_t size);

int GetMacAddress(char* out, int size, unsigned options);

} // namespace tarvo::relay
