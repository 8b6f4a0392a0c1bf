/* The smartphone signing gateway tvpcgateway.dll, loaded at run time for each
 * app signing. It reaches the signing app through the signing service and
 * blocks until the user has answered there. cdecl; texts are UTF-16. */
#ifndef TARVO_OUTSIDE_TVPCGATEWAY_H
#define TARVO_OUTSIDE_TVPCGATEWAY_H

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What tvResultDataBox fills (552 bytes, zero-filled by the caller, which
 * also allocates signedText: the length the first call reported plus one
 * character). */
typedef struct PocketkeyResultBox {
    wchar_t* signedText;
    uint8_t reserved1[400];
    wchar_t text1[30];
    wchar_t text2[30];
    uint32_t word1;
    uint32_t word2;
    wchar_t text3[10];
} PocketkeyResultBox;
#if defined(__cplusplus) && (!defined(__SIZEOF_POINTER__) || __SIZEOF_POINTER__ == 4)
static_assert(sizeof(PocketkeyResultBox) == 552, "PocketkeyResultBox is 552 bytes");
static_assert(offsetof(PocketkeyResultBox, text1) == 404, "text1");
static_assert(offsetof(PocketkeyResultBox, text2) == 464, "text2");
static_assert(offsetof(PocketkeyResultBox, word1) == 524, "word1");
static_assert(offsetof(PocketkeyResultBox, text3) == 532, "text3");
#endif

/* Arguments in order: host word; "%s/%s/%s" request path and its length;
 * server address and its length; port; 0; opcode; text to sign and its
 * length; optional text (or null) and its length; language; 2; three words
 * passed on; second optional text (or null) and its length; payload length.
 * 0 approved and signed, 1 cancelled in the app, anything else an error. */
typedef int(__cdecl* TvRemoteAuthFn)(uint32_t hostWord, const wchar_t* path, uint32_t pathLength,
                                     const wchar_t* server, uint32_t serverLength, uint32_t port,
                                     uint32_t zero, uint32_t opcode, const wchar_t* text, uint32_t textLength,
                                     const wchar_t* optional, uint32_t optionalLength, uint32_t language,
                                     uint32_t two, uint32_t word1, uint32_t word2, uint32_t word3,
                                     const wchar_t* optional2, uint32_t optional2Length,
                                     uint32_t payloadLength);
/* With a null box: *length receives the signed text's length in characters.
 * With the box: fills it; 0 success. */
typedef int(__cdecl* TvResultDataBoxFn)(PocketkeyResultBox* box, int32_t* length);
typedef int(__cdecl* TvSignatureFn)(void);

#ifdef __cplusplus
}
#endif

#endif
