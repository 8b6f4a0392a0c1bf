// Base64 (RFC 4648 alphabet, "=" padding), in lines of 64 characters
// separated by a line feed and no line feed after the last one.
#pragma once

#include <cstddef>
#include <string>

namespace tarvo::relay {

std::string Base64Encode(const void* data, std::size_t length);

} // namespace tarvo::relay
