// The PC identity record's parts that need no device: the Windows name, the
// processor brand, the options and configuration overrides, the fingerprints.
#pragma once

#include "relay/identity/identity_result.h"

#include "tarvoif.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace tarvo::relay {

enum PcIdentityResult : std::uint32_t {
    kPcIdOk = 0,
    kPcIdNoVersion = 5,
    kPcIdCpuFault = 0x40001,
    kPcIdGateClosed = 2044,
};

// 1 on Windows 6.0 and 6.1, 0x17 on 6.2 and later, 0 before Vista; bit 0
// sends the identity's registry reads to the low-integrity location.
extern std::uint32_t PcIdentityOsLevel;

// What the version queries said, for the naming rule.
struct WindowsVersionFacts {
    bool extended = false; // the extended query worked
    DWORD platform = 0, major = 0, minor = 0;
    BYTE productType = 0; // VER_NT_WORKSTATION is 1
    bool rtlOk = false;   // RtlGetVersion answered
    DWORD rtlMajor = 0, rtlMinor = 0;
    bool buildRead = false;
    DWORD build = 0; // "CurrentBuildNumber"
};
// The name; level is set as the identity's level word would be.
std::string WindowsNameFor(const WindowsVersionFacts& facts, std::uint32_t& level);

// Options split as the record's parts use them.
struct PcIdentityParts {
    std::uint32_t diskBits, adapterBits, parts;
};
PcIdentityParts SplitPcIdentityOptions(std::uint32_t options);

// Base64 of the SHA-1 of the text: 28 characters.
std::string Fingerprint(const char* text);

std::uint32_t GetPCIdentity(PcIdentity* out, std::uint32_t options);

} // namespace tarvo::relay
