// The calls the parser files make into the system, for the native build: the
// harnesses drive the rules with the fuzzer's bytes, never these.
#include "foundation/seh_guard.h"
#include "relay/identity/adapter.h"
#include "relay/identity/disk.h"
#include "relay/primitives/random.h"

#include <cstring>

namespace tarvo {

// No structured exceptions here: a fault is the sanitizers' to report.
bool RunGuarded(void (*call)(void*), void* argument) noexcept {
    call(argument);
    return true;
}

} // namespace tarvo

namespace tarvo::relay {

// Not random: a run must replay from its input alone.
bool RandBytes(std::uint8_t* out, std::size_t length) {
    std::memset(out, 0x5A, length);
    return true;
}

namespace {

std::uint32_t NoDrive(DiskIdentityRecord&) {
    return kDiskNoDrive;
}

} // namespace

const DiskMethods& SystemDiskMethods() {
    static const DiskMethods methods{NoDrive, NoDrive, NoDrive, NoDrive};
    return methods;
}

std::uint32_t ReadAdapterList(std::vector<AdapterEntry>& out) {
    out.clear();
    return kAdapterListNotRead;
}

NdisAnswer QueryNdisDevice(const std::string&) {
    return {};
}

} // namespace tarvo::relay
