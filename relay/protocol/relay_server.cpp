// Where the relay server is: two address slots the host can replace and the
// configuration's choice between them.
#include "foundation/deployment.h"
#include "foundation/export_barrier.h"
#include "foundation/registry.h"
#include "relay/protocol/icrp.h"

#include <cstring>

namespace tarvo::relay {

namespace {
constexpr char kRelaySlotValue[] = "ICRP_SEVER";
constexpr std::uint32_t kPrimarySlotBit = 0x1;

} // namespace

char RelayServerAddress[2][kRelayAddressSize] = {TARVO_RELAY_PRIMARY_SERVER, TARVO_RELAY_SECONDARY_SERVER};
std::uint32_t RelayServerPort = deployment::kRelayServerPort;

std::uint32_t ReadRelayServerSlot() {
    return ReadConfigDword(kRelaySlotValue, 0);
}

const char* RelayServerForSlot(std::uint32_t slot) {
    return RelayServerAddress[(slot & kPrimarySlotBit) ? 0 : 1];
}

} // namespace tarvo::relay

using namespace tarvo::relay;

int TV_IF_CALL tv_if_Set_TradeSerVerIPNPort(const char* server, uint32_t port) {
    return tarvo::ExportBarrier("tv_if_Set_TradeSerVerIPNPort", -1, [&] {
        // A text the slot cannot hold whole is refused rather than cut into
        // another address.
        if (!server || !server[0] || std::strlen(server) >= kRelayAddressSize) return -1;
        std::uint32_t slot = ReadRelayServerSlot();
        char(&target)[kRelayAddressSize] = RelayServerAddress[(slot & kPrimarySlotBit) ? 0 : 1];
        std::memset(target, 0, sizeof target);
        std::strcpy(target, server);
        RelayServerPort = port;
        return 0;
    });
}
