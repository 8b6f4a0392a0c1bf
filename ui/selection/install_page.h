// A small browser window on the USIM service's install page, opened when no
// USIM driver is configured.
#pragma once

namespace tarvo {

// The page's address: the service's web host (a deployment value) and its path.
const char* UsimInstallPageAddress();
// Opens a 520 x 420 browser window at the screen's corner on address; it
// stays open on its own. Nothing happens when no browser can be made.
void OpenInstallPageWindow(const char* address);

} // namespace tarvo
