// Whole certificate sets between a certificate context and a medium. Old
// smart cards keep private keys in the older form without the identity value
// R, which they store beside the set as the record "emp01": on the way to
// such a card the keys are re-protected in the older form, and on the way
// back R is read and the keys are protected again in the current form.
#pragma once

#include "media/status_bar.h"
#include "tarvoif.h"

namespace tarvo {

struct MediaIoTarget {
    CStatusBar* progress;        // null shows no progress
    SD_API_CONTEXT_NEW* context; // read into or written from
};

// Item lists, each ended by a null, chosen by key-set kind.
extern const char* const SignItemList[];
extern const char* const KmItemList[];
extern const char* const FullItemList[];
extern const char* const OldSignItemList[];
extern const char* const OldKmItemList[];
extern const char* const OldFullItemList[];
// KmItemList for kind 1, FullItemList for 2 and 3, else SignItemList.
const char* const* ItemListForKind(std::uint32_t kind);

// 0 when the set was written, -1 otherwise.
int WriteToMedia(MediaIoTarget* target, const char* const* items, std::uint32_t operation, int showProgress);
// 0 when the set was read, else -1 or the dispatcher's result.
int ReadFromMedia(MediaIoTarget* target, const char* const* items, std::uint32_t operation, int showProgress);
// The backup callback: writes a copy of the context to its target medium.
// 1 when written, else 0.
int CopyToDiskette(MediaIoTarget* target, int unused);

} // namespace tarvo
