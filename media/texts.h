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
