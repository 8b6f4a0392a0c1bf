// The process-wide settings a host changes through the tv_if_Set* exports,
// and the few process-wide words that the layers share. Nothing here is
// locked: hosts set them before they start operations and call the exports
// that touch them one at a time.
#pragma once

#include "foundation/ansi_string.h"
#include "tarvoif.h"

#include <cstdint>

namespace tarvo {

inline constexpr int kLanguageKorean = 0;

// Device orders: medium codes ended by 0.
inline constexpr int kMaxDeviceOrder = 9;
using DeviceOrder = std::uint8_t[kMaxDeviceOrder + 1];

// Media-order flags: with kMediaOrderUsbBehindCard the USB keys are listed
// behind the smart card.
inline constexpr std::uint32_t kMediaOrderBase = 0x1;
inline constexpr std::uint32_t kMediaOrderUsbBehindCard = 0x4;
inline constexpr std::uint32_t kMediaOrderFlagsDefault = kMediaOrderBase | kMediaOrderUsbBehindCard;

inline constexpr std::uint8_t kDefaultDeviceOrder[] = {TV_MEDIUM_HARDDISK, TV_MEDIUM_REMOVABLE,
                                                       TV_MEDIUM_PKCS11, TV_MEDIUM_SMARTCARD};
inline constexpr std::uint8_t kDefaultDeviceViewOrder[] = {TV_MEDIUM_REMOVABLE, TV_MEDIUM_PKCS11,
                                                           TV_MEDIUM_SMARTCARD, TV_MEDIUM_HARDDISK};
inline constexpr std::uint8_t kDefaultSaveMedium = TV_MEDIUM_HARDDISK;

inline constexpr int kKeySaferKitCount = 10; // kits 1 to 10; 0 is none

struct ApiSettings {
    int language = kLanguageKorean; // 0 Korean, anything else English
    int passwordEncryption = 0;     // typed passwords kept in the core's encrypted form
    int selectDialogMode = 0;       // above 0 a lone set is never taken without the dialog
    int skipExpiryCheck = 0;
    int accessibleDialog = 0;
    int scanByDialogChoiceValue = 0;
    int scanByDialogChoice = 0; // the value is not 0
    int miscMediaMode = 0;
    int siteWord = 0;
    int keySaferKit = 0;       // 0 none, 1 to 10
    int keySaferParameter = 0; // handed to the kit's option call when positive
    int modalMode = 0;         // 0 one modal stack for the process, 1 per host thread
    DeviceOrder deviceOrder = {};
    std::uint32_t mediaOrderFlags = kMediaOrderFlagsDefault;
    DeviceOrder deviceViewOrder = {};
    std::uint8_t topSaveMedium = kDefaultSaveMedium;
    CAnsiString policyFilter;
    CAnsiString cpsFile;
    CAnsiString renewalUrl;
    CAnsiString bannerPath;
    CAnsiString keySaferFolder;
    CAnsiString environmentPath;
    CAnsiString globalCardPin;

    ApiSettings();
    ApiSettings(const ApiSettings&) = delete;
    ApiSettings& operator=(const ApiSettings&) = delete;
};

extern ApiSettings Settings;

// Restores the start value of an order.
void ResetDeviceOrder(DeviceOrder& order, const std::uint8_t* defaults, int count);

// SecuritySessionFlags: what this process has proved so far.
enum SecuritySession : std::uint32_t {
    kSessionKeyDecrypted = 2,  // a private key was decrypted with its password
    kSessionAccessAccepted = 4 // the host's session service access code was accepted
};
extern std::uint32_t SecuritySessionFlags;

// Set by a successful token or USIM login; cleared when the token session ends.
extern int TokenSessionOpen;

// PKCS#11 driver names, each followed by ";" (";" at load): the drivers whose
// trusted-token check passed, and the biometric drivers.
extern CAnsiString TrustedTokenDrivers;
extern CAnsiString BioTokenDrivers;

} // namespace tarvo
