// Reading a token or USIM set into a certificate context through the core,
// and deleting a token set.
#pragma once

#include "media/request/media_request.h"
#include "media/sets/set_io.h"

namespace tarvo {

int hsm_read(MediaItemPart* part);
int usim_read(MediaItemPart* part, int slot);
int ReadFromHSM(MediaIoTarget* target, const char* const* items, std::uint32_t operation, int showProgress);
int ReadFromUSIM(MediaIoTarget* target, int slot, const char* const* items, std::uint32_t operation);
int DeleteFromHSM(const SD_API_CONTEXT_NEW* context);

} // namespace tarvo
