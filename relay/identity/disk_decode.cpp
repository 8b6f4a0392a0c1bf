// The disk texts' decoding rules and the order of the ways of asking.
#include "relay/identity/disk.h"

#include "foundation/seh_guard.h"
#include "relay/primitives/fixed_text.h"

#include <cstring>

namespace tarvo::relay {
namespace {

bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsPrintable(unsigned char c) {
    return c >= 0x20 && c <= 0x7E;
}
bool IsAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string UpToNul(const std::string& s) {
    return s.substr(0, s.find('\0'));
}

// Offsets of STORAGE_DEVICE_DESCRIPTOR's fields that the rules read.
constexpr std::size_t kProductIdOffsetAt = 16;
constexpr std::size_t kSerialNumberOffsetAt = 24;

long ReadOffset(const std::uint8_t* answer, std::size_t length, std::size_t at) {
    if (length < at + 4) return 0;
    std::uint32_t v =
        answer[at] | (answer[at + 1] << 8) | (answer[at + 2] << 16) | (std::uint32_t{answer[at + 3]} << 24);
    return static_cast<long>(v & 0x7FFFFFFF);
}

} // namespace

std::string DecodeSerialText(const std::uint8_t* descriptor, std::size_t length, long offset, bool swap,
                             std::size_t maximum) {
    if (!descriptor || offset <= 0 || static_cast<std::size_t>(offset) >= length) return "";
    const auto* text = descriptor + offset;
    std::size_t available = length - static_cast<std::size_t>(offset);
    std::size_t textLength = strnlen(reinterpret_cast<const char*>(text), available);
    std::size_t n = textLength == 0 ? 20 : (textLength < maximum ? textLength : maximum);
    if (n > available) n = available;

    std::string out;
    bool hex = true;
    int pending = -1;
    for (std::size_t i = 0; i < n && hex; ++i) {
        unsigned char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        if (IsSpace(c)) c = '0';
        int v = HexValue(c);
        if (v < 0) {
            hex = false;
        } else if (pending < 0) {
            pending = v;
        } else {
            unsigned char byte = static_cast<unsigned char>(pending * 16 + v);
            pending = -1;
            if (byte >= 1 && byte <= 126 && !IsPrintable(byte))
                hex = false;
            else
                out += static_cast<char>(byte);
        }
    }
    if (hex) {
        out = UpToNul(out);
    } else {
        out = UpToNul(std::string(reinterpret_cast<const char*>(text), n));
        for (unsigned char c : out)
            if (c >= 1 && c <= 126 && !IsPrintable(c)) {
                out.clear();
                break;
            }
    }
    if (swap) {
        // An odd last character changes places with the terminator: it is lost.
        if (out.size() % 2) out.pop_back();
        for (std::size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    }
    std::size_t begin = 0, end = out.size();
    while (begin < end && IsSpace(out[begin])) ++begin;
    while (end > begin && IsSpace(out[end - 1])) --end;
    if (begin == end) return out; // only white space stays as it is
    return out.substr(begin, end - begin);
}

std::string IdentifyWordsToText(const std::uint16_t* words, int first, int last) {
    std::string out;
    for (int i = first; i <= last; ++i) {
        out += static_cast<char>(words[i] >> 8);
        out += static_cast<char>(words[i] & 0xFF);
    }
    out = UpToNul(out);
    while (out.size() > 1 && out.back() == ' ') out.pop_back();
    std::size_t begin = 0;
    while (begin < out.size() && IsSpace(out[begin])) ++begin;
    return out.substr(begin);
}

std::string FixIdentifyString(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
}

bool IsAcceptableSerial(const char* serial) {
    std::size_t n = strnlen(serial, kSerialMax + 1);
    return (n > 0 && IsAlnum(serial[0])) || (n > 19 && IsAlnum(serial[19]));
}

void DecodeStorageDescriptor(const std::uint8_t* answer, std::size_t length, DiskIdentityRecord& out) {
    out = DiskIdentityRecord{};
    long productAt = ReadOffset(answer, length, kProductIdOffsetAt);
    long serialAt = ReadOffset(answer, length, kSerialNumberOffsetAt);
    PutFixedText(out.model, DecodeSerialText(answer, length, productAt, false, kModelMax));
    PutFixedText(out.serial, DecodeSerialText(answer, length, serialAt, true, kSerialMax));
    PutFixedText(out.unswappedSerial, DecodeSerialText(answer, length, serialAt, false, kSerialMax));
    if (IsAcceptableSerial(out.serial)) out.found = 1;
}

IdentifyVerdict DecodeIdentify(const std::uint16_t words[kIdentifyWords], std::uint8_t positionCode,
                               DiskIdentityRecord& out) {
    constexpr std::uint16_t kRemovableBit = 0x80, kFixedBit = 0x40;
    if (words[0] & kRemovableBit) return IdentifyVerdict::kRemovable;
    out = DiskIdentityRecord{};
    out.type = (words[0] & kFixedBit) ? 1 : 3;
    out.position = positionCode;
    PutFixedText(out.model, IdentifyWordsToText(words, 27, 46));
    std::string serial = IdentifyWordsToText(words, 10, 19);
    PutFixedText(out.serial, serial);
    PutFixedText(out.unswappedSerial, serial);
    if (!IsAcceptableSerial(out.serial)) return IdentifyVerdict::kRejected;
    out.found = 1;
    return IdentifyVerdict::kAccepted;
}

namespace {

struct GuardedMethod {
    std::uint32_t (*method)(DiskIdentityRecord&);
    DiskIdentityRecord* record;
    std::uint32_t result;
};

void RunMethod(void* p) {
    auto* call = static_cast<GuardedMethod*>(p);
    call->result = call->method(*call->record);
}

} // namespace

std::uint32_t GetDiskIdWith(const DiskMethods& methods, DiskIdentityRecord* out, std::uint32_t diskBits) {
    if (!out) return kIdentityNoRecord;
    using Method = std::uint32_t (*)(DiskIdentityRecord&);
    Method order[3] = {methods.smart, methods.storageQuery, methods.smartBuffer};
    if (diskBits & kDiskBitStorageFirst) std::swap(order[0], order[1]);
    for (Method m : order) {
        *out = DiskIdentityRecord{};
        GuardedMethod call{m, out, kDiskFault};
        if (!RunGuarded(RunMethod, &call)) call.result = kDiskFault;
        if (call.result == kDiskOk && out->found == 1) return kDiskOk;
    }
    *out = DiskIdentityRecord{};
    GuardedMethod call{methods.scsi, out, kDiskScsiFault};
    if (!RunGuarded(RunMethod, &call)) call.result = kDiskScsiFault;
    return call.result;
}

std::uint32_t GetDiskId(DiskIdentityRecord* out, std::uint32_t diskBits) {
    return GetDiskIdWith(SystemDiskMethods(), out, diskBits);
}

} // namespace tarvo::relay
