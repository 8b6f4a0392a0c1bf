// The disk driver: certificate sets as files in folders on the hard disk,
// diskettes and removable drives.
#pragma once

#include "foundation/ansi_string.h"
#include "media/request/media_request.h"

namespace tarvo {

int STD_init(MediaRequest* request);
int STD_check(MediaRequest* request);
int STD_delete(MediaItemPart* part);
int STD_read(MediaItemPart* part);
int STD_write(MediaItemPart* part);

// The CA folder of a request from the crypto core, with the "User" level
// where the CA has one: 0, or -1 with the failure reported.
int STD_ca_home_directory(MediaRequest* request, CAnsiString& folder);
// The CA folder, created first when create is non-zero: 0 when it exists or
// the core gave an empty folder, else 1011 and -1.
int STD_getmap(MediaRequest* request, CAnsiString& folder, int create);

} // namespace tarvo
