// The configuration of the cloud client as tv_if_Set_CloudConfig gives it,
// and the sizes of the block's text buffers.
#pragma once

#include "cloud/client/cloud_client.h"

#include <cstddef>
#include <cstdint>

namespace tarvo::cloud {

// Buffer sizes in bytes and the characters each takes besides the zero one.
inline constexpr std::size_t kConfigTextBytes = 257;
inline constexpr std::size_t kConfigTextChars = 127;
inline constexpr std::size_t kLongTextBytes = 2049;
inline constexpr std::size_t kLongTextChars = 1023;
inline constexpr std::size_t kShortTextBytes = 101;
inline constexpr std::size_t kShortTextChars = 49;
inline constexpr std::size_t kCustomerIdBytes = 64; // the narrow copy, terminator included

// Time-outs in milliseconds: below the minimum gives the default.
inline constexpr std::uint32_t kTimeoutMinimum = 1000;
inline constexpr std::uint32_t kTimeoutDefault = 5000;
inline constexpr std::uint32_t kTimeoutMaximum = 10000;

// The narrow texts of tv_if_Set_CloudConfig in argument order.
struct CloudConfigTexts {
    const char* texts[10];
    const char* customerId;
    const char* text12;
    const char* text13;
    const char* text14;
};

// 0 stored; -1 with nothing changed for a missing required text (the first,
// the customer id, 12, 13, 14) or one longer than its buffer.
int SetCloudConfig(const CloudConfigTexts& texts, std::uint32_t option, std::uint32_t timeout);
// The block handed to the client's Init; its address never changes.
const CloudConfigBlock& ConfigBlock();

} // namespace tarvo::cloud
