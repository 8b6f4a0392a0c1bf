#include "foundation/language.h"

namespace tarvo {

namespace {
int g_language = 0;
}

int CurrentLanguage() {
    return g_language;
}

void SetCurrentLanguage(int language) {
    g_language = language;
}

} // namespace tarvo
