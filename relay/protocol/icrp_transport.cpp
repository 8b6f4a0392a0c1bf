// The relay's connection: a non-blocking connect bounded by the time-out,
// then sends and receives that wait at most the time-out for each chunk, so
// a stalled or silent server never holds the host's thread for long.
#include "relay/protocol/icrp.h"

#include "foundation/owner.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

namespace tarvo::relay {
namespace {

struct InvalidSocketValue {
    static SOCKET Value() { return INVALID_SOCKET; }
};
void CloseSocket(SOCKET s) {
    ::closesocket(s);
}
using Socket = Owner<SOCKET, CloseSocket, InvalidSocketValue>;

constexpr u_short kLingerSeconds = 3;

// Windows Sockets 2.0 for the length of one exchange.
class WinsockScope {
public:
    WinsockScope() {
        WSADATA data;
        started_ = ::WSAStartup(MAKEWORD(2, 0), &data) == 0;
    }
    ~WinsockScope() {
        if (started_) ::WSACleanup();
    }
    WinsockScope(const WinsockScope&) = delete;
    WinsockScope& operator=(const WinsockScope&) = delete;
    bool started() const { return started_; }

private:
    bool started_ = false;
};

timeval Timeout(unsigned seconds) {
    timeval tv;
    tv.tv_sec = static_cast<long>(seconds);
    tv.tv_usec = 0;
    return tv;
}

Socket Connect(const char* server, std::uint16_t port, unsigned timeoutSeconds) {
    Socket s(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    if (!s) return {};
    BOOL reuse = TRUE;
    ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    linger lingerOption{1, kLingerSeconds};
    ::setsockopt(s.get(), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&lingerOption),
                 sizeof lingerOption);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ::htons(port);
    std::uint8_t octets[4];
    if (!ParseDottedQuad(server, octets)) return {};
    std::memcpy(&address.sin_addr.s_addr, octets, sizeof octets);
    u_long nonBlocking = 1;
    if (::ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0) return {};
    if (::connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
        ::WSAGetLastError() != WSAEWOULDBLOCK)
        return {};
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s.get(), &readable);
    FD_SET(s.get(), &writable);
    FD_SET(s.get(), &failed);
    timeval tv = Timeout(timeoutSeconds);
    if (::select(0, &readable, &writable, &failed, &tv) <= 0) return {};
    if (FD_ISSET(s.get(), &failed) || !(FD_ISSET(s.get(), &readable) || FD_ISSET(s.get(), &writable)))
        return {};
    // A refused connection can still look readable; ask the socket.
    int error = 0, size = sizeof error;
    if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 ||
        error != 0)
        return {};
    u_long blocking = 0;
    if (::ioctlsocket(s.get(), FIONBIO, &blocking) != 0) return {};
    return s;
}

// Waits for the socket to be ready; false on a time-out or an error.
bool WaitReady(SOCKET s, bool forWrite, unsigned timeoutSeconds) {
    while (true) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval tv = Timeout(timeoutSeconds);
        int ready =
            forWrite ? ::select(0, nullptr, &set, nullptr, &tv) : ::select(0, &set, nullptr, nullptr, &tv);
        if (ready > 0) return true;
        if (ready == SOCKET_ERROR && ::WSAGetLastError() == WSAEINTR) continue;
        return false;
    }
}

// Moves bytes until all have gone or the peer stops; the count moved.
std::size_t SendAll(SOCKET s, const std::uint8_t* data, std::size_t length, unsigned timeoutSeconds) {
    std::size_t done = 0;
    while (done < length) {
        if (!WaitReady(s, true, timeoutSeconds)) break;
        int sent = ::send(s, reinterpret_cast<const char*>(data + done), static_cast<int>(length - done), 0);
        if (sent == SOCKET_ERROR && ::WSAGetLastError() == WSAEINTR) continue;
        if (sent <= 0) break;
        done += static_cast<std::size_t>(sent);
    }
    return done;
}

std::size_t ReceiveAll(SOCKET s, std::uint8_t* data, std::size_t length, unsigned timeoutSeconds) {
    std::size_t done = 0;
    while (done < length) {
        if (!WaitReady(s, false, timeoutSeconds)) break;
        int got = ::recv(s, reinterpret_cast<char*>(data + done), static_cast<int>(length - done), 0);
        if (got == SOCKET_ERROR && ::WSAGetLastError() == WSAEINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace

int IcrpProbeServer(const char* server, std::uint16_t port, unsigned timeoutSeconds) {
    WinsockScope winsock;
    if (!winsock.started()) return kIcrpConnectFailed;
    return Connect(server, port, timeoutSeconds) ? kIcrpOk : kIcrpConnectFailed;
}

int IcrpExchange(const char* server, std::uint16_t port, unsigned timeoutSeconds, const char type[2],
                 const SecretBytes& request, SecretBytes& responseBody) {
    responseBody.Clear();
    WinsockScope winsock;
    if (!winsock.started()) return kIcrpConnectFailed;
    Socket s = Connect(server, port, timeoutSeconds);
    if (!s) return kIcrpConnectFailed;
    if (SendAll(s.get(), reinterpret_cast<const std::uint8_t*>(type), 2, timeoutSeconds) != 2)
        return kIcrpSendHeadFailed;
    if (SendAll(s.get(), request.data(), request.size(), timeoutSeconds) != request.size())
        return kIcrpSendBodyFailed;
    std::uint8_t head[2];
    if (ReceiveAll(s.get(), head, 2, timeoutSeconds) != 2) return kIcrpReceiveHeadFailed;
    if (head[0] != static_cast<std::uint8_t>(type[0]) || head[1] != static_cast<std::uint8_t>(type[1]))
        return kIcrpWrongType;
    std::uint8_t lengthBytes[2];
    if (ReceiveAll(s.get(), lengthBytes, 2, timeoutSeconds) != 2) return kIcrpReceiveLengthFailed;
    std::size_t length = (std::size_t{lengthBytes[0]} << 8) | lengthBytes[1];
    responseBody.Resize(length);
    if (ReceiveAll(s.get(), responseBody.data(), length, timeoutSeconds) != length) {
        responseBody.Clear();
        return kIcrpReceiveBodyFailed;
    }
    return kIcrpOk;
}

} // namespace tarvo::relay
