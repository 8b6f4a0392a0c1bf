// A Korean and an English text side by side; the language word picks one
// when the text is shown.
#pragma once

#include "ui/framework/ui_environment.h"

namespace tarvo {

struct TextPair {
    const char* korean;
    const char* english;
};

inline const char* Pick(const TextPair& text) {
    return ui::IsEnglish() ? text.english : text.korean;
}

} // namespace tarvo
