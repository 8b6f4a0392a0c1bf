#include "ui/lifecycle/storage_media.h"

#include "media/card/card_checks.h"
#include "media/disk/disk_checks.h"
#include "media/request/media_request.h"
#include "media/token/token_login.h"
#include "outside/TarvoCM.h"

#include <cstring>

namespace tarvo {

namespace {

// The token login of the storage choice: the driver choice and the PIN, the
// token's own boxes on top of the dialog, no progress holder.
constexpr std::uint32_t kStorageTokenLoginFlags = 0x10030000;

int DriveList(char* out) {
    return GetDriveList(out, 0, 0, 1);
}

int DriveCheck(char letter) {
    CAnsiString folder;
    return RDCheck(folder, TV_MEDIUM_REMOVABLE + static_cast<unsigned char>(letter), TV_CA_OWN, 0, 1);
}

bool FreeBytes(char letter, unsigned long long* free) {
    const char root[] = {letter, ':', '\\', '\0'};
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExA(root, &available, nullptr, nullptr)) return false;
    *free = available.QuadPart;
    return true;
}

int UsbKeyHasFreeMap() {
    MediaRequest request;
    MEDIA_init_request(&request, TV_MEDIUM_USBKEY);
    request.operation = kMediaWriteFirstFree;
    std::strcpy(request.items.name, "map00");
    return MEDIA_dispatch(&request);
}

int TokenLogin(char* driver, PasswordValue* pin, HWND parent) {
    return HSM_CHECK(driver, pin, kStorageTokenLoginFlags, parent, nullptr);
}

int TokenSpace() {
    return cert_HSM_LibManager(TV_TOKEN_SPACE_CHECK, nullptr, 0);
}

} // namespace

const StorageMediaChecks& MediaStorageChecks() {
    static const StorageMediaChecks checks = {
        DriveList,
        [](const char* root) { return ::GetDriveTypeA(root); },
        DriveCheck,
        FreeBytes,
        [] { return ICCardCheck(); },
        [](const char* pin) { return ICCardPinCheck(pin); },
        MiscCheck,
        UsbKeyHasFreeMap,
        TokenLogin,
        TokenSpace,
    };
    return checks;
}

} // namespace tarvo
