// What the certificate selection window sees of the selection engine that
// opened it: a plain record of the engine's list, contexts and words, and
// the calls the window makes, a table the engine's layer installs. So the
// window depends on neither the media layer nor the engine's code.
#pragma once

#include "outside/TarvoCM.h"
#include "tarvoif.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace tarvo {

class CStatusBar;

// Which reader a listed set is read with, by its medium.
enum class SetReadRoute {
    kDisk,  // hard disk, diskette, removable drive, browsed folder
    kToken, // PKCS#11 security token
    kUsim,  // mobile USIM
    kOther, // smart card, USB key
};

// Which items are read: the signing pair, the key-management pair or both,
// in the current layout or the older one (CA ids 256 and 512).
enum class SetItems { kSign, kKm, kFull };

struct SelectionEngine {
    // The engine's list of found sets; the window removes nodes from it for
    // good and may append a browsed set.
    CertSetNode* list = nullptr;
    // The engine's result context (medium, current password) and its work
    // copy (driver module, operation text).
    SD_API_CONTEXT_NEW* result = nullptr;
    SD_API_CONTEXT_NEW* work = nullptr;
    std::uint32_t scanFlags = 0;
    std::uint32_t operationWord = 0;
    // The host asked for the USIM directly: no media buttons are pressed.
    bool usimDirect = false;

    const char* operationText() const { return work ? work->sign.operationText : ""; }
};

struct SelectionUpcalls {
    // Reads the items of a set into context; 0 when read.
    int (*readSet)(SelectionEngine& engine, CStatusBar* owner, SD_API_CONTEXT_NEW& context, SetItems items,
                   bool olderLayout, SetReadRoute route, const char* operationText);
    // Proves a typed password and makes it the row's: 0, else the core's result.
    int (*takeTypedPassword)(SelectionEngine& engine, CStatusBar* owner, SD_API_CONTEXT_NEW& row,
                             const char* password);
    // Writes the signing items of context back to its medium; 0 when written.
    int (*writeSigningItems)(SelectionEngine& engine, CStatusBar* owner, SD_API_CONTEXT_NEW& context);
    // One login into the PKCS#11 token with the work copy's driver and
    // password, for the nameless token sets; 0 when logged in.
    int (*loginToken)(SelectionEngine& engine);
    // Scans the medium the scan flags name again into the list; the
    // dialog's window owns any prompt.
    int (*scanMedium)(SelectionEngine& engine, CStatusBar* owner, HWND dialog);
    // Scans the USIM into the list.
    int (*scanUsim)(SelectionEngine& engine, CStatusBar* owner, HWND dialog);
    // The number of USIM drivers configured and the first one's module.
    int (*usimDrivers)(SelectionEngine& engine, char* firstModule, std::size_t size);
};

} // namespace tarvo
