// A set on a given medium without a CA operation: store, read, move,
// remove, refresh, and whether a medium is ready.
#pragma once

#include "media/sets/set_io.h"
#include "media/status_bar.h"
#include "tarvoif.h"

#include <cstdint>

namespace tarvo {

// Moves the target's context from its medium to its target medium: 0 or a
// negative value.
int ChangeMedia(MediaIoTarget* target);
// Asks the target medium when none other is set, then moves. 1 or 0.
int ChangeMediaExt(CStatusBar* progress, SD_API_CONTEXT_NEW* context);
int RemoveExt(SD_API_CONTEXT_NEW* context);
int RemoveFromMedia(CertKeySetBlock* block);
int UpdateSignCert(CStatusBar* progress, SD_API_CONTEXT_NEW* context);
int StoreContext(CStatusBar* progress, SD_API_CONTEXT_NEW* context);
int CurrentCertSetRead(CStatusBar* progress, const CertSetNode* node, SD_API_CONTEXT_NEW* context);
int RestoreCertificateInfo(const CertKeySetBlock* block);
int SelectStorageCheck(std::uint8_t medium);
// The local callback of a recovery: 1 when the set was moved.
int RecoverCertSet(MediaIoTarget* target, int unused);

} // namespace tarvo
