// The names and switch texts of the user's configuration values that the
// settings exports read and write.
#pragma once

#include "foundation/registry.h"

#include <windows.h>

namespace tarvo {

inline constexpr char kUseKeySafer[] = "USE_KEYSAFER";
inline constexpr char kUseFloppy[] = "USE_FLOPPY";
inline constexpr char kUseMiscMedia[] = "USE_MISCMEDIA";
inline constexpr char kUseSmartCard[] = "USE_SMARTCARD";
inline constexpr char kIcInterface[] = "IC_INTERFACE";
inline constexpr char kIcSerialPortScan[] = "IC_SERIALPORT_SCAN";
inline constexpr char kSwitchOn[] = "t";
inline constexpr char kSwitchOff[] = "f";

} // namespace tarvo
