#include "relay/identity/pc_identity.h"

#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/owner.h"
#include "foundation/registry.h"
#include "foundation/seh_guard.h"
#include "foundation/settings.h"
#include "relay/identity/adapter.h"
#include "relay/identity/disk.h"
#include "relay/primitives/base64.h"
#include "relay/primitives/fixed_text.h"
#include "relay/primitives/sha1.h"

#include <cpuid.h>

#include <cstdio>
#include <cstring>

namespace tarvo::relay {

std::uint32_t PcIdentityOsLevel = 0;

namespace {

constexpr std::uint32_t kPartAdapter = 0x001, kPartDisk = 0x010, kPartCpu = 0x100;
constexpr std::uint32_t kAllParts = kPartAdapter | kPartDisk | kPartCpu;
constexpr std::uint32_t kModifierBits = 0xEE;
constexpr std::uint32_t kLevelVista = 1, kLevelWindows8 = 0x17, kLevelWindows8Bits = 0x16;
constexpr char kZeroMac[] = "000000000000";
constexpr char kVersionLine[] = "\n[GetPCIdentity] VER 3.2.0.0  build 2015.8.12\n";
constexpr DWORD kWindows11Build = 22000;

std::string VersionText(DWORD major, DWORD minor) {
    char text[64];
    std::snprintf(text, sizeof text, "Windows Version %lu.%lu", static_cast<unsigned long>(major),
                  static_cast<unsigned long>(minor));
    return text;
}

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);

WindowsVersionFacts QueryVersionFacts(bool& ok) {
    WindowsVersionFacts f;
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
    OSVERSIONINFOA basic{};
    basic.dwOSVersionInfoSize = sizeof basic;
    if (::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
        f.extended = true;
        f.platform = extended.dwPlatformId;
        f.major = extended.dwMajorVersion;
        f.minor = extended.dwMinorVersion;
        f.productType = extended.wProductType;
    } else if (::GetVersionExA(&basic)) {
        f.platform = basic.dwPlatformId;
        f.major = basic.dwMajorVersion;
        f.minor = basic.dwMinorVersion;
    } else {
        ok = false;
        return f;
    }
    ok = true;
    if (f.platform == VER_PLATFORM_WIN32_NT && (f.major > 6 || (f.major == 6 && f.minor >= 2))) {
        if (HMODULE ntdll = ::GetModuleHandleA("ntdll.dll")) {
            auto rtl = reinterpret_cast<RtlGetVersionFn>(
                reinterpret_cast<void*>(::GetProcAddress(ntdll, "RtlGetVersion")));
            OSVERSIONINFOW w{};
            w.dwOSVersionInfoSize = sizeof w;
            if (rtl && rtl(&w) == 0) {
                f.rtlOk = true;
                f.rtlMajor = w.dwMajorVersion;
                f.rtlMinor = w.dwMinorVersion;
            }
        }
        if (f.rtlOk && f.rtlMajor == 10) {
            RegKey key;
            if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                                KEY_READ, key.put()) == ERROR_SUCCESS) {
                char text[32] = {};
                DWORD size = sizeof text - 1, type = 0;
                if (::RegQueryValueExA(key.get(), "CurrentBuildNumber", nullptr, &type,
                                       reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
                    (type == REG_SZ || type == REG_EXPAND_SZ)) {
                    f.buildRead = true;
                    f.build = std::strtoul(text, nullptr, 10);
                }
            }
        }
    }
    return f;
}

// The identity's own reader: no default written back, no lock; missing
// values, 0xFFFF and values of another type count as 0.
DWORD ReadIdentityValue(const char* name) {
    std::string path = kConfigKeyPath;
    if (PcIdentityOsLevel & 1) {
        std::size_t at = path.find("Kestrelia");
        if (at != std::string::npos) path = "Software\\AppDataLow\\" + path.substr(at);
    }
    path += "\\";
    path += kConfigSubkey;
    RegKey key;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return 0;
    DWORD value = 0, size = sizeof value, type = 0;
    if (::RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || value == 0xFFFF)
        return 0;
    return value;
}

struct CpuBrand {
    char text[49];
};

void ReadBrandLeaves(void* p) {
    auto* brand = static_cast<CpuBrand*>(p);
    std::size_t at = 0;
    for (unsigned leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
        unsigned regs[4] = {};
        __cpuid(leaf, regs[0], regs[1], regs[2], regs[3]);
        char chunk[17] = {};
        std::memcpy(chunk, regs, 16);
        std::size_t n = std::strlen(chunk);
        std::memcpy(brand->text + at, chunk, n);
        at += n;
    }
    brand->text[at] = '\0';
}

// The processor's brand text from its cpuid leaves; a fault while they are
// read gives no text.
std::uint32_t GetCpuBrandString(CpuBrand& brand) {
    return RunGuarded(ReadBrandLeaves, &brand) ? kPcIdOk : kPcIdCpuFault;
}

} // namespace

std::string WindowsNameFor(const WindowsVersionFacts& f, std::uint32_t& level) {
    if (f.platform == VER_PLATFORM_WIN32_WINDOWS) {
        if (f.major == 4 && f.minor == 0) return "Windows 95";
        if (f.major == 4 && f.minor == 10) return "Windows 98";
        if (f.major == 4 && f.minor == 90) return "Windows ME";
        return "Not Defined";
    }
    if (f.platform != VER_PLATFORM_WIN32_NT) return "";
    const bool server = f.extended && f.productType != VER_NT_WORKSTATION;
    if (f.major == 4 && f.minor == 0) return "Windows NT 4.0";
    if (f.major == 5 && f.minor == 0) return "Windows 2000";
    if (f.major == 5 && f.minor == 1) return "Windows XP";
    if (f.major == 5 && f.minor == 2) return "Windows Server 2003";
    if (f.major == 6 && f.minor <= 1) {
        if (f.extended) level = kLevelVista;
        if (f.minor == 0) return server ? "Windows Server 2008" : "Windows Vista";
        return server ? "Windows Server 2008 R2" : "Windows 7";
    }
    if (f.major > 6 || (f.major == 6 && f.minor >= 2)) {
        if (f.extended || f.major > 6) level = kLevelWindows8;
        if (!f.rtlOk) return VersionText(f.major, f.minor);
        if (f.rtlMajor != 10) return VersionText(f.rtlMajor, f.rtlMinor);
        if (!f.buildRead) return VersionText(f.rtlMajor, f.rtlMinor);
        return f.build >= kWindows11Build ? "Windows 11" : "Windows 10";
    }
    return VersionText(f.major, f.minor);
}

PcIdentityParts SplitPcIdentityOptions(std::uint32_t options) {
    PcIdentityParts p;
    p.diskBits = options & 0xE0;
    p.adapterBits = options & 0x0E;
    p.parts = options & ~kModifierBits;
    if (p.parts == 0) p.parts = kAllParts;
    return p;
}

std::string Fingerprint(const char* text) {
    std::uint8_t digest[kSha1Length];
    Sha1Digest(text, std::strlen(text), digest);
    return Base64Encode(digest, sizeof digest);
}

std::uint32_t GetPCIdentity(PcIdentity* out, std::uint32_t options) {
    PcIdentityParts parts = SplitPcIdentityOptions(options);
    std::fputs(kVersionLine, stdout);
    std::fflush(stdout);
    if (!out) return kIdentityNoRecord;
    std::memset(out, 0, sizeof *out);

    bool versionOk = false;
    WindowsVersionFacts facts = QueryVersionFacts(versionOk);
    if (!versionOk) return kPcIdNoVersion;
    if (facts.platform != VER_PLATFORM_WIN32_NT || facts.major < 6) PcIdentityOsLevel = 0;
    PutFixedText(out->windowsName, WindowsNameFor(facts, PcIdentityOsLevel).c_str());

    DWORD off = ReadIdentityValue("HWID_OFF");
    DWORD diskSearch = ReadIdentityValue("DISK_SEARCH");
    if (diskSearch != 0) parts.diskBits = diskSearch & 0xE0;

    if ((parts.parts & kPartAdapter) && !(off & kPartAdapter)) {
        NetworkAdapterRecord adapter;
        if (GetNetworkIdentity(&adapter, parts.adapterBits) == kAdapterOk) {
            PutFixedText(out->adapterName, adapter.name);
            PutFixedText(out->adapterDescription, adapter.description);
            PutFixedText(out->mac, adapter.mac);
            PutFixedText(out->currentMac, adapter.currentMac);
            PutFixedText(out->ipAddress, adapter.ip);
            PutFixedText(out->subnetMask, adapter.mask);
            PutFixedText(out->gateway, adapter.gateway);
            out->dhcpEnabled = adapter.dhcp;
            out->resultFlags |= TV_PCID_ADAPTER;
        } else {
            PutFixedText(out->mac, kZeroMac);
            PutFixedText(out->currentMac, kZeroMac);
        }
    }
    if ((parts.parts & kPartDisk) && !(off & kPartDisk)) {
        DiskIdentityRecord disk;
        if (GetDiskId(&disk, parts.diskBits) == kDiskOk) {
            PutFixedText(out->diskModel, disk.model);
            std::string serial =
                ((parts.diskBits & kDiskBitUnswapped) && (PcIdentityOsLevel & kLevelWindows8Bits))
                    ? disk.unswappedSerial
                    : disk.serial;
            if (parts.diskBits & kDiskBitFixSerial) serial = FixIdentifyString(serial);
            PutFixedText(out->diskSerial, serial.c_str());
            out->diskType = disk.type;
            out->diskPosition = disk.position;
            out->resultFlags |= TV_PCID_DISK;
        }
    }
    if ((parts.parts & kPartCpu) && !(off & kPartCpu)) {
        CpuBrand brand{};
        if (GetCpuBrandString(brand) == kPcIdOk) {
            PutFixedText(out->cpuBrand, brand.text);
            out->resultFlags |= TV_PCID_CPU;
        }
    }
    if (out->resultFlags & TV_PCID_ADAPTER) {
        PutFixedText(out->macFingerprint, Fingerprint(out->mac).c_str());
        out->resultFlags |= TV_PCID_MAC_FINGERPRINT;
    }
    if (out->resultFlags & TV_PCID_DISK) {
        PutFixedText(out->diskFingerprint, Fingerprint(out->diskSerial).c_str());
        out->resultFlags |= TV_PCID_DISK_FINGERPRINT;
    }
    return kPcIdOk;
}

} // namespace tarvo::relay

using namespace tarvo;
using namespace tarvo::relay;

int TV_IF_CALL tv_if_GetPCIdentity(PcIdentity* identity, uint32_t options) {
    return ExportBarrier("tv_if_GetPCIdentity", static_cast<int>(kErrNoMemory), [&]() -> int {
        if (!(SecuritySessionFlags & (kSessionKeyDecrypted | kSessionAccessAccepted)))
            return ReportFailure(kCompInterface, kPcIdGateClosed,
                                 "[tv_if_GetPCIdentity], security session fuction call Error");
        std::uint32_t rc = GetPCIdentity(identity, options);
        if (rc != kPcIdOk)
            ReportFailure(kCompInterface, static_cast<int>(rc), "[tv_if_GetPCIdentity], fuction call Error");
        return static_cast<int>(rc);
    });
}
