// The certificate-set scan: walks the storage media in the configured device
// order and appends one node per set it recognises to the engine's list. It
// reads no certificate contents; the selection list does that later.
#pragma once

#include "operations/scan/engine_context.h"

#include <windows.h>

#include <cstdint>

namespace tarvo {

// Builds the engine's node list; parent owns token dialogs (0 for none).
// Always 0: callers test the list (an empty one leaves 2500 in LastErrorCode).
int ScanningCertSetName(CStatusBar* progress, CertEngineContext* engine, std::uint32_t unused, HWND parent);
// The mobile USIM alone. Always 0.
int ScanUsimToken(CStatusBar* progress, CertEngineContext* engine, std::uint32_t unused, HWND parent);

// Turns the engine's listing of one medium folder into nodes; the number added.
int ScanCertSetDirs(CStatusBar* progress, CertEngineContext* engine, std::uint8_t medium, std::uint32_t caId,
                    std::uint32_t position);
// The same for the older flat layouts ("<base>_sig.cer" beside "<base>_sig.key").
int ScanSigCerFiles(CStatusBar* progress, CertEngineContext* engine, std::uint8_t medium, std::uint32_t caId,
                    std::uint32_t position);
// The key-set kind of a set folder's listing for the wanted kind: -1 when the
// folder does not qualify, else 0, 1 or 2.
int CheckKmCertFiles(const FileListNode* files, std::uint32_t wantedKind);
// Whether a file entry of the listing has that name (ASCII case ignored).
bool FilterListContains(const FileListNode* files, const char* name);
// 0 for issue and backup, whose sources never include removable drives.
int CheckOpCode(std::uint32_t operationWord);
// The number of sets a scan of every medium finds.
int CountCertSets(CStatusBar* progress);

} // namespace tarvo
