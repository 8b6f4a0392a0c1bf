// The engine's questions that its dialogs answer: a current or new
// password, where a set is to be stored, and the new-password rule.
#pragma once

#include "tarvoif.h"

#include <cstdint>

namespace tarvo {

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
