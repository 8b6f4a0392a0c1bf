// Calls into a dialog that is still to come. The layer that brings it
// removes the definition here (a second definition does not link).
#include "media/upcalls.h"
#include "operations/keys/keys.h"

namespace tarvo {

// Without the registration-number dialog a missing number is a cancelled
// entry.
int AskRegistrationNumber(CAnsiString& number) {
    number.SecureEmpty();
    return kPromptCancelled;
}

} // namespace tarvo
