/* The smart-card module (file name from the "IC_INTERFACE" setting, by
 * default TarvoIC.dll), loaded at run time. Every function is looked up by
 * name at each call; all use the cdecl convention and return 0 for success.
 *
 * A card holds one certificate set in two maps: "map00" the signing items
 * ("dn", "signcert", "signkey", on older cards also "emp01"), "map01" the
 * key-management items ("kmcert", "kmkey").
 */
#ifndef TARVO_OUTSIDE_TARVOIC_H
#define TARVO_OUTSIDE_TARVOIC_H

#include "tarvoif.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
/* First argument of the file functions. */
typedef struct CardFileSpec {
    const char* pin;          /* the card PIN text */
    const char* map;          /* "map00" or "map01" */
    const char* const* names; /* record names ended by a null; null for scard_Available_2048Key */
} CardFileSpec;
#if !defined(__SIZEOF_POINTER__) || __SIZEOF_POINTER__ == 4
TV_IF_ASSERT(sizeof(CardFileSpec) == 12, "CardFileSpec is 12 bytes");
#endif
#pragma pack(pop)

/* 0 when a card is in the reader. */
typedef int(__cdecl* scard_CheckCardExist_fn)(void);
/* 0 when the card accepts the PIN; other values are the module's codes. */
typedef int(__cdecl* scard_Verify_Pin_fn)(const char* pin);
/* The module's last error code. */
typedef int(__cdecl* scard_GetLastErrorCode_fn)(void);
/* Reads the named records of the map: lengths[i] is the capacity of
 * buffers[i] on entry and the record's length on return; a record longer
 * than its buffer fails the call. */
typedef int(__cdecl* scard_GetFile_Multi_Ex_fn)(const CardFileSpec* fileSpec, void** buffers,
                                                uint32_t* lengths);
/* Writes the named records with the given lengths; length 0 empties one. */
typedef int(__cdecl* scard_PutFile_Multi_Ex_fn)(const CardFileSpec* fileSpec, void** buffers,
                                                uint32_t* lengths);
/* 0 when the card takes 2,048-bit keys; anything else marks an older card. */
typedef int(__cdecl* scard_Available_2048Key_fn)(const CardFileSpec* fileSpec);
/* Optional: called once before the module is released. */
typedef int(__cdecl* scard_CleanUp_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
