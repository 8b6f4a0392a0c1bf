// Calls of the selection engine into parts that are still to come: the
// expiry warning, issue preparation and the dialogs of the certification-
// authority handlers. Each is defined for now in pending_hooks.cpp with the
// behaviour stated beside it; the part that brings the real one removes the
// definition there (a second definition does not link).
#pragma once

#include "media/status_bar.h"
#include "tarvoif.h"

#include <cstdint>

namespace tarvo {

struct CertEngineContext;

// Result of the expiry check when the user chose renewal at the warning.
inline constexpr int kErrRenewalChosen = 2508;

// The expiry check after a successful selection: 0 to go on, 2508 when the
// user asked for renewal. Pending: no warning, 0.
int CheckExpiration(CStatusBar* progress, std::uint32_t operationWord, SD_API_CONTEXT_NEW* work,
                    const CertificateInfo* info, int interactive);

// Issue preparation (terms, target medium, passwords) into the work copy: 0
// or a negative step. Pending: refused with 2023, -1.
int PrepareCertIssue(CStatusBar* progress, CertEngineContext* engine);

// The current and new password prompt of the CA operations: 1 OK, else
// cancelled. Pending: cancelled.
int GetPassword(int askCurrent, int change, int changeAllowed, PasswordValue* current,
                PasswordValue* newValue);

// The storage-medium choice with the listed codes left out: 0 with *medium,
// else cancelled. Pending: cancelled.
int SelectStorage(const char* title, const std::uint8_t* leftOut, int count, std::uint8_t* medium,
                  SD_API_CONTEXT_NEW* context);

// The new-password rule on a current and a new value, showing its own
// message: 0 when the new one is acceptable. Pending: the length rule of a
// plain text alone.
int ShowPasswordRuleError(const PasswordValue* current, const PasswordValue* newValue);

} // namespace tarvo
