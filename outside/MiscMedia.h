/* A misc-media module of USB keys (file name from the "MISC_MEDIA_API"
 * setting; candidates in "MISC_MEDIA_LIST"), loaded at run time. Every
 * function is looked up by name at each call; all use the cdecl convention
 * and return 0 for success unless said otherwise.
 *
 * A key holds up to twenty certificate sets, one per map numbered 0 to 19;
 * a map holds the items "dn", "signcert", "signkey", "kmcert", "kmkey".
 */
#ifndef TARVO_OUTSIDE_MISCMEDIA_H
#define TARVO_OUTSIDE_MISCMEDIA_H

#include "tarvoif.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
/* The status block (260 bytes) handed by address to every call. */
typedef struct UsbKeyStatus {
    uint32_t moduleWord; /* the module's own use */
    int32_t lastError;   /* the module's last error code */
    uint8_t moduleData[252];
} UsbKeyStatus;
TV_IF_ASSERT(sizeof(UsbKeyStatus) == 260, "UsbKeyStatus is 260 bytes");
TV_IF_ASSERT(offsetof(UsbKeyStatus, lastError) == 4, "lastError");
#pragma pack(pop)

enum { TV_USBKEY_MAPS = 20 };
/* Flags of usbkey_getmap. */
enum { TV_USBKEY_FIND_SET = 0, TV_USBKEY_FIND_FREE = 1 };

/* 0 when the module works with an attached key. */
typedef int(__cdecl* usbkey_check_fn)(UsbKeyStatus* status);
/* Opens the key; pin may be null for a key that needs none. */
typedef int(__cdecl* usbkey_open_fn)(UsbKeyStatus* status, const char* pin);
typedef int(__cdecl* usbkey_close_fn)(UsbKeyStatus* status);
/* Initialises the key's security information. */
typedef int(__cdecl* usbkey_init_fn)(UsbKeyStatus* status);
/* Flag 1: a map at which a new set can be stored given the one asked for, or
 * negative when that map cannot take one. Flag 0: the first map at or after
 * the one asked for that holds a set, or negative. */
typedef int(__cdecl* usbkey_getmap_fn)(UsbKeyStatus* status, int map, int flag);
/* Reads or writes the named items of a map; names is ended by a null; for
 * reads lengths[i] is the capacity of buffers[i] on entry and the item's
 * length on return, and an item longer than its buffer fails the call. */
typedef int(__cdecl* usbkey_read_fn)(UsbKeyStatus* status, int map, const char* const* names, void** buffers,
                                     uint32_t* lengths);
typedef int(__cdecl* usbkey_write_fn)(UsbKeyStatus* status, int map, const char* const* names, void** buffers,
                                      uint32_t* lengths);
/* Erases a map. */
typedef int(__cdecl* usbkey_delete_fn)(UsbKeyStatus* status, int map);

#ifdef __cplusplus
}
#endif

#endif
