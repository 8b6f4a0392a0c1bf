// The smart-card driver: a card holds one set in two maps, and every item
// whose name begins with 'k' lives in "map01", every other in "map00",
// whatever map name the request carries.
#pragma once

#include "media/request/media_request.h"

namespace tarvo {

inline constexpr char kCardSignMap[] = "map00";
inline constexpr char kCardKmMap[] = "map01";

int SMC_init(MediaRequest* request);
int SMC_check(MediaRequest* request);
int SMC_read(MediaItemPart* part);
int SMC_write(MediaItemPart* part);
int SMC_delete(MediaItemPart* part);
void SMC_onfail();
// 0 when a card is present; a missing card releases the module.
int SMC_CheckCardExist();

} // namespace tarvo
