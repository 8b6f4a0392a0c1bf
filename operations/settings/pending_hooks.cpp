#include "operations/settings/pending_hooks.h"

namespace tarvo {

// Nothing loads these modules before their bridges exist.
void UnloadSmartCardModule() {}
void UnloadMiscMediaModule() {}

} // namespace tarvo
