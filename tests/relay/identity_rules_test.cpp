// The identity's rules on tables of device answers: hosts store the
// fingerprints made from their results, so each rule is pinned here.
#include "relay/identity/adapter.h"
#include "relay/identity/disk.h"
#include "relay/identity/mac_address.h"
#include "relay/identity/pc_identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace tarvo::relay;

namespace {

AdapterEntry Adapter(const std::string& name, const std::string& description, unsigned type,
                     std::uint8_t last, const std::string& ip = "10.0.0.2",
                     const std::string& gateway = "10.0.0.1") {
    AdapterEntry a;
    a.name = name;
    a.description = description;
    a.type = type;
    a.addressLength = 6;
    const std::uint8_t address[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, last};
    std::memcpy(a.address, address, 6);
    a.ip = ip;
    a.mask = "255.255.255.0";
    a.gateway = gateway;
    a.dhcp = 1;
    return a;
}

NdisAnswer Answer(const std::string& permanent, const std::string& current) {
    NdisAnswer a;
    a.opened = true;
    a.permanentRead = !permanent.empty();
    a.currentRead = !current.empty();
    a.permanent = permanent;
    a.current = current;
    return a;
}

// A table of what each adapter's device answers; the rest do not open.
NdisQuery Devices(std::map<std::string, NdisAnswer> answers) {
    return [answers](const std::string& name) {
        auto it = answers.find(name);
        return it == answers.end() ? NdisAnswer{} : it->second;
    };
}

} // namespace

TEST(AdapterFiltered, SmallestPermanentAddressWhateverTheOrder) {
    std::vector<AdapterEntry> list = {Adapter("b", "Intel Ethernet", 6, 2),
                                      Adapter("a", "Realtek PCIe", 6, 1)};
    NetworkAdapterRecord r;
    EXPECT_EQ(GetMacFiltered(list,
                             Devices({{"b", Answer("00AA00000002", "00AA00000002")},
                                      {"a", Answer("00AA00000001", "00BB00000001")}}),
                             kAdapterBitFiltered, r),
              0u);
    EXPECT_STREQ(r.name, "a");
    EXPECT_STREQ(r.mac, "00AA00000001");
    EXPECT_STREQ(r.currentMac, "00BB00000001");
    EXPECT_EQ(r.macSource, 0);
    EXPECT_STREQ(r.description, "Realtek PCIe");
}

TEST(AdapterFiltered, CurrentAddressTakenUntilAPermanentOneComes) {
    std::vector<AdapterEntry> list = {Adapter("z", "Wired one", 6, 1), Adapter("y", "Wired two", 6, 2)};
    NetworkAdapterRecord r;
    // Only the first: its all-zero permanent address leaves the current one.
    auto devices = Devices({{"z", Answer("000000000000", "02AABBCCDDEE")}});
    EXPECT_EQ(GetMacFiltered({list[0]}, devices, 0, r), 0u);
    EXPECT_EQ(r.macSource, 1);
    EXPECT_STREQ(r.mac, "02AABBCCDDEE");
    // A later wired adapter with a valid permanent address replaces it, even
    // though its text sorts after.
    devices = Devices({{"z", Answer("000000000000", "02AABBCCDDEE")}, {"y", Answer("FF0000000001", "")}});
    EXPECT_EQ(GetMacFiltered(list, devices, 0, r), 0u);
    EXPECT_STREQ(r.name, "y");
    EXPECT_EQ(r.macSource, 0);
    EXPECT_STREQ(r.mac, "FF0000000001");
}

TEST(AdapterFiltered, DescriptionsLeftOutAndTheWirelessPass) {
    struct Case {
        const char* description;
        std::uint32_t bits;
        bool taken;
    } cases[] = {
        {"Remote NDIS based Internet Sharing Device", 0, false},
        {"NDIS android tether", kAdapterBitKeepVirtual, false},
        {"Apple Mobile Device Ethernet", kAdapterBitKeepVirtual, false},
        {"Intel Wireless-AC (wired port)", 0, false},
        {"VirtualBox Host-Only Ethernet Adapter", 0, false},
        {"VirtualBox Host-Only Ethernet Adapter", kAdapterBitKeepVirtual, true},
        {"Bluetooth Device (PAN)", 0, false},
        {"TAP-Windows vpn", 0, false},
        {"Microsoft Loopback Adapter", kAdapterBitKeepVirtual, true},
        {"NDIS Intel Ethernet", 0, true},
    };
    for (const Case& c : cases) {
        NetworkAdapterRecord r;
        auto result = GetMacFiltered({Adapter("x", c.description, 6, 1)},
                                     Devices({{"x", Answer("00AA00000001", "00AA00000001")}}), c.bits, r);
        EXPECT_EQ(result == 0, c.taken) << c.description;
    }
    // Nothing wired: the wireless pass takes the wireless adapter (BlackBerry
    // left out there).
    std::vector<AdapterEntry> list = {Adapter("w1", "BlackBerry Wi-Fi", 71, 1),
                                      Adapter("w2", "Wi-Fi 6", 71, 2)};
    NetworkAdapterRecord r;
    EXPECT_EQ(
        GetMacFiltered(
            list, Devices({{"w1", Answer("00AA00000001", "")}, {"w2", Answer("00AA00000009", "")}}), 0, r),
        0u);
    EXPECT_STREQ(r.name, "w2");
    // Nothing at all.
    EXPECT_EQ(GetMacFiltered({}, Devices({}), 0, r), 0x10006u);
    EXPECT_STREQ(r.mac, "000000000000");
    EXPECT_STREQ(r.currentMac, "000000000000");
    EXPECT_STREQ(r.name, "");
}

TEST(AdapterSimple, GatewayNeededAndTheLastWhenNoDeviceAnswers) {
    std::vector<AdapterEntry> list = {Adapter("nogw", "A", 6, 1, "10.0.0.2", "0.0.0.0"),
                                      Adapter("p", "B", 6, 2), Adapter("q", "C", 71, 3),
                                      Adapter("tr", "Token ring", 9, 4)};
    NetworkAdapterRecord r;
    EXPECT_EQ(GetMacSimple(list, Devices({}), r), 0u);
    EXPECT_STREQ(r.name, "q");
    EXPECT_STREQ(r.mac, "001a2b3c4d03");
    EXPECT_STREQ(r.currentMac, "001a2b3c4d03");
    // A permanent address that can be read ends the walk, valid or not.
    EXPECT_EQ(GetMacSimple(list, Devices({{"p", Answer("000000000000", "")}}), r), 0u);
    EXPECT_STREQ(r.name, "p");
    EXPECT_STREQ(r.mac, "000000000000");
    EXPECT_STREQ(r.currentMac, "000000000000");
    EXPECT_EQ(GetMacSimple({list[0], list[3]}, Devices({}), r), 0x10005u);
}

TEST(AdapterNdis, StatusByte) {
    EXPECT_EQ(NdisStatus(NdisAnswer{}), 0xFF);
    EXPECT_EQ(NdisStatus(Answer("00AA00000001", "00AA00000001")), 0x00);
    EXPECT_EQ(NdisStatus(Answer("000000000000", "00AA00000001")), 0x01);
    EXPECT_EQ(NdisStatus(Answer("", "000000FFFFFF")), 0x13);
    EXPECT_EQ(NdisStatus(Answer("00AA00000001", "")), 0x30);
    EXPECT_FALSE(IsValidMacText("00000"));
    EXPECT_FALSE(IsValidMacText("000000FFFFFF"));
    EXPECT_TRUE(IsValidMacText("000001"));
}

namespace {

std::vector<std::uint8_t> Descriptor(const std::string& product, const std::string& serial) {
    std::vector<std::uint8_t> d(64, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(16, static_cast<std::uint32_t>(d.size()));
    d.insert(d.end(), product.begin(), product.end());
    d.push_back(0);
    put32(24, static_cast<std::uint32_t>(d.size()));
    d.insert(d.end(), serial.begin(), serial.end());
    d.push_back(0);
    return d;
}

std::string Decode(const std::string& text, bool swap, std::size_t maximum = 100) {
    std::vector<std::uint8_t> d(8, 0);
    d.insert(d.end(), text.begin(), text.end());
    d.push_back(0);
    return DecodeSerialText(d.data(), d.size(), 8, swap, maximum);
}

} // namespace

TEST(DiskDecode, SerialTexts) {
    struct Case {
        const char* text;
        bool swap;
        const char* decoded;
    } cases[] = {
        {"4142434445", false, "ABCDE"}, // hex of five printable characters
        {"4142434445", true, "BADC"},   // swapped: the odd last one is lost
        {"  5744", false, ""},          // white space counts as "0": a leading zero byte ends the text
        {"WD-WCC4N1234567", false, "WD-WCC4N1234567"},
        {"SZ1Z", true, "ZSZ1"},
        {"0a41", false, "0a41"}, // hex of an unprintable byte: taken as it stands
        {"  S1Z2  ", false, "S1Z2"},
        {"   ", false, ""}, // blanks decode as zero bytes
        {"AB\x01"
         "CD",
         false, ""},                 // an unprintable character empties the text
        {"414", false, "A"},         // an unpaired last digit is dropped
        {"c0b0", false, "\xC0\xB0"}, // bytes above 126 are kept
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.text, c.swap), c.decoded) << c.text;
    EXPECT_EQ(Decode("WXYZ-ABCDE", false, 4), "WXYZ");
}

TEST(DiskDecode, OffsetsCheckedAgainstTheAnswer) {
    std::vector<std::uint8_t> d = Descriptor("Model X", "ZX123");
    EXPECT_EQ(DecodeSerialText(d.data(), d.size(), 0, false, 100), "");
    EXPECT_EQ(DecodeSerialText(d.data(), d.size(), -4, false, 100), "");
    EXPECT_EQ(DecodeSerialText(d.data(), d.size(), static_cast<long>(d.size()), false, 100), "");
    // A text that runs to the end of the answer without a terminator.
    std::vector<std::uint8_t> cut(d.begin(), d.end() - 1);
    EXPECT_EQ(DecodeSerialText(cut.data(), cut.size(), static_cast<long>(cut.size() - 5), false, 100),
              "ZX123");
    DiskIdentityRecord r;
    DecodeStorageDescriptor(d.data(), 20, r); // the serial offset is past the answer
    EXPECT_EQ(r.found, 0);
    EXPECT_STREQ(r.serial, "");
}

TEST(DiskDecode, StorageDescriptorAndAcceptance) {
    DiskIdentityRecord r;
    auto d = Descriptor("Samsung SSD", "3S5SNM0123");
    DecodeStorageDescriptor(d.data(), d.size(), r);
    EXPECT_EQ(r.found, 1);
    EXPECT_STREQ(r.model, "Samsung SSD");
    EXPECT_STREQ(r.serial, "S3S5MN1032");
    EXPECT_STREQ(r.unswappedSerial, "3S5SNM0123");
    EXPECT_EQ(r.type, 0);
    d = Descriptor("Blank", "          ");
    DecodeStorageDescriptor(d.data(), d.size(), r);
    EXPECT_EQ(r.found, 0);
    EXPECT_TRUE(IsAcceptableSerial("-------------------9"));
    EXPECT_FALSE(IsAcceptableSerial("-------------------"));
    EXPECT_FALSE(IsAcceptableSerial(""));
}

namespace {

void PutText(std::uint16_t* words, int first, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); i += 2)
        words[first + i / 2] =
            static_cast<std::uint16_t>((static_cast<unsigned char>(text[i]) << 8) |
                                       (i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : ' '));
}

} // namespace

TEST(DiskDecode, IdentifyWords) {
    std::uint16_t words[kIdentifyWords] = {};
    words[0] = 0x0040;
    PutText(words, 10, "    WD-WCC4N1234567 ");
    PutText(words, 27, "WDC WD10EZEX-08WN4A0                    ");
    DiskIdentityRecord r;
    EXPECT_EQ(DecodeIdentify(words, 2, r), IdentifyVerdict::kAccepted);
    EXPECT_STREQ(r.serial, "WD-WCC4N1234567");
    EXPECT_STREQ(r.unswappedSerial, "WD-WCC4N1234567");
    EXPECT_STREQ(r.model, "WDC WD10EZEX-08WN4A0");
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.position, 2);
    words[0] = 0x0000;
    EXPECT_EQ(DecodeIdentify(words, 1, r), IdentifyVerdict::kAccepted);
    EXPECT_EQ(r.type, 3);
    words[0] = 0x0080;
    EXPECT_EQ(DecodeIdentify(words, 1, r), IdentifyVerdict::kRemovable);
    words[0] = 0;
    PutText(words, 10, "                    ");
    EXPECT_EQ(DecodeIdentify(words, 1, r), IdentifyVerdict::kRejected);
    EXPECT_EQ(FixIdentifyString("ABCDE"), "BADCE");
    EXPECT_EQ(FixIdentifyString("ABCD"), "BADC");
}

namespace {

std::vector<std::string> Calls;
std::uint32_t Accept(DiskIdentityRecord& r, const char* name) {
    Calls.push_back(name);
    r.found = 1;
    std::strcpy(r.serial, name);
    return 0;
}
std::uint32_t Reject(DiskIdentityRecord&, const char* name) {
    Calls.push_back(name);
    return 0;
}

} // namespace

TEST(DiskMethodsOrder, BitsChooseTheOrderAndTheFirstSuccessEnds) {
    DiskMethods accepting{[](DiskIdentityRecord& r) { return Accept(r, "storage"); },
                          [](DiskIdentityRecord& r) { return Accept(r, "smart"); },
                          [](DiskIdentityRecord& r) { return Accept(r, "buffer"); },
                          [](DiskIdentityRecord& r) { return Accept(r, "scsi"); }};
    DiskIdentityRecord r;
    Calls.clear();
    EXPECT_EQ(GetDiskIdWith(accepting, &r, kDiskBitStorageFirst), 0u);
    EXPECT_EQ(Calls, std::vector<std::string>({"storage"}));
    Calls.clear();
    EXPECT_EQ(GetDiskIdWith(accepting, &r, 0), 0u);
    EXPECT_EQ(Calls, std::vector<std::string>({"smart"}));

    // Rejected serials and a faulting method move on; the SCSI result is
    // returned as it stands.
    DiskMethods failing{[](DiskIdentityRecord& r) { return Reject(r, "storage"); },
                        [](DiskIdentityRecord&) -> std::uint32_t {
                            Calls.push_back("smart");
                            *static_cast<volatile int*>(nullptr) = 1;
                            return 0;
                        },
                        [](DiskIdentityRecord&) -> std::uint32_t {
                            Calls.push_back("buffer");
                            return kDiskNoDrive;
                        },
                        [](DiskIdentityRecord& r) { return Reject(r, "scsi"); }};
    Calls.clear();
    EXPECT_EQ(GetDiskIdWith(failing, &r, 0), 0u);
    EXPECT_EQ(r.found, 0);
    EXPECT_EQ(Calls, std::vector<std::string>({"smart", "storage", "buffer", "scsi"}));
    EXPECT_EQ(GetDiskIdWith(failing, nullptr, 0), 3u);
}

TEST(PcIdentityRules, WindowsNames) {
    struct Case {
        WindowsVersionFacts facts;
        const char* name;
        std::uint32_t level;
    } cases[] = {
        {{true, 1, 4, 10}, "Windows 98", 0},
        {{true, 1, 4, 3}, "Not Defined", 0},
        {{true, 2, 5, 1, 1}, "Windows XP", 0},
        {{true, 2, 6, 0, 3}, "Windows Server 2008", 1},
        {{false, 2, 6, 1, 0}, "Windows 7", 0},
        {{true, 2, 6, 1, 1}, "Windows 7", 1},
        {{true, 2, 6, 2, 1, true, 6, 3}, "Windows Version 6.3", 0x17},
        {{true, 2, 6, 2, 1, false}, "Windows Version 6.2", 0x17},
        {{true, 2, 6, 2, 1, true, 10, 0, true, 19045}, "Windows 10", 0x17},
        {{true, 2, 6, 2, 1, true, 10, 0, true, 22000}, "Windows 11", 0x17},
        {{true, 2, 6, 2, 1, true, 10, 0, false}, "Windows Version 10.0", 0x17},
        {{true, 3, 6, 1}, "", 0},
    };
    for (const Case& c : cases) {
        std::uint32_t level = 0;
        EXPECT_EQ(WindowsNameFor(c.facts, level), c.name) << c.name;
        EXPECT_EQ(level, c.level) << c.name;
    }
}

TEST(PcIdentityRules, OptionsAndFingerprints) {
    EXPECT_EQ(SplitPcIdentityOptions(0).parts, 0x111u);
    EXPECT_EQ(SplitPcIdentityOptions(0x0E).parts, 0x111u);
    EXPECT_EQ(SplitPcIdentityOptions(0x1000).parts, 0x1000u);
    auto p = SplitPcIdentityOptions(0x1F3);
    EXPECT_EQ(p.parts, 0x111u);
    EXPECT_EQ(p.diskBits, 0xE0u);
    EXPECT_EQ(p.adapterBits, 0x02u);
    EXPECT_EQ(Fingerprint("abc"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    EXPECT_EQ(Fingerprint("").size(), 28u);
}

TEST(MacTexts, FormsAndSelectors) {
    std::vector<AdapterEntry> list = {Adapter("{A}", "one", 6, 1, "0.0.0.0"),
                                      Adapter("{B}", "two", 6, 2, "10.0.0.5"),
                                      Adapter("{C}", "three", 71, 3, "10.0.0.6")};
    char out[128];
    EXPECT_EQ(FormatMacTexts(list, "{B}", 0x1, 2, out, sizeof out), 0);
    EXPECT_STREQ(out, "|001a2b3c4d02;10.0.0.5;|001a2b3c4d03;10.0.0.6;|");
    EXPECT_EQ(FormatMacTexts(list, "{B}", 0x0, 0, out, sizeof out), 0);
    EXPECT_STREQ(out, "001a2b3c4d02");
    EXPECT_EQ(FormatMacTexts(list, "{C}", 0x2, 1, out, sizeof out), 0);
    EXPECT_STREQ(out, "10.0.0.6");
    EXPECT_EQ(FormatMacTexts(list, "{A}", 0x0, 1, out, sizeof out), -1);
    EXPECT_STREQ(out, "");
    // Cut to the size, terminator included, and nothing written past it.
    char small[10];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(FormatMacTexts(list, "{B}", 0x0, 0, small, 8), 0);
    EXPECT_STREQ(small, "001a2b3");
    EXPECT_EQ(small[8], 'x');
    EXPECT_EQ(FormatMacTexts(list, "{B}", 0x1, 2, small, 8), 0);
    EXPECT_STREQ(small, "|001a2|");
}

TEST(MacTexts, LastGuidOfTheRoute) {
    struct Case {
        const char* text;
        int rc;
        const char* guid;
    } cases[] = {
        {"{AAA}\0{BBB}", 0, "{BBB}"}, {"x{AAA}y", 0, "{AAA}"}, {"{AAA}{BB", 0, "{AAA}"},
        {"{A{B}", 0, "{B}"},          {"none", -1, ""},        {"{open", -1, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        std::size_t length = std::strlen(c.text);
        if (c.text[0] == '{' && c.text[5] == '\0' && length == 5) length = 11; // the first case holds a NUL
        EXPECT_EQ(ExtractLastGuid(c.text, length, out), c.rc) << c.text;
        EXPECT_EQ(out, c.guid) << c.text;
    }
}
