// The media layer's readiness checks, which the shared records' routines
// lean on. The media layer defines them.
#pragma once

#include "foundation/ansi_string.h"

#include <cstdint>

namespace tarvo {

// Runs the readiness check of a medium's certificate folder for a CA and a
// folder position, leaving the folder in folder (empty when the medium is not
// ready): the hard-disk check for media 1, 3, 4 and 5, the diskette check for
// 2, the removable-drive check for one drive (codes above 128); other codes do
// nothing. The folder is never created here.
void CheckMediaByType(CAnsiString& folder, std::uint8_t medium, std::uint32_t caId, std::uint32_t position);

} // namespace tarvo
