// The control channel of the Python relay server and phone
// (peers/relay_peer.py): one command a line, one answer a line.
#pragma once

#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvo::test {

// The relay and control ports the peer gives its program; false when the
// program was not started by it.
inline bool RelayPeerPorts(int& relayPort, int& controlPort) {
    const char* peer = std::getenv("TARVO_RELAY_PEER");
    return peer && std::sscanf(peer, "%d:%d", &relayPort, &controlPort) == 2;
}

class PeerControl {
public:
    PeerControl() = default;
    PeerControl(const PeerControl&) = delete;
    PeerControl& operator=(const PeerControl&) = delete;
    ~PeerControl() {
        if (socket_ != INVALID_SOCKET) ::closesocket(socket_);
    }

    bool Connect(int port) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = ::htons(static_cast<u_short>(port));
        address.sin_addr.s_addr = ::inet_addr("127.0.0.1");
        return ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    std::string Ask(const std::string& command) {
        const std::string line = command + "\n";
        ::send(socket_, line.data(), static_cast<int>(line.size()), 0);
        std::string answer;
        char c;
        while (::recv(socket_, &c, 1, 0) == 1 && c != '\n') answer += c;
        return answer;
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
};

} // namespace tarvo::test
