// The dialogs that answer the media layer's prompts and show its progress.
#pragma once

#include "foundation/ansi_string.h"

#include <windows.h>

namespace tarvo {

int PromptCertificatePassword(HWND parent, const char* caption, int pinMode, CAnsiString& out);
int PromptMediaPin(HWND parent, int tokenMode, CAnsiString& out);
void* OpenDelayMessage(const char* text, HWND parent);
void CloseDelayMessage(void* window);
HWND DelayMessageWindow(void* window);

} // namespace tarvo
