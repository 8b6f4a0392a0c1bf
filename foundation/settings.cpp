#include "foundation/settings.h"

#include <algorithm>
#include <iterator>

namespace tarvo {

ApiSettings::ApiSettings() {
    ResetDeviceOrder(deviceOrder, kDefaultDeviceOrder, std::size(kDefaultDeviceOrder));
    ResetDeviceOrder(deviceViewOrder, kDefaultDeviceViewOrder, std::size(kDefaultDeviceViewOrder));
}

void ResetDeviceOrder(DeviceOrder& order, const std::uint8_t* defaults, int count) {
    std::fill(std::begin(order), std::end(order), 0);
    std::copy(defaults, defaults + std::min(count, kMaxDeviceOrder), order);
}

ApiSettings Settings;
std::uint32_t SecuritySessionFlags = 0;
int TokenSessionOpen = 0;
CAnsiString TrustedTokenDrivers(";");
CAnsiString BioTokenDrivers(";");

} // namespace tarvo
