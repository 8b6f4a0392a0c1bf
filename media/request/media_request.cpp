#include "media/request/media_request.h"

#include "foundation/secret.h"
#include "tarvoif.h"

#include <windows.h>

#include <cstring>

namespace tarvo {

void MEDIA_init_request(MediaRequest* request, std::uint32_t medium) {
    std::memset(request, 0, sizeof(*request));
    request->processId = ::GetCurrentProcessId();
    request->medium = medium;
    request->items.request = request;
}

void MEDIA_get_driver(std::uint32_t medium, MediaDriver* driver) {
    *driver = MediaDriver{};
    if (medium == TV_MEDIUM_SMARTCARD)
        *driver = SmartCardDriver;
    else if (medium == TV_MEDIUM_USBKEY)
        *driver = UsbKeyDriver;
    else if (medium == TV_MEDIUM_DISKETTE || medium == TV_MEDIUM_HARDDISK ||
             (medium >= TV_MEDIUM_REMOVABLE_FIRST && medium <= 255))
        *driver = DiskDriver;
}

namespace {

int RunOperation(const MediaDriver& driver, MediaRequest* request) {
    switch (request->operation) {
    case kMediaCheck:
    case kMediaCard2048Test:
    case kMediaFolderCheck:
    case kMediaFolderCreate:
        return driver.check ? driver.check(request) : kMediaNotOpened;
    default:
        break;
    }
    int (*function)(MediaItemPart*) = nullptr;
    switch (request->operation) {
    case kMediaWriteFreeMap:
    case kMediaWriteNextFree:
    case kMediaWriteFirstFree:
    case kMediaWriteNamed:
    case kMediaUsbInit:
        function = driver.write;
        break;
    case kMediaReadNamed:
    case kMediaReadNamedAlt:
    case kMediaReadNext:
    case kMediaReadRows:
        function = driver.read;
        break;
    case kMediaDelete:
        function = driver.remove;
        break;
    default:
        return kMediaUnknownOperation;
    }
    request->items.operation = request->operation;
    return function ? function(&request->items) : kMediaNotOpened;
}

} // namespace

int MEDIA_dispatch(MediaRequest* request) {
    MediaDriver driver;
    MEDIA_get_driver(request->medium, &driver);
    if (!driver.init) return kMediaNotOpened;
    int result = driver.init(request) != 0 ? kMediaNotOpened : RunOperation(driver, request);
    if (driver.finish) driver.finish(request);
    if (result != 0 && driver.onFailure) driver.onFailure();
    return result;
}

int MEDIA_nop(MediaRequest*) {
    return 0;
}

bool AddMediaItem(MediaItemPart& part, const char* name, void* buffer, std::uint32_t capacity,
                  std::uint32_t length) {
    if (part.count < 0 || part.count >= kMediaMaxItems || !name || std::strlen(name) >= kItemNameSize)
        return false;
    const int i = part.count++;
    std::strcpy(part.itemNames[i], name);
    part.buffers[i] = buffer;
    part.capacities[i] = capacity;
    part.lengths[i] = length;
    return true;
}

SavedRecords::~SavedRecords() {
    SecureZero(bytes, sizeof(bytes));
}

void SavedRecords::Add(const char* name) {
    if (count >= kMediaMaxItems) return;
    names[count] = name;
    buffers[count] = bytes[count];
    lengths[count] = kRecordMax;
    ++count;
}

void SavedRecords::NoneRead() {
    for (int i = 0; i < count; ++i) lengths[i] = 0;
}

} // namespace tarvo
