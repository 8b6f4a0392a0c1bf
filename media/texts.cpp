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

#include <cstring>

namespace tarvo {

void CopyTextField(char* field, std::size_t size, const char* source, std::size_t maximum) {
    if (!field || !size) return;
    std::memset(field, 0, size);
    if (!source) return;
    const std::size_t limit = maximum < size - 1 ? maximum : size - 1;
    std::memcpy(field, source, strnlen(source, limit));
}

} // namespace tarvo
