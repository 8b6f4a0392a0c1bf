// The matched selection: hosts that know the subject DN they want (often the
// one used last) get the sets that match it, widened once to every CA when
// none does, without the general selection's flow.
#pragma once

#include "media/status_bar.h"
#include "tarvoif.h"

namespace tarvo {

// filter (at most 512 bytes) goes into the context's operation text and
// narrows the list by subject; suffix keeps the DNs that end in it. firstOnly
// keeps the first set found; passwordInDialog asks the password in the
// window. 0 with the chosen set in context, else minus the last recorded
// error code.
int SelectMatchedContext(CStatusBar* progress, SD_API_CONTEXT_NEW* context, const char* filter,
                         const char* suffix, int firstOnly, int passwordInDialog);

} // namespace tarvo
