// Session library stand-in: development only, not shipped. A blocking TCP
// client that speaks the wire of outside/TarvoSC.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "outside/TarvoSC.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool StartNetwork() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 0), &data) == 0;
    }();
    return started;
}

// A zero-filled record has no connection either.
SOCKET SocketOf(const TvSessionRecord* record) {
    const std::uint32_t c = record->connection;
    return c == 0 || c == TV_SM_NO_CONNECTION ? INVALID_SOCKET : static_cast<SOCKET>(c);
}

void CloseConnection(TvSessionRecord* record) {
    if (SocketOf(record) != INVALID_SOCKET) closesocket(SocketOf(record));
    record->connection = TV_SM_NO_CONNECTION;
}

bool SendAll(SOCKET s, const void* data, std::uint32_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const int sent = send(s, p, static_cast<int>(length), 0);
        if (sent <= 0) return false;
        p += sent;
        length -= static_cast<std::uint32_t>(sent);
    }
    return true;
}

bool ReceiveAll(SOCKET s, void* data, std::uint32_t length) {
    char* p = static_cast<char*>(data);
    while (length > 0) {
        const int got = recv(s, p, static_cast<int>(length), 0);
        if (got <= 0) return false;
        p += got;
        length -= static_cast<std::uint32_t>(got);
    }
    return true;
}

// One message goes out in one piece: header and data framed together.
bool SendMessage(SOCKET s, char command, const void* data, std::uint32_t length) {
    constexpr std::uint32_t kHeader = 5;
    auto* frame = static_cast<unsigned char*>(std::malloc(kHeader + length));
    if (!frame) return false;
    frame[0] = static_cast<unsigned char>(command);
    const std::uint32_t wire = htonl(length);
    std::memcpy(frame + 1, &wire, 4);
    if (length) std::memcpy(frame + kHeader, data, length);
    const bool sent = SendAll(s, frame, kHeader + length);
    std::free(frame);
    return sent;
}

// Reads a reply header; the status word on failure, TV_SM_OK otherwise.
std::uint32_t ReceiveHeader(SOCKET s, char expected, std::uint32_t* length) {
    unsigned char header[5];
    if (!ReceiveAll(s, header, sizeof header)) return TV_SM_RECEIVE_FAILED;
    std::uint32_t wire;
    std::memcpy(&wire, header + 1, 4);
    *length = ntohl(wire);
    if (header[0] != static_cast<unsigned char>(expected) || *length > TV_SM_MAX_DATA) return TV_SM_PROTOCOL;
    return TV_SM_OK;
}

SOCKET Connect(const char* address, int port, DWORD timeoutMs) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    char service[16];
    std::snprintf(service, sizeof service, "%d", port);
    addrinfo* found = nullptr;
    if (getaddrinfo(address, service, &hints, &found) != 0) return INVALID_SOCKET;
    SOCKET s = INVALID_SOCKET;
    for (addrinfo* a = found; a && s == INVALID_SOCKET; a = a->ai_next) {
        s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s == INVALID_SOCKET) continue;
        if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
            closesocket(s);
            s = INVALID_SOCKET;
        }
    }
    freeaddrinfo(found);
    if (s != INVALID_SOCKET) {
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeoutMs), sizeof timeoutMs);
    }
    return s;
}

} // namespace

extern "C" void __cdecl tv_sm_tcp_create(TvSessionRecord* record, const char* address, int port) {
    if (!record) return;
    CloseConnection(record);
    if (!address || !*address || port <= 0 || port > 65535 ||
        std::strlen(address) >= sizeof record->address) {
        record->status = TV_SM_BAD_ARGUMENT;
        return;
    }
    if (!StartNetwork()) {
        record->status = TV_SM_NO_NETWORK;
        return;
    }
    std::strcpy(record->address, address);
    record->port = static_cast<std::uint32_t>(port);
    const DWORD timeout = record->timeoutMs ? record->timeoutMs : TV_SM_DEFAULT_TIMEOUT_MS;
    const SOCKET s = Connect(address, port, timeout);
    if (s == INVALID_SOCKET) {
        record->status = TV_SM_CONNECT_FAILED;
        return;
    }
    record->connection = static_cast<std::uint32_t>(s);
    record->status = TV_SM_OK;
}

extern "C" void __cdecl tv_sm_tcp_delete(TvSessionRecord* record) {
    if (!record) return;
    CloseConnection(record);
    record->status = TV_SM_OK;
}

extern "C" void __cdecl tv_sm_tcp_putdata(TvSessionRecord* record, const CertBlob* data) {
    if (!record) return;
    if (!data || (data->length && !data->data) || data->length > TV_SM_MAX_DATA) {
        record->status = TV_SM_BAD_ARGUMENT;
        return;
    }
    const SOCKET s = SocketOf(record);
    if (s == INVALID_SOCKET) {
        record->status = TV_SM_NOT_CONNECTED;
        return;
    }
    if (!SendMessage(s, TV_SM_CMD_PUT, data->data, data->length)) {
        record->status = TV_SM_SEND_FAILED;
        return;
    }
    std::uint32_t length = 0;
    std::uint32_t status = ReceiveHeader(s, TV_SM_CMD_ACK, &length);
    if (status == TV_SM_OK && length != 0) status = TV_SM_PROTOCOL;
    record->status = status;
}

extern "C" void __cdecl tv_sm_tcp_getdata(TvSessionRecord* record, CertBlob* out) {
    if (!record) return;
    if (!out) {
        record->status = TV_SM_BAD_ARGUMENT;
        return;
    }
    out->length = 0;
    out->data = nullptr;
    const SOCKET s = SocketOf(record);
    if (s == INVALID_SOCKET) {
        record->status = TV_SM_NOT_CONNECTED;
        return;
    }
    if (!SendMessage(s, TV_SM_CMD_GET, nullptr, 0)) {
        record->status = TV_SM_SEND_FAILED;
        return;
    }
    std::uint32_t length = 0;
    if (const std::uint32_t status = ReceiveHeader(s, TV_SM_CMD_DATA, &length); status != TV_SM_OK) {
        record->status = status;
        return;
    }
    auto* buffer = static_cast<std::uint8_t*>(std::malloc(length ? length : 1));
    if (!buffer) {
        record->status = TV_SM_NO_MEMORY;
        return;
    }
    if (!ReceiveAll(s, buffer, length)) {
        std::free(buffer);
        record->status = TV_SM_RECEIVE_FAILED;
        return;
    }
    out->data = buffer;
    out->length = length;
    record->status = TV_SM_OK;
}

extern "C" void __cdecl tv_sm_MemFree(void* p) {
    std::free(p);
}
