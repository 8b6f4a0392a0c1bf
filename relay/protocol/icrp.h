// The relay protocol: one certificate set moves between this PC and a phone
// through a relay server that sees only a session id and the encrypted set.
// Both sides derive the cipher key, the IV and the session id from the
// 12-digit transfer number the user reads on one device and types on the
// other. Every exchange is one request and one response on a new connection.
#pragma once

#include "foundation/secret.h"
#include "tarvoif.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvo::relay {

// The relay functions' own results; they leave LastErrorCode alone.
enum IcrpCode : int {
    kIcrpOk = 0,
    kIcrpInvalidInput = 11001,
    kIcrpNotInitialized = 11002,
    kIcrpNoMemory = 11003,
    kIcrpNoNumber = 11004,
    kIcrpNoSignPair = 11005,
    kIcrpNoKmPair = 11006,
    kIcrpNoRandom = 11007,
    kIcrpEncryptFailed = 11008,
    kIcrpDecryptFailed = 11009,
    kIcrpConnectFailed = 11010,
    kIcrpSendHeadFailed = 11011,
    kIcrpSendBodyFailed = 11012,
    kIcrpReceiveHeadFailed = 11013,
    kIcrpReceiveLengthFailed = 11014,
    kIcrpWrongType = 11015,
    kIcrpReceiveBodyFailed = 11016,
    kIcrpNoCertificate = 11017,
    kIcrpWrongNumber = 11018,
    kIcrpInvalidResponse = 11020,
    kIcrpWrongSessionId = 11021,
    kIcrpNoCertSet = 11022,
};

inline constexpr std::size_t kIcrpNumberLength = 12;
inline constexpr std::size_t kIcrpSessionIdLength = 40;
inline constexpr std::size_t kIcrpStatusLength = 5;
inline constexpr std::uint16_t kIcrpDefaultPort = 10500;
inline constexpr unsigned kIcrpTimeoutSeconds = 3;
inline constexpr unsigned kIcrpTimeoutMin = 3;
inline constexpr unsigned kIcrpTimeoutMax = 60;
inline constexpr std::size_t kIcrpNameMax = 10;
inline constexpr std::size_t kIcrpServerMessageMax = 80;

// Four groups of decimal digits, each at most 255, three dots, nothing else.
// The groups are read as decimal numbers, leading zeros included, so that a
// text that passes the check always names the address it reads as.
bool ParseDottedQuad(const char* text, std::uint8_t (&address)[4]);
bool IsDottedQuad(const char* text);

// What the transfer number gives both sides.
struct IcrpKeys {
    std::uint8_t key[16];
    std::uint8_t iv[16];
    char sessionId[kIcrpSessionIdLength + 1];
};
// The key is bytes 0 to 15 of the 1,024th SHA-1 over the digits, the IV
// bytes 4 to 19; the session id is one more SHA-1 in lower-case hex.
void DeriveIcrpKeys(const char number[kIcrpNumberLength], IcrpKeys& out);
// A new number: digit i is '0' plus random byte i modulo 10.
bool MakeIcrpNumber(char number[kIcrpNumberLength]);

// The payload: items of a 16-bit big-endian length and their bytes.
struct IcrpCertSet {
    SecretBytes certificate, key, kmCertificate, kmKey;
    bool hasSign = false, hasKm = false;
};
// Certificate and key, then the key-management pair when withKm.
bool BuildIcrpPayload(const IcrpCertSet& set, bool withKm, SecretBytes& out);
// The signing pair must come whole; a key-management pair when bytes remain.
int ParseIcrpPayload(const std::uint8_t* plain, std::size_t length, IcrpCertSet& out);

// Requests, from the type on: "R1"/"R2" with the (empty) name, "S1" the
// cipher, "S2" name, 1, option byte and cipher.
bool BuildIcrpRequest(const char type[2], const char* sessionId, const SecretBytes* cipher, SecretBytes& out);

// What a response said.
struct IcrpResponse {
    std::string status;
    bool hasServerMessage = false;
    std::string serverMessage;
    SecretBytes cipher; // "R2" with a success status
};
// Parses a response body (after the type and length) in the order peers
// rely on: session id, status, server message, then the cipher of "R2".
int ParseIcrpResponse(const char type[2], const char* sessionId, const std::uint8_t* body, std::size_t length,
                      IcrpResponse& out);

// The relay's error texts; other codes give the kept server message or
// "Invalid error code".
const char* IcrpErrorText(int code);

// One exchange on a new connection: sends type and body, receives the
// response type, its length and body.
int IcrpExchange(const char* server, std::uint16_t port, unsigned timeoutSeconds, const char type[2],
                 const SecretBytes& request, SecretBytes& responseBody);
// Opens and closes a connection to see that the server is there.
int IcrpProbeServer(const char* server, std::uint16_t port, unsigned timeoutSeconds);

// The relay's entry points, called by the phone-transfer exports. Results
// are 0 or a relay code; server is the relay server's IPv4 dotted quad, port
// above 0, number the 12 digits of the transfer number (numberLength 12).
// Each call blocks for at most 3 seconds per wait on the network.
//
// Sends a set for the phone that showed number: the certificate and key
// blobs must hold data; the key-management pair goes only when both of its
// blobs hold data.
int tv_icrp_ExportCert(const char* server, int port, const char* number, int numberLength,
                       const CertBlob* certificate, const CertBlob* key, const CertBlob* kmCertificate,
                       const CertBlob* kmKey);
// Makes a new transfer number and registers it with the relay server. out
// holds *length bytes (at least 12); on success the 12 digits are copied (no
// terminator) and *length is set to 12.
int tv_icrp_GenAuthNum(const char* server, int port, char* out, int* length);
// Fetches the set the phone uploaded for number. The four blobs must be
// {0, null}; on success each item that came is a heap copy of its length
// plus one zero byte, released with tv_if_MemFree; a key-management pair
// that did not come stays {0, null}. On failure all four stay {0, null}.
int tv_icrp_ImportCert(const char* server, int port, const char* number, int numberLength,
                       CertBlob* certificate, CertBlob* key, CertBlob* kmCertificate, CertBlob* kmKey);
// A constant text: "no error" for 0, the relay code's text, else the relay
// server's last message ("[icrp] message(status)") or "Invalid error code".
const char* tv_icrp_GetErrorString(int code);

// The relay server address slots and port that tv_if_Set_TradeSerVerIPNPort
// sets, and the slot the configuration chooses ("ICRP_SEVER" bit 0: the
// primary).
inline constexpr std::size_t kRelayAddressSize = 1024;
extern char RelayServerAddress[2][kRelayAddressSize];
extern std::uint32_t RelayServerPort;
std::uint32_t ReadRelayServerSlot();
const char* RelayServerForSlot(std::uint32_t slot);

} // namespace tarvo::relay
