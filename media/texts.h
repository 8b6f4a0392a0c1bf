// A Korean and an English text side by side; the language word picks one.
#pragma once

namespace tarvo {

struct MediaText {
    const char* korean;
    const char* english;
};

const char* Pick(const MediaText& text);
bool EnglishMode();

// A system-modal message box without owner (or over owner) in the current
// language; the box's result.
int ShowMediaBox(const MediaText& text, const MediaText& caption, unsigned style, void* owner = nullptr);

} // namespace tarvo

#include <cstddef>

namespace tarvo {

// Copies at most maximum bytes of source (null: nothing) into a field of
// size bytes, always terminated and zero-filled behind the text.
void CopyTextField(char* field, std::size_t size, const char* source,
                   std::size_t maximum = static_cast<std::size_t>(-1));

} // namespace tarvo
