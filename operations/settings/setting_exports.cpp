// The tv_if_Set* exports: plain process-wide settings, a few registry
// switches, and the keyboard-security kit choice.
#include "tarvoif.h"

#include "foundation/error_report.h"
#include "foundation/export_barrier.h"
#include "foundation/language.h"
#include "foundation/policy.h"
#include "foundation/settings.h"
#include "operations/settings/config_registry.h"
#include "outside/TarvoCM.h"
#include "ui/framework/modal_windows.h"
#include "ui/keysafer/keysafer_kit.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tarvo {

namespace {

constexpr int kQuery = -1;
constexpr int kRefused = -1;
constexpr DWORD kFullPathMax = 1023;
constexpr std::size_t kEnvPathMax = 800;
constexpr int kSiteKind = 2;
constexpr int kMiscMediaListed = 2;
constexpr int kKitOff = -1;
constexpr int kKitModeBase = 16;
constexpr int kKitCheckNow = 1;
constexpr int kProbeInitFailed = -2;

// -1 queries; 0 turns off; anything else on.
int SetSwitch(int& word, int value) {
    if (value != kQuery) word = value != 0 ? 1 : 0;
    return word;
}

int SetFullPath(CAnsiString& setting, const char* path) {
    char full[kFullPathMax + 1] = {};
    const DWORD length = path && *path ? ::GetFullPathNameA(path, sizeof full, full, nullptr) : 0;
    if (length == 0 || length > kFullPathMax) {
        setting.Assign(nullptr);
        return kRefused;
    }
    setting.Assign(full);
    return 0;
}

// Up to nine non-zero codes, their low bytes, ended by 0. False for an
// empty list.
bool StoreOrder(DeviceOrder& order, const std::uint32_t* codes) {
    if (!codes || codes[0] == 0) return false;
    std::fill(std::begin(order), std::end(order), 0);
    for (int i = 0; i < kMaxDeviceOrder && codes[i] != 0; ++i) order[i] = static_cast<std::uint8_t>(codes[i]);
    return true;
}

bool OrderHolds(const DeviceOrder& order, std::uint8_t medium) {
    return std::find(std::begin(order), std::end(order), medium) != std::end(order);
}

int ChooseKeySaferKit(int mode) {
    if (!ReadConfigSwitch(kUseKeySafer, kSwitchOn)) {
        LogErrorReport(kCompInterface, kErrKeySafer, "KeyBoard Protect Mode is disabled by USER REGISTRY ");
        return 0;
    }
    if (mode == kKitOff) {
        WriteConfigText(kUseKeySafer, kSwitchOff);
        return 0;
    }
    if (mode < 0) return 0;
    int kit = mode;
    int parameter = 0;
    bool checkNow = false;
    if (mode >= kKitModeBase) {
        kit = mode % kKitModeBase;
        parameter = mode / kKitModeBase;
        if (parameter == kKitCheckNow) {
            parameter = 0;
            checkNow = true;
        }
    }
    if (kit > kKeySaferKitCount) return 0;
    if (checkNow && kit != 0) {
        const int probe = ProbeKeySaferKit(kit);
        if (probe != 0) {
            if (probe == kProbeInitFailed)
                LogErrorReport(kCompInterface, kErrKeySafer, "KeyBoard Protect Check(init) is fail ");
            return 0;
        }
    }
    Settings.keySaferParameter = parameter;
    return kit;
}

} // namespace

} // namespace tarvo

using namespace tarvo;

extern "C" {

int TV_IF_CALL tv_if_SetLanguageMode(int language) {
    return ExportBarrier("tv_if_SetLanguageMode", -1, [&] {
        SetCurrentLanguage(language);
        return CMP_SetLanguage(language);
    });
}

int TV_IF_CALL tv_if_GetLanguageMode(void) {
    return CurrentLanguage();
}

int TV_IF_CALL tv_if_SetSelectDialogMode(int mode) {
    Settings.selectDialogMode = mode;
    return 0;
}

int TV_IF_CALL tv_if_SetExipreCheckSkip(int skip) {
    return SetSwitch(Settings.skipExpiryCheck, skip);
}

int TV_IF_CALL tv_if_SetWebAccMode(int on) {
    return SetSwitch(Settings.accessibleDialog, on);
}

int TV_IF_CALL tv_if_SetPasswordEncMode(int on) {
    return SetSwitch(Settings.passwordEncryption, on);
}

int TV_IF_CALL tv_if_SetScanByDialogChoiceMode(int value) {
    Settings.scanByDialogChoiceValue = value;
    Settings.scanByDialogChoice = value != 0 ? 1 : 0;
    return Settings.scanByDialogChoice;
}

int TV_IF_CALL tv_if_SetSiteInform(int kind, int value) {
    Settings.siteWord = kind == kSiteKind ? value : 0;
    return 0;
}

int TV_IF_CALL tv_if_SetKeySaferMode(int mode) {
    return ExportBarrier("tv_if_SetKeySaferMode", 0, [&] {
        Settings.keySaferKit = ChooseKeySaferKit(mode);
        if (Settings.keySaferKit == 0) Settings.keySaferParameter = 0;
        return Settings.keySaferKit;
    });
}

int TV_IF_CALL tv_if_DialogModalMode(void* window) {
    return ExportBarrier("tv_if_DialogModalMode", 0, [&] {
        if (!window) {
            Settings.modalMode = 0;
            return 0;
        }
        Settings.modalMode = 1;
        return RegisterThreadHostWindow(static_cast<HWND>(window));
    });
}

int TV_IF_CALL tv_if_SetDeviceOrder(const uint32_t* codes) {
    if (!StoreOrder(Settings.deviceOrder, codes)) {
        ResetDeviceOrder(Settings.deviceOrder, kDefaultDeviceOrder, std::size(kDefaultDeviceOrder));
        Settings.mediaOrderFlags |= kMediaOrderUsbBehindCard;
        return 0;
    }
    Settings.mediaOrderFlags &= ~kMediaOrderUsbBehindCard;
    if (OrderHolds(Settings.deviceOrder, TV_MEDIUM_PKCS11))
        Settings.mediaOrderFlags |= kMediaOrderUsbBehindCard;
    return 0;
}

int TV_IF_CALL tv_if_SetDeviceViewOrder(const uint32_t* codes) {
    if (!StoreOrder(Settings.deviceViewOrder, codes))
        ResetDeviceOrder(Settings.deviceViewOrder, kDefaultDeviceViewOrder,
                         std::size(kDefaultDeviceViewOrder));
    return 0;
}

int TV_IF_CALL tv_if_SetTopSaveDevice(uint8_t medium) {
    if (medium == TV_MEDIUM_NONE) {
        Settings.topSaveMedium = kDefaultSaveMedium;
        return kRefused;
    }
    Settings.topSaveMedium = medium;
    return 0;
}

int TV_IF_CALL tv_if_SetPolicyFilter(unsigned bits, const char* extra) {
    return ExportBarrier("tv_if_SetPolicyFilter", -1, [&] {
        Settings.policyFilter = MakePolicyFilter(bits, extra);
        return 0;
    });
}

int TV_IF_CALL tv_if_SetCPSFileLocation(const char* path) {
    return ExportBarrier("tv_if_SetCPSFileLocation", kRefused,
                         [&] { return SetFullPath(Settings.cpsFile, path); });
}

int TV_IF_CALL tv_if_SetLogoFilePath(const char* path) {
    return ExportBarrier("tv_if_SetLogoFilePath", kRefused,
                         [&] { return SetFullPath(Settings.bannerPath, path); });
}

int TV_IF_CALL tv_if_SetLibraryPath(int kind, const char* path) {
    constexpr int kKeySaferFolderKind = 1;
    return ExportBarrier("tv_if_SetLibraryPath", kRefused, [&] {
        return kind == kKeySaferFolderKind ? SetFullPath(Settings.keySaferFolder, path) : kRefused;
    });
}

int TV_IF_CALL tv_if_SetCertNewUrlInfo(const char* url) {
    return ExportBarrier("tv_if_SetCertNewUrlInfo", kRefused, [&] {
        Settings.renewalUrl.Assign(url);
        return Settings.renewalUrl.IsEmpty() ? kRefused : 0;
    });
}

int TV_IF_CALL tv_if_SetEnvPath(const char* path) {
    return ExportBarrier("tv_if_SetEnvPath", static_cast<int>(kErrBadSetting), [&] {
        if (!path || !*path) {
            const int result = cert_SetEnvPath(nullptr);
            Settings.environmentPath.Assign(nullptr);
            return result;
        }
        if (strnlen(path, kEnvPathMax + 1) > kEnvPathMax)
            return ReportFailure(kCompInterface, kErrBadSetting, "tv_if_SetEnvPath, path too long");
        const int result = cert_SetEnvPath(path);
        Settings.environmentPath.Assign(path);
        return result;
    });
}

int TV_IF_CALL tv_if_SetSmartCardPort(int scanSerialPorts) {
    return ExportBarrier("tv_if_SetSmartCardPort", 0, [&] {
        WriteConfigDword(kIcSerialPortScan, scanSerialPorts != 0 ? 1 : 0);
        return 0;
    });
}

int TV_IF_CALL tv_if_SetDisketteDrive(int on) {
    return ExportBarrier("tv_if_SetDisketteDrive", -1, [&] {
        if (on == 0) return static_cast<int>(WriteConfigText(kUseFloppy, kSwitchOff));
        WriteConfigText(kUseFloppy, kSwitchOn);
        return on;
    });
}

int TV_IF_CALL tv_if_SetMiscMedia(int mode) {
    return ExportBarrier("tv_if_SetMiscMedia", -1, [&] {
        if (mode == 0) {
            WriteConfigText(kUseMiscMedia, kSwitchOff);
            return 0;
        }
        if (mode == kMiscMediaListed) Settings.miscMediaMode = 1;
        return static_cast<int>(WriteConfigText(kUseMiscMedia, kSwitchOn));
    });
}

int TV_IF_CALL tv_if_SetCardApi(const char* module) {
    return ExportBarrier("tv_if_SetCardApi", 1, [&] {
        if (module && *module) {
            WriteConfigText(kUseSmartCard, kSwitchOn);
            WriteConfigText(kIcInterface, module);
        } else {
            WriteConfigText(kUseSmartCard, kSwitchOff);
        }
        return 1;
    });
}

int TV_IF_CALL tv_if_SetCmpPort80(void) {
    return 1;
}

} // extern "C"
