// The answers of the upper layers to the calls that go upward, installed
// when the library loads. Only this, the top layer, sees them all.
#pragma once

namespace tarvo {

void InstallLibraryUpcalls();

} // namespace tarvo
