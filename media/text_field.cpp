// Copying a text into a fixed field, kept apart from the message boxes so
// that the parsers that use it build without Windows headers.
#include "media/texts.h"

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
