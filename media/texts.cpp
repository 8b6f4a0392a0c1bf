#include "media/texts.h"

#include "foundation/language.h"

#include <windows.h>

namespace tarvo {

bool EnglishMode() {
    return CurrentLanguage() != 0;
}

const char* Pick(const MediaText& text) {
    return EnglishMode() ? text.english : text.korean;
}

int ShowMediaBox(const MediaText& text, const MediaText& caption, unsigned style, void* owner) {
    return ::MessageBoxA(static_cast<HWND>(owner), Pick(text), Pick(caption), style | MB_SYSTEMMODAL);
}

} // namespace tarvo
