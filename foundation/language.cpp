#include "foundation/language.h"

#include "foundation/settings.h"

namespace tarvo {

// The word itself is the settings record's; these accessors are what the
// lower layers see of it.
int CurrentLanguage() {
    return Settings.language;
}

void SetCurrentLanguage(int language) {
    Settings.language = language;
}

} // namespace tarvo
