// The USB-key driver: up to twenty sets, one per map "map00" to "map19",
// through the misc-media module. A key is opened (with its PIN when it needs
// one) for each request and closed after it.
#pragma once

#include "media/request/media_request.h"
#include "outside/MiscMedia.h"

namespace tarvo {

int UKY_init_media_status(MediaRequest* request);
int UKY_clear_media_status(MediaRequest* request);
int UKY_read_from_media(MediaItemPart* part);
int UKY_write_to_media(MediaItemPart* part);
int UKY_delete_from_media(MediaItemPart* part);

int key_open(MediaRequest* request);
// The media PIN in token wording into pin (32 bytes): 0, or -1 cancelled.
int seckey_PinSetting(char* pin);
// The map for the request's operation, written back into its map name; -1
// when there is none.
int UKY_select_map(MediaItemPart* part);
int UKY_try_available_map(UsbKeyStatus* status, int map, int flag);
int UKY_init_sec_info(UsbKeyStatus* status);
// Logs "text : error_code = [module's code]" with code and stores code.
void UKY_report_error(const UsbKeyStatus* status, int code, const char* text);

} // namespace tarvo
