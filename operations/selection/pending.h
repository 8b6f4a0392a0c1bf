// Calls of the selection engine into its dialogs and into the certificate
// lifecycle. The password, storage and rule questions are answered in
// dialog_hooks.cpp; the expiry check and issue preparation belong to the
// lifecycle operations.
#pragma once

#include "media/status_bar.h"
#include "tarvoif.h"

#include <cstdint>

namespace tarvo {

struct CertEngineContext;

// Result of the expiry check when the user chose renewal at the warning.
inline constexpr int kErrRenewalChosen = 2508;

// The expiry check after a successful selection: 0 to go on, 2508 when the
// user asked for renewal (the lifecycle operations define it).
int CheckExpiration(CStatusBar* progress, std::uint32_t operationWord, SD_API_CONTEXT_NEW* work,
                    const CertificateInfo* info, int interactive);

// Issue preparation (terms, target medium, passwords) into the work copy: 0
// or a negative step (the lifecycle operations define it).
int PrepareCertIssue(CStatusBar* progress, CertEngineContext* engine);

// The current and new password prompt of the CA operations: 1 OK with the
// wanted values filled in, else cancelled (2501 reported).
int GetPassword(int askCurrent, int change, int changeAllowed, PasswordValue* current,
                PasswordValue* newValue);

// The storage-medium choice with the listed codes left out: 0 with *medium
// (and, with a context, the token driver and PIN or the card PIN entered),
// else -1 with 2501 reported.
int SelectStorage(const char* title, const std::uint8_t* leftOut, int count, std::uint8_t* medium,
                  SD_API_CONTEXT_NEW* context);

// The new-password rule on a current and a new value, showing its own
// message: 0 when the new one is acceptable (or is in an encrypted form, which
// the rule cannot read).
int ShowPasswordRuleError(const PasswordValue* current, const PasswordValue* newValue);

} // namespace tarvo
