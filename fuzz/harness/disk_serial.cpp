// What fixed disks answer: a storage-query descriptor with offsets to its
// texts, and the 256 words of an IDENTIFY answer. Byte 0 picks the swap and
// the maximum for the bare text decoder; the rest is the drive's answer.
#include "relay/identity/disk.h"
#include "support/fuzz_input.h"

#include <cstring>

using namespace tarvo::relay;
using tarvo::fuzz::CheckTerminated;

namespace {

void CheckRecord(const DiskIdentityRecord& record) {
    CheckTerminated(record.model);
    CheckTerminated(record.serial);
    CheckTerminated(record.unswappedSerial);
    FUZZ_CHECK(record.found <= 1);
    if (record.found) FUZZ_CHECK(IsAcceptableSerial(record.serial));
}

void CheckText(const std::uint8_t* answer, std::size_t length, std::uint8_t control) {
    if (length < 4) return;
    std::int32_t offset;
    std::memcpy(&offset, answer, sizeof offset);
    const bool swap = control & 1;
    const std::size_t maximum = control >> 1;
    const std::string text = DecodeSerialText(answer, length, offset, swap, maximum);
    // A text without a terminator in reach is read 20 characters long.
    FUZZ_CHECK(text.size() <= (maximum > 20 ? maximum : 20));
    FUZZ_CHECK(offset <= 0 || static_cast<std::size_t>(offset) >= length ||
               text.size() <= length - static_cast<std::size_t>(offset));
    if (offset <= 0 || static_cast<std::size_t>(offset) >= length) FUZZ_CHECK(text.empty());
}

void CheckIdentify(const std::uint8_t* answer, std::size_t length, std::uint8_t control) {
    if (length < kIdentifyWords * 2) return;
    std::uint16_t words[kIdentifyWords];
    std::memcpy(words, answer, sizeof words);
    DiskIdentityRecord record;
    const IdentifyVerdict verdict = DecodeIdentify(words, control & 3, record);
    if (verdict == IdentifyVerdict::kRemovable) return;
    CheckRecord(record);
    FUZZ_CHECK((verdict == IdentifyVerdict::kAccepted) == (record.found == 1));
    const std::string serial = IdentifyWordsToText(words, 10, 19);
    FUZZ_CHECK(serial.size() <= 20);
    FUZZ_CHECK(FixIdentifyString(FixIdentifyString(serial)) == serial);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    const std::uint8_t* answer = data + 1;
    const std::size_t length = size - 1;
    DiskIdentityRecord record;
    DecodeStorageDescriptor(answer, length, record);
    CheckRecord(record);
    CheckText(answer, length, control);
    CheckIdentify(answer, length, control);
    return 0;
}
