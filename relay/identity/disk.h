// The model and serial number of a fixed disk. Drives return their texts
// byte-swapped per word or hexadecimal-encoded depending on driver and
// Windows version; the identity's disk fingerprint is made from the decoded
// serial, so the decoding rules here are kept exactly as they are, oddities
// included. Decoding is kept apart from asking the drives.
#pragma once

#include "relay/identity/identity_result.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvo::relay {

struct DiskIdentityRecord {
    std::uint8_t found = 0;
    std::uint8_t type = 0;     // 1 fixed device, 3 other, 0 not reported
    std::uint8_t position = 0; // 1 even drive or target number, 2 odd, 0 not reported
    char model[129] = {};
    char serial[101] = {};
    char unswappedSerial[101] = {};
};

enum DiskResult : std::uint32_t {
    kDiskOk = 0, // look at the found flag
    kDiskNoDrive = 0x20010,
    kDiskNoScsiPort = 0x20020,
    kDiskFault = 0x20001,
    kDiskScsiFault = 0x20002,
};

inline constexpr std::uint32_t kDiskBitUnswapped = 0x20;
inline constexpr std::uint32_t kDiskBitStorageFirst = 0x40;
inline constexpr std::uint32_t kDiskBitFixSerial = 0x80;
inline constexpr std::size_t kIdentifyWords = 256;
inline constexpr std::size_t kModelMax = 128;
inline constexpr std::size_t kSerialMax = 100;

// A text of a storage descriptor at offset: hexadecimal-decoded when the
// whole text is hex digits of printable bytes, else taken as it stands (and
// emptied by any unprintable character), optionally swapped in pairs, then
// trimmed. Never reads past the descriptor's length.
std::string DecodeSerialText(const std::uint8_t* descriptor, std::size_t length, long offset, bool swap,
                             std::size_t maximum);
// IDENTIFY words first to last, high byte first; trailing blanks and leading
// white space cut.
std::string IdentifyWordsToText(const std::uint16_t* words, int first, int last);
// Exchanges the characters in pairs; an odd last character stays last.
std::string FixIdentifyString(const std::string& text);
// A serial is kept when its character 0 or 19 is a letter or a digit.
bool IsAcceptableSerial(const char* serial);

// Decodes a storage-query answer (a STORAGE_DEVICE_DESCRIPTOR of length
// bytes) into the record and runs the acceptance test.
void DecodeStorageDescriptor(const std::uint8_t* answer, std::size_t length, DiskIdentityRecord& out);
// What one IDENTIFY answer means for the drive-by-drive methods.
enum class IdentifyVerdict { kRemovable, kAccepted, kRejected };
IdentifyVerdict DecodeIdentify(const std::uint16_t words[kIdentifyWords], std::uint8_t positionCode,
                               DiskIdentityRecord& out);

// The four ways of asking, in the order the disk bits choose.
struct DiskMethods {
    std::uint32_t (*storageQuery)(DiskIdentityRecord&);
    std::uint32_t (*smart)(DiskIdentityRecord&);
    std::uint32_t (*smartBuffer)(DiskIdentityRecord&);
    std::uint32_t (*scsi)(DiskIdentityRecord&);
};
const DiskMethods& SystemDiskMethods();
std::uint32_t GetDiskIdWith(const DiskMethods& methods, DiskIdentityRecord* out, std::uint32_t diskBits);
std::uint32_t GetDiskId(DiskIdentityRecord* out, std::uint32_t diskBits);

} // namespace tarvo::relay
