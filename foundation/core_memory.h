// What the crypto core allocates for the library, released with the core's
// own free on every path.
#pragma once

#include "foundation/owner.h"
#include "outside/TarvoCM.h"

namespace tarvo {

// A text the core allocated, such as a CA's home folder.
using CoreText = Owner<char*, &cert_MemFree>;

} // namespace tarvo
