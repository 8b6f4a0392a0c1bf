// One request record and one dispatcher for every access to a certificate set
// on a disk folder, a smart card or a USB key. A caller makes the request on
// its stack, names medium, CA, position, operation and items, and dispatches;
// the medium's driver, a table of seven functions, does the rest.
#pragma once

#include "foundation/secret.h"

#include <cstdint>

namespace tarvo {

// MediaOperation: the operation word of a request.
enum MediaOperation : std::uint32_t {
    kMediaCheck = 0,          // readiness or presence
    kMediaWriteFreeMap = 1,   // USB key: the first free map from the named one
    kMediaWriteNextFree = 2,  // USB key: the first free map after the named one
    kMediaWriteFirstFree = 4, // the first free map
    kMediaWriteNamed = 16,    // the named map or folder
    kMediaCard2048Test = 32,  // smart card: does it take 2,048-bit keys
    kMediaReadNamed = 256,    // the named map or folder
    kMediaReadNamedAlt = 512, // the same
    kMediaReadNext = 1024,    // the first set after the named map
    kMediaReadRows = 2048,    // the named map or folder, for listing
    kMediaDelete = 0x1000,    // the named map or folder
    kMediaUsbInit = 0x2000,   // USB key: initialise its security information
    kMediaFolderCheck = 0x4000,
    kMediaFolderCreate = 0x8000, // creates the folder and, before Vista, tests writing
};

// Results of MEDIA_dispatch besides the driver's.
inline constexpr int kMediaNotOpened = -1;
inline constexpr int kMediaUnknownOperation = -2;

inline constexpr int kMediaMaxItems = 5;
inline constexpr int kItemNameSize = 10;
inline constexpr int kMediumAreaSize = 260;
inline constexpr int kMediumAreaFolderMax = 255;
inline constexpr int kCardPinSize = 32;
inline constexpr int kMapNameSize = 312;
inline constexpr int kMapNameMax = 300;

struct MediaRequest;

// What a driver's Delete, Read and Write functions receive.
struct MediaItemPart {
    MediaRequest* request;   // the enclosing request
    std::uint32_t operation; // copy of the request's, set before Read, Write and Delete
    char cardPin[kCardPinSize];
    char name[kMapNameSize]; // disk: the set's folder name; card and USB key: "map%02d"
    std::int32_t count;      // items, 0 to kMediaMaxItems
    char itemNames[kMediaMaxItems][kItemNameSize];
    // Out for reads: the bytes read (the size when the buffer is null); in
    // for writes: the bytes to write.
    std::uint32_t lengths[kMediaMaxItems];
    void* buffers[kMediaMaxItems]; // the caller's, or null to ask for a size
    // The size of each buffer: a record longer than its buffer fails the
    // read and nothing of it is kept.
    std::uint32_t capacities[kMediaMaxItems];
};

struct MediaRequest {
    std::uint32_t processId;
    std::uint32_t medium;      // MediumCode
    std::uint32_t driverError; // the disk driver's 1011 when the core knows no folder
    // Disk media: the certificate folder a check found; USB key: the
    // module's status block.
    unsigned char area[kMediumAreaSize];
    std::uint32_t caId;
    std::uint32_t position;
    std::uint32_t operation; // MediaOperation
    MediaItemPart items;
};

struct MediaDriver {
    int (*init)(MediaRequest*);
    int (*finish)(MediaRequest*);
    int (*check)(MediaRequest*);
    int (*remove)(MediaItemPart*);
    int (*read)(MediaItemPart*);
    int (*write)(MediaItemPart*);
    void (*onFailure)();
};

// Zero-fills the request and sets process id, medium and back pointer.
void MEDIA_init_request(MediaRequest* request, std::uint32_t medium);
// The driver table of a medium; empty for media without a driver.
void MEDIA_get_driver(std::uint32_t medium, MediaDriver* driver);
// Runs the request: -1 when the medium cannot be opened, -2 for an operation
// no driver function serves, else the driver function's result (0 success).
int MEDIA_dispatch(MediaRequest* request);
int MEDIA_nop(MediaRequest* request);

// Appends an item to a request's item part; false when the part is full or
// the name does not fit.
bool AddMediaItem(MediaItemPart& part, const char* name, void* buffer, std::uint32_t capacity,
                  std::uint32_t length = 0);

// The items of a part that one module call carries, in the part's order,
// each with the slot it came from.
struct ItemBatch {
    const char* names[kMediaMaxItems + 1] = {};
    void* buffers[kMediaMaxItems] = {};
    std::uint32_t lengths[kMediaMaxItems] = {};
    int slot[kMediaMaxItems] = {};
    int count = 0;
};

// The part's items that take(index) picks, each with its length to write or,
// for a read, its capacity.
template <typename Take> ItemBatch GatherItems(const MediaItemPart& part, bool forWrite, Take take) {
    ItemBatch batch;
    for (int i = 0; i < part.count && i < kMediaMaxItems; ++i) {
        if (!take(i)) continue;
        batch.names[batch.count] = part.itemNames[i];
        batch.buffers[batch.count] = part.buffers[i];
        batch.lengths[batch.count] = forWrite ? part.lengths[i] : part.capacities[i];
        batch.slot[batch.count++] = i;
    }
    return batch;
}

// A module read of the items take picks, through read(batch): read's own
// failure; -1 when a record is longer than its buffer, which means the module
// wrote past it, and then every buffer of the batch is wiped so that no part
// of a key stays; else 0 with the lengths in the items.
template <typename Take, typename Read> int ReadFittingItems(MediaItemPart& part, Take take, Read read) {
    ItemBatch batch = GatherItems(part, false, take);
    if (const int result = read(batch); result != 0) return result;
    bool fits = true;
    for (int i = 0; i < batch.count; ++i)
        if (batch.buffers[i] && batch.lengths[i] > part.capacities[batch.slot[i]]) fits = false;
    for (int i = 0; i < batch.count; ++i) {
        if (fits)
            part.lengths[batch.slot[i]] = batch.lengths[i];
        else if (batch.buffers[i])
            SecureZero(batch.buffers[i], part.capacities[batch.slot[i]]);
    }
    return fits ? 0 : -1;
}

// The records of a card map or key map that a write will replace, read
// first so that a failed write can put them back. Records that were not
// there are kept with length 0: putting them back empties what the write
// left. The bytes are wiped when it goes.
struct SavedRecords {
    static constexpr std::uint32_t kRecordMax = 4096;
    const char* names[kMediaMaxItems + 1] = {};
    void* buffers[kMediaMaxItems] = {};
    std::uint32_t lengths[kMediaMaxItems] = {};
    std::uint8_t bytes[kMediaMaxItems][kRecordMax];
    int count = 0;
    SavedRecords() = default;
    SavedRecords(const SavedRecords&) = delete;
    SavedRecords& operator=(const SavedRecords&) = delete;
    ~SavedRecords();
    // Takes the name to save (up to kMediaMaxItems) with room for its bytes.
    void Add(const char* name);
    // After a read that failed: nothing was there.
    void NoneRead();
};

// The drivers of the media that have one.
extern const MediaDriver DiskDriver;
extern const MediaDriver SmartCardDriver;
extern const MediaDriver UsbKeyDriver;

} // namespace tarvo
