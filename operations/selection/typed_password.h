// The password typed for a chosen row, taken without a window: proved on the
// row's key, an older key stored again in the current form and written back,
// and kept as the row's current password.
#pragma once

#include "ui/selection/selection_engine.h"

namespace tarvo {

// 0 when the password opens the row's key, else the crypto core's result.
// An older key that cannot be encrypted again or written back does not fail.
int TakeTypedPassword(SelectionEngine& engine, CStatusBar* owner, SD_API_CONTEXT_NEW& row,
                      const char* password);

// Writes the signing items of a row back to its medium; 0 when written. A
// key-management-only row carries its pair in the signing block: it goes
// under the key-management names, never the signing ones.
int WriteSigningItems(SelectionEngine& engine, CStatusBar* owner, SD_API_CONTEXT_NEW& row);

} // namespace tarvo
