// Calls the settings exports make into the media bridges, which are still to
// come. They are defined for now in pending_hooks.cpp with the behaviour of a
// machine that has none of those modules loaded; the media layer that brings
// the real ones removes the definitions there (a second one does not link).
#pragma once

namespace tarvo {

// Release the smart-card and the misc-media (USB-key) modules; each is loaded
// again by its next use.
void UnloadSmartCardModule();
void UnloadMiscMediaModule();

} // namespace tarvo
