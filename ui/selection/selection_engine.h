// What the certificate selection window sees of the selection engine that
// opened it: the engine's list and contexts, and the calls the window makes
// through it. Reading a listed set, logging into a token and proving a
// password go down to the media layer; scanning one medium again goes back
// up into the engine. The engine implements this interface, so the window
// depends on neither layer's code.
#pragma once

#include "outside/TarvoCM.h"
#include "tarvoif.h"

#include <windows.h>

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

class SelectionEngine {
public:
    virtual ~SelectionEngine() = default;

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

    // Reads the items of a set into context; 0 when read.
    virtual int ReadSet(CStatusBar* owner, SD_API_CONTEXT_NEW& context, SetItems items, bool olderLayout,
                        SetReadRoute route, const char* operationText) = 0;
    // Writes the signing items of context back to its medium; 0 when written.
    virtual int WriteSigningItems(CStatusBar* owner, SD_API_CONTEXT_NEW& context) = 0;
    // Decrypts a private key with a typed password; the core's result, 0 on
    // success (which also marks the process as having proved a password).
    virtual int DecryptKey(const std::uint8_t* key, std::uint32_t keyLength, const char* password,
                           std::uint8_t* plain, std::uint32_t* plainLength, KeyRandomInfo* r) = 0;
    // One login into the PKCS#11 token with the work copy's driver and
    // password, for the nameless token sets; 0 when logged in.
    virtual int LoginToken() = 0;
    // Scans the medium named by scanFlags again into list; the dialog's
    // window owns any prompt. Returns the scan's result.
    virtual int ScanMedium(CStatusBar* owner, HWND dialog) = 0;
    // Scans the USIM into list.
    virtual int ScanUsim(CStatusBar* owner, HWND dialog) = 0;
    // The number of USIM drivers configured and the first one's module.
    virtual int UsimDrivers(char* firstModule, std::size_t size) = 0;

    const char* operationText() const { return work ? work->sign.operationText : ""; }
};

} // namespace tarvo
