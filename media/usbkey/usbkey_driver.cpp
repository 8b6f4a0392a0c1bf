#include "media/usbkey/usbkey_driver.h"

#include "foundation/error_report.h"
#include "foundation/secret.h"
#include "media/module_bridge.h"
#include "media/texts.h"
#include "media/upcalls.h"
#include "media/usbkey/usbkey_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvo {

const MediaDriver UsbKeyDriver = {
    UKY_init_media_status, UKY_clear_media_status, MEDIA_nop, UKY_delete_from_media,
    UKY_read_from_media,   UKY_write_to_media,     nullptr};

namespace {

constexpr int kUkyErrOff = 1024;
constexpr int kUkyErrModule = 3100;
constexpr int kUkyErrClose = 3104;
constexpr int kUkyErrWrite = 3105;
constexpr int kUkyErrRead = 3106;
constexpr int kUkyErrNoMap = 3999;
constexpr int kPinSize = 32;

UsbKeyStatus* StatusOf(MediaRequest* request) {
    static_assert(sizeof(UsbKeyStatus) == kMediumAreaSize);
    return reinterpret_cast<UsbKeyStatus*>(request->area);
}

int MapNumber(const char* name) {
    const char* p = std::strstr(name, "map");
    return p ? std::atoi(p + 3) : 0;
}

void SetMapName(MediaItemPart* part, int map) {
    std::snprintf(part->name, sizeof(part->name), "map%02d", map);
}

// The first map from start to the last for which a new set fits.
int FirstFreeMap(UsbKeyStatus* status, int start) {
    for (int map = start; map < TV_USBKEY_MAPS; ++map) {
        const int found = UKY_try_available_map(status, map, TV_USBKEY_FIND_FREE);
        if (found >= 0) return found;
    }
    return -1;
}

// The records of one set in a map.
const char* const kSetRecords[] = {"dn", "signcert", "signkey", "kmcert", "kmkey"};

// A key's map holds the whole set: every item goes in the one module call.
bool EveryItem(int) {
    return true;
}

} // namespace

void UKY_report_error(const UsbKeyStatus* status, int code, const char* text) {
    CAnsiString message;
    message.Format("%s : error_code = [%d]", text, static_cast<int>(status->lastError));
    ReportFailure(kCompStorage, code, message);
}

int UKY_init_media_status(MediaRequest* request) {
    UsbKeyStatus* status = StatusOf(request);
    if (!MiscMediaEnabled()) {
        status->lastError = 0;
        UKY_report_error(status, kUkyErrOff, "UKY_init_media_status disable in Registry");
        return -1;
    }
    if (request->operation == kMediaCheck) {
        if (UK_DLL_CHECK(status) == 0) return 0;
        UKY_report_error(status, kUkyErrModule, "UKY_init_media_status::UK_DLL_CHECK");
        return -1;
    }
    return key_open(request) == 0 ? 0 : -1;
}

int UKY_clear_media_status(MediaRequest* request) {
    UsbKeyStatus* status = StatusOf(request);
    // With USB keys switched off the start refused before any module was
    // asked: nothing is open, and the refusal's code must stay the one the
    // host reads.
    if (!MiscMediaEnabled()) return 0;
    if (usbkey_close(status) == 0) return 0;
    UKY_report_error(status, kUkyErrClose, "UKY_clear_media_status");
    return -1;
}

int seckey_PinSetting(char* pin) {
    std::memset(pin, 0, kPinSize);
    CAnsiString typed;
    if (AskMediaPin(nullptr, 1, typed) != kPromptAccepted) {
        LogErrorReport(kCompStorage, kErrCancelled, "seckey-PinSetting, cancel(pin)");
        LastErrorCode = kErrCancelled;
        return -1;
    }
    if (const char* text = typed.GetBuffer()) CopyTextField(pin, kPinSize, text);
    return 0;
}

int key_open(MediaRequest* request) {
    UsbKeyStatus* status = StatusOf(request);
    TakeModuleFault();
    if (usbkey_open(status, nullptr) == 0) return 0;
    // A module that faulted is not asked again, and no PIN is asked for it.
    if (TakeModuleFault()) return UKY_report_error(status, kUkyErrModule, "key_open"), -1;
    SecretBuffer<kPinSize> pin;
    if (seckey_PinSetting(pin.data()) != 0) return -1;
    for (;;) {
        if (usbkey_open(status, pin.data()) == 0) return 0;
        UKY_report_error(status, kUkyErrModule, "key_open");
        CAnsiString korean;
        korean.Format("저장매체 비밀번호 확인에 실패하였습니다.\r\n(%s : code = %d).\r\n",
                      MiscMediaModuleName.IsEmpty() ? "" : MiscMediaModuleName.GetBuffer(),
                      static_cast<int>(status->lastError));
        korean += "\r\n다시 입력하시겠습니까 ?\r\n";
        const MediaText text = {korean, "PIN is invalid.\r\nDo you want to retry ?\r\n"};
        const MediaText caption = {"저장매체 비밀번호(PIN) 입력", "Input PIN"};
        if (ShowMediaBox(text, caption, MB_OKCANCEL | MB_ICONSTOP) != IDOK) return -1;
        pin.clear();
        if (seckey_PinSetting(pin.data()) != 0) return -1;
    }
}

int UKY_try_available_map(UsbKeyStatus* status, int map, int flag) {
    const int found = usbkey_getmap(status, map, flag);
    if (found >= 0) return found;
    UKY_report_error(status, kUkyErrNoMap, "UKY_try_available_map");
    return -1;
}

int UKY_select_map(MediaItemPart* part) {
    UsbKeyStatus* status = StatusOf(part->request);
    const int n = MapNumber(part->name);
    int map = -1;
    switch (part->operation) {
    case kMediaWriteFreeMap:
    case kMediaWriteFirstFree:
        map = FirstFreeMap(status, n);
        break;
    case kMediaWriteNextFree:
        map = FirstFreeMap(status, n + 1);
        break;
    case kMediaWriteNamed:
        // The named map must hold a set: an empty one answers with the next
        // occupied map, whose set the write would destroy.
        map = UKY_try_available_map(status, n, TV_USBKEY_FIND_SET);
        if (map >= 0 && map != n) {
            UKY_report_error(status, kUkyErrNoMap, "UKY_try_available_map");
            map = -1;
        }
        break;
    case kMediaReadNamed:
    case kMediaReadNamedAlt:
    case kMediaReadRows:
        map = UKY_try_available_map(status, n, TV_USBKEY_FIND_SET);
        break;
    case kMediaReadNext:
        map = UKY_try_available_map(status, n + 1, TV_USBKEY_FIND_SET);
        break;
    default:
        break;
    }
    if (map < 0 || map >= TV_USBKEY_MAPS) return -1;
    SetMapName(part, map);
    return map;
}

int UKY_read_from_media(MediaItemPart* part) {
    const int map = UKY_select_map(part);
    if (map < 0) return -1;
    if (part->count == 0) return 0;
    UsbKeyStatus* status = StatusOf(part->request);
    const int result = ReadFittingItems(*part, EveryItem, [&](ItemBatch& items) {
        return usbkey_read(status, map, items.names, items.buffers, items.lengths);
    });
    if (result == 0) return 0;
    return UKY_report_error(status, kUkyErrRead, "UKY_read_from_media"), -1;
}

int UKY_init_sec_info(UsbKeyStatus* status) {
    if (usbkey_init(status) == 0) return 0;
    UKY_report_error(status, kUkyErrWrite, "UKY_init_sec_info");
    return -1;
}

int UKY_write_to_media(MediaItemPart* part) {
    UsbKeyStatus* status = StatusOf(part->request);
    if (part->operation == kMediaUsbInit) return UKY_init_sec_info(status);
    const int map = UKY_select_map(part);
    if (map < 0) return -1;
    if (part->count == 0) return 0;
    ItemBatch items = GatherItems(*part, true, EveryItem);
    // A write into a free map leaves nothing when it fails; one over a set
    // puts back what the set's records held.
    const bool overSet = part->operation == kMediaWriteNamed;
    auto saved = std::make_unique<SavedRecords>();
    for (int i = 0; overSet && i < part->count; ++i) saved->Add(part->itemNames[i]);
    if (overSet && usbkey_read(status, map, saved->names, saved->buffers, saved->lengths) != 0)
        return UKY_report_error(status, kUkyErrRead, "UKY_write_to_media"), -1;
    if (usbkey_write(status, map, items.names, items.buffers, items.lengths) == 0) return 0;
    const int failure = status->lastError;
    if (overSet)
        usbkey_write(status, map, saved->names, saved->buffers, saved->lengths);
    else
        usbkey_delete(status, map);
    status->lastError = failure;
    return UKY_report_error(status, kUkyErrWrite, "UKY_write_to_media"), -1;
}

int UKY_delete_from_media(MediaItemPart* part) {
    UsbKeyStatus* status = StatusOf(part->request);
    const int map = MapNumber(part->name);
    // A delete that fails part-way puts the set back whole.
    auto saved = std::make_unique<SavedRecords>();
    for (const char* name : kSetRecords) saved->Add(name);
    if (usbkey_read(status, map, saved->names, saved->buffers, saved->lengths) != 0) saved->NoneRead();
    if (usbkey_delete(status, map) == 0) return 0;
    const int failure = status->lastError;
    usbkey_write(status, map, saved->names, saved->buffers, saved->lengths);
    status->lastError = failure;
    UKY_report_error(status, kUkyErrWrite, "UKY_delete_from_media");
    return -1;
}

} // namespace tarvo
