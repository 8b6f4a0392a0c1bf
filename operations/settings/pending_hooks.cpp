#include "operations/settings/pending_hooks.h"

#include "foundation/settings.h"

namespace tarvo {} // namespace tarvo
