/* The session library TarvoSC.dll: a connection to a host's session service
 * over TCP that puts and gets byte strings. The host allocates the session
 * record (zero-filled) and keeps it for the connection's life; the library
 * reads and writes only the record's status word. */
#ifndef TARVO_OUTSIDE_TARVOSC_H
#define TARVO_OUTSIDE_TARVOSC_H

#include "tarvoif.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)
typedef struct TvSessionRecord {
    char address[256];     /* host name or dotted IPv4 address of the service */
    uint32_t port;         /* its TCP port */
    uint32_t connection;   /* the session library's socket; TV_SM_NO_CONNECTION when none */
    uint32_t timeoutMs;    /* wait for each reply; 0 means TV_SM_DEFAULT_TIMEOUT_MS */
    uint8_t reserved[260]; /* the session library's */
    uint32_t status;       /* TV_SM_OK, a TV_SM_* failure, or TV_SM_EXCEPTION */
    uint8_t tail[492];     /* the session library's */
} TvSessionRecord;
#pragma pack(pop)
TV_IF_ASSERT(sizeof(TvSessionRecord) == 1024, "TvSessionRecord is 1,024 bytes");
TV_IF_ASSERT(offsetof(TvSessionRecord, status) == 528, "status word at 528");

#define TV_SM_NO_CONNECTION 0xFFFFFFFFu
#define TV_SM_DEFAULT_TIMEOUT_MS 10000u
#define TV_SM_MAX_DATA (16u * 1024u * 1024u)

/* Status words. */
enum {
    TV_SM_OK = 0,
    TV_SM_BAD_ARGUMENT = 1,
    TV_SM_NO_NETWORK = 2,     /* the socket library did not start */
    TV_SM_CONNECT_FAILED = 3, /* address not resolved or connection refused */
    TV_SM_SEND_FAILED = 4,
    TV_SM_RECEIVE_FAILED = 5, /* the peer closed, or no reply in time */
    TV_SM_PROTOCOL = 6,       /* a reply the session library does not know */
    TV_SM_NOT_CONNECTED = 7,
    TV_SM_NO_MEMORY = 8,
    TV_SM_EXCEPTION = 9999 /* stored by the caller when a call raised an exception */
};

/* The wire: every message is one command byte, a 32-bit big-endian length
 * and that many bytes. Put sends TV_SM_CMD_PUT with the data and the service
 * answers TV_SM_CMD_ACK with length 0; get sends TV_SM_CMD_GET with length 0
 * and the service answers TV_SM_CMD_DATA with the data it holds for the
 * session (possibly none). */
#define TV_SM_CMD_PUT 'P'
#define TV_SM_CMD_GET 'G'
#define TV_SM_CMD_ACK 'A'
#define TV_SM_CMD_DATA 'D'

/* Connects the record to address:port; the status word tells the outcome. */
void __cdecl tv_sm_tcp_create(TvSessionRecord* record, const char* address, int port);
/* Closes the connection; the status word becomes TV_SM_OK. */
void __cdecl tv_sm_tcp_delete(TvSessionRecord* record);
/* Sends data and waits for the service's acknowledgement. */
void __cdecl tv_sm_tcp_putdata(TvSessionRecord* record, const CertBlob* data);
/* Asks the service for the session's data; on TV_SM_OK out holds a buffer
 * of the session library (released with tv_sm_MemFree) and its length. */
void __cdecl tv_sm_tcp_getdata(TvSessionRecord* record, CertBlob* out);
void __cdecl tv_sm_MemFree(void* p);

#ifdef __cplusplus
}
#endif

#endif
