#include "operations/settings/pending_hooks.h"

// The media bridges now come from the media layer; no hook is pending here.
