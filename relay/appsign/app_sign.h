// Signing through the smartphone signing app: the gateway module carries the
// request to the app and brings the signed text back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvo::relay {

// The value of the first "$r=", "$dn=" or "$data=" token that key begins
// with, up to the next "$"; empty when absent or for any other key.
std::string MsgGetToken(const char* message, const char* key);

// Fills the app's signed template with the data: the bytes decoded from the
// text (mode 0 the whole text, mode 1 its "$data=" value) get their first
// "?G...G?" placeholder overwritten with as many bytes of the data, and are
// written back over the text as Base64. A text that does not decode is left
// as it is (0). -2 when the data is shorter than the placeholder or the new
// text would run past the old one.
int FillSignTemplate(char* text, std::size_t length, const std::uint8_t* data, std::size_t dataLength,
                     int mode);

inline constexpr std::size_t kAppSignAddressSize = 1024;
extern char AppSignServerAddress[2][kAppSignAddressSize];
extern std::uint32_t AppSignServerPort;

} // namespace tarvo::relay
