// The process-wide language word: 0 Korean (the default), anything else
// English. Every user-visible text picks its half by it.
#pragma once

namespace tarvo {

int CurrentLanguage();
void SetCurrentLanguage(int language);

} // namespace tarvo
