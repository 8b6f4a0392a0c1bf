// The selection engine: one chosen, proved certificate set in the engine's
// work copy, and one handler per operation that scans, selects under its own
// title and collects what the operation needs next.
#pragma once

#include "foundation/ansi_string.h"
#include "operations/scan/engine_context.h"

namespace tarvo {

// Results of SelectCertSet.
enum SelectResult : int {
    kSelectChosen = 1,
    kSelectFailed = 2, // LastErrorCode set
    kSelectRescan = 4, // scan again and call again
};

class CCommonCertSetSelect;

// Puts the engine's entries in the table the selection window calls.
void InstallSelectionUpcalls();

// given: a dialog whose rows the caller has loaded and which it keeps;
// null makes and deletes one here.
int SelectCertSet(CStatusBar* progress, CertEngineContext* engine, const char* title,
                  CCommonCertSetSelect* given = nullptr);

// 0, or a negative step: -1 scan, login or refusal, -2 selection failed or
// cancelled, -3 storage choice cancelled, -4 current password or card PIN
// cancelled, -5 new password cancelled or refused by the rule, -6 card PIN
// cancelled (recovery).
int SelectForUse(CStatusBar* progress, CertEngineContext* engine);
int SelectForSearch(CStatusBar* progress, CertEngineContext* engine);
int SelectForReissue(CStatusBar* progress, CertEngineContext* engine);
int SelectForRenew(CStatusBar* progress, CertEngineContext* engine);
int SelectForSuspend(CStatusBar* progress, CertEngineContext* engine);
int SelectForRevoke(CStatusBar* progress, CertEngineContext* engine);
int SelectForBackup(CStatusBar* progress, CertEngineContext* engine);
int SelectForRecover(CStatusBar* progress, CertEngineContext* engine);
int SelectForChangePassword(CStatusBar* progress, CertEngineContext* engine);

// Whether a driver list (names each followed by ";") holds the driver.
bool IsDriverListed(const CAnsiString& list, const char* driver);

// Makes sure the work copy's smart-card PIN field holds a PIN: 0, or -1.
int PinSetting(SD_API_CONTEXT_NEW* work);

} // namespace tarvo
