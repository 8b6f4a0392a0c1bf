#include "media/card/card_driver.h"

#include "foundation/ansi_string.h"
#include "foundation/error_report.h"
#include "foundation/registry.h"
#include "foundation/secret.h"
#include "media/card/card_module.h"

#include <cstring>
#include <memory>

namespace tarvo {

const MediaDriver SmartCardDriver = {SMC_init, MEDIA_nop, SMC_check, SMC_delete,
                                     SMC_read, SMC_write, SMC_onfail};

namespace {

constexpr int kSmcErrOff = 3000;
constexpr int kSmcErrWrite = 3005;
constexpr int kSmcErrRead = 3006;
constexpr int kSmcErrNoCard = 3011;

// Picks the items that live in one map.
auto InMap(const MediaItemPart* part, bool km) {
    return [part, km](int i) { return (part->itemNames[i][0] == 'k') == km; };
}

// Reads one map; every record must fit its buffer, else nothing of it stays.
int ReadMap(MediaItemPart* part, bool km) {
    return ReadFittingItems(*part, InMap(part, km), [&](ItemBatch& items) {
        if (items.count == 0) return 0;
        const CardFileSpec fileSpec = {part->cardPin, km ? kCardKmMap : kCardSignMap, items.names};
        return scard_GetFile_Multi_Ex(&fileSpec, items.buffers, items.lengths);
    });
}

int WriteMap(MediaItemPart* part, bool km) {
    ItemBatch items = GatherItems(*part, true, InMap(part, km));
    if (items.count == 0) return 0;
    const CardFileSpec fileSpec = {part->cardPin, km ? kCardKmMap : kCardSignMap, items.names};
    return scard_PutFile_Multi_Ex(&fileSpec, items.buffers, items.lengths);
}

// Reads what the saved names hold in a map; a map that holds none of them
// reads as failing.
void SaveRecords(MediaItemPart* part, const char* map, SavedRecords& saved) {
    if (saved.count == 0) return;
    const CardFileSpec fileSpec = {part->cardPin, map, saved.names};
    if (scard_GetFile_Multi_Ex(&fileSpec, saved.buffers, saved.lengths) != 0) saved.NoneRead();
}

void SaveMap(MediaItemPart* part, bool km, SavedRecords& saved) {
    const ItemBatch items = GatherItems(*part, true, InMap(part, km));
    for (int i = 0; i < items.count; ++i) saved.Add(items.names[i]);
    SaveRecords(part, km ? kCardKmMap : kCardSignMap, saved);
}

int PutBack(MediaItemPart* part, const char* map, SavedRecords& saved) {
    if (saved.count == 0) return 0;
    const CardFileSpec fileSpec = {part->cardPin, map, saved.names};
    return scard_PutFile_Multi_Ex(&fileSpec, saved.buffers, saved.lengths);
}

// A wrong PIN is found once, before anything is read or written: each
// module call with it would cost one of the card's tries.
bool PinAccepted(MediaItemPart* part) {
    if (!::GetProcAddress(GetSmartCardModule(), "scard_Verify_Pin")) return true;
    return scard_Verify_Pin(part->cardPin) == 0;
}

// Writes the names with length 0, which empties them.
int EmptyRecords(MediaItemPart* part, const char* map, const char* const* names) {
    void* buffers[kMediaMaxItems] = {};
    std::uint32_t lengths[kMediaMaxItems] = {};
    const CardFileSpec fileSpec = {part->cardPin, map, names};
    static_assert(kMediaMaxItems >= 5);
    return scard_PutFile_Multi_Ex(&fileSpec, buffers, lengths);
}

} // namespace

int SMC_CheckCardExist() {
    if (scard_CheckCardExist() == 0) return 0;
    UnloadSmartCardModule();
    return -1;
}

int SMC_init(MediaRequest* request) {
    if (!SmartCardsEnabled())
        return ReportFailure(kCompStorage, kSmcErrOff, "SMC_init, Registry set by 'f' and dll not load"), -1;
    if (request->operation != kMediaCheck) return 0;
    if (SMC_CheckCardExist() == 0) return 0;
    ReportFailure(kCompStorage, kSmcErrNoCard, "SMC_init, card_check fail");
    return -1;
}

int SMC_check(MediaRequest* request) {
    if (request->operation != kMediaCard2048Test) return 0;
    const CardFileSpec fileSpec = {request->items.cardPin, kCardSignMap, nullptr};
    return scard_Available_2048Key(&fileSpec) == 0 ? 0 : -1;
}

int SMC_read(MediaItemPart* part) {
    // The key-management map is read only when the signing map was.
    int result = ReadMap(part, false);
    if (result == 0) result = ReadMap(part, true);
    if (result != 0) ReportFailure(kCompStorage, kSmcErrRead, "SMC_read, fail");
    return result;
}

int SMC_write(MediaItemPart* part) {
    if (!PinAccepted(part)) return ReportFailure(kCompStorage, kSmcErrWrite, "SMC_write, fail"), -1;
    auto sign = std::make_unique<SavedRecords>(), km = std::make_unique<SavedRecords>();
    SaveMap(part, false, *sign);
    SaveMap(part, true, *km);
    // Both maps are written whatever the first gave; either failing fails
    // the write (two codes must not add up to success) and puts back what
    // both maps held.
    const int signWritten = WriteMap(part, false);
    const int kmWritten = WriteMap(part, true);
    const int result = signWritten != 0 ? signWritten : kmWritten;
    if (result == 0) return 0;
    PutBack(part, kCardSignMap, *sign);
    PutBack(part, kCardKmMap, *km);
    ReportFailure(kCompStorage, kSmcErrWrite, "SMC_write, fail");
    return result;
}

int SMC_delete(MediaItemPart* part) {
    // The key-management records and an old card's R go with the set too.
    static const char* const signNames[] = {"dn", "signcert", "signkey", "emp01", nullptr};
    static const char* const kmNames[] = {"dn", "signcert", "signkey", "kmcert", "kmkey", nullptr};
    if (!PinAccepted(part)) return ReportFailure(kCompStorage, kSmcErrWrite, "SMC_delete, fail"), -1;
    // A delete that fails part-way puts both maps back as they were.
    auto sign = std::make_unique<SavedRecords>(), km = std::make_unique<SavedRecords>();
    for (const char* const* name = signNames; *name; ++name) sign->Add(*name);
    for (const char* const* name = kmNames; *name; ++name) km->Add(*name);
    SaveRecords(part, kCardSignMap, *sign);
    SaveRecords(part, kCardKmMap, *km);
    const int signEmptied = EmptyRecords(part, kCardSignMap, signNames);
    const int kmEmptied = EmptyRecords(part, kCardKmMap, kmNames);
    if (signEmptied == 0 && kmEmptied == 0) return 0;
    PutBack(part, kCardSignMap, *sign);
    PutBack(part, kCardKmMap, *km);
    return ReportFailure(kCompStorage, kSmcErrWrite, "SMC_delete, fail"), -1;
}

void SMC_onfail() {
    constexpr DWORD kNameMax = 32;
    char name[kNameMax + 1] = {};
    const RegKey key = RegOpenConfigKey(kConfigKeyPath, kConfigSubkey);
    if (!key) return;
    RegGetString(key.get(), "IC_INTERFACE", name, "TarvoIC.dll", kNameMax);
    if (SmartCardsEnabled()) return;
    CAnsiString text;
    text.Format("%s loading disabled !!", name);
    LogErrorReport(kCompSmartCard, LastErrorCode, text);
}

} // namespace tarvo
