/* The error-text library TarvoEM.dll: the text of an error code in Korean or
 * English. The texts belong to the module and are never released; callers
 * copy or format them at once. */
#ifndef TARVO_OUTSIDE_TARVOEM_H
#define TARVO_OUTSIDE_TARVOEM_H

#ifdef __cplusplus
extern "C" {
#endif

const char* __cdecl ERR_KOR_DLL_GETMSG(int code);
const char* __cdecl ERR_ENG_DLL_GETMSG(int code);

#ifdef __cplusplus
}
#endif

#endif
