// The session service exports as a host uses them, against the session
// library over loopback, and the clean-up of a service's session files.
#include <winsock2.h>

#include "tarvoif.h"

#include "outside/TarvoSC.h"
#include "tests/support/host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A session service on loopback: keeps what is put and hands it back in
// order; an empty queue answers with no data.
class LoopbackService {
public:
    LoopbackService() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 0), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        int length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        listen(listener_, 4);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackService() {
        closesocket(listener_);
        thread_.join();
    }
    int port() const { return port_; }
    // Ends the current connection after the next request, without answering.
    void HangUpOnNextRequest() { hangUp_ = true; }

private:
    static bool Receive(SOCKET s, void* data, std::uint32_t length) {
        for (char* p = static_cast<char*>(data); length > 0;) {
            const int got = recv(s, p, static_cast<int>(length), 0);
            if (got <= 0) return false;
            p += got;
            length -= got;
        }
        return true;
    }
    static void Reply(SOCKET s, char command, const std::string& data) {
        unsigned char header[5] = {static_cast<unsigned char>(command)};
        const std::uint32_t wire = htonl(static_cast<std::uint32_t>(data.size()));
        std::memcpy(header + 1, &wire, 4);
        send(s, reinterpret_cast<const char*>(header), 5, 0);
        if (!data.empty()) send(s, data.data(), static_cast<int>(data.size()), 0);
    }
    void Serve() {
        for (;;) {
            const SOCKET client = accept(listener_, nullptr, nullptr);
            if (client == INVALID_SOCKET) return;
            unsigned char header[5];
            while (Receive(client, header, 5)) {
                std::uint32_t wire;
                std::memcpy(&wire, header + 1, 4);
                std::string payload(ntohl(wire), '\0');
                if (!payload.empty() && !Receive(client, payload.data(), payload.size())) break;
                if (hangUp_.exchange(false)) break;
                if (header[0] == TV_SM_CMD_PUT) {
                    held_.push_back(payload);
                    Reply(client, TV_SM_CMD_ACK, {});
                } else if (header[0] == TV_SM_CMD_GET) {
                    std::string next;
                    if (!held_.empty()) {
                        next = held_.front();
                        held_.pop_front();
                    }
                    Reply(client, TV_SM_CMD_DATA, next);
                }
            }
            closesocket(client);
        }
    }
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::deque<std::string> held_;
    std::atomic<bool> hangUp_{false};
    std::thread thread_;
};

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.loaded()) << ::GetLastError();
        create_ = library_.Get<decltype(create_)>("tv_if_SessionCreate");
        delete_ = library_.Get<decltype(delete_)>("tv_if_SessionDelete");
        put_ = library_.Get<decltype(put_)>("tv_if_SessionPutData");
        get_ = library_.Get<decltype(get_)>("tv_if_SessionGetData");
        ASSERT_TRUE(create_ && delete_ && put_ && get_);
        record_.timeoutMs = 3000;
    }
    int Put(const std::string& text) {
        CertBlob blob{static_cast<uint32_t>(text.size()),
                      reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()))};
        return put_(&record_, &blob);
    }
    // The data, or "<failed>".
    std::string Get() {
        CertBlob out{};
        if (get_(&record_, &out) != 0) return "<failed>";
        EXPECT_EQ(out.data[out.length], 0) << "the host's copy ends with a zero byte";
        std::string text(reinterpret_cast<char*>(out.data), out.length);
        std::free(out.data);
        return text;
    }
    tarvo::test::LoadedLibrary library_;
    int(__cdecl* create_)(void*, const char*, int) = nullptr;
    int(__cdecl* delete_)(void*) = nullptr;
    int(__cdecl* put_)(void*, const CertBlob*) = nullptr;
    int(__cdecl* get_)(void*, CertBlob*) = nullptr;
    TvSessionRecord record_{};
};

TEST_F(Session, PutAndGetOverLoopback) {
    LoopbackService service;
    ASSERT_EQ(create_(&record_, "127.0.0.1", service.port()), 0) << record_.status;
    EXPECT_EQ(Put("first"), 0);
    EXPECT_EQ(Put(std::string(70000, 'x')), 0);
    EXPECT_EQ(Get(), "first");
    EXPECT_EQ(Get(), std::string(70000, 'x'));
    EXPECT_EQ(Get(), "") << "nothing held: an empty blob";
    EXPECT_EQ(delete_(&record_), 0);
    EXPECT_EQ(record_.status, TV_SM_OK);
    EXPECT_EQ(Put("after delete"), -1);
    EXPECT_EQ(record_.status, TV_SM_NOT_CONNECTED);
}

TEST_F(Session, FailuresReachTheHostAsResults) {
    auto lastCode = library_.Get<int(__cdecl*)()>("tv_if_GetLastErrorCode");
    // Each failure leaves its own code: the one before it is always
    // different.
    EXPECT_EQ(create_(nullptr, "127.0.0.1", 1), -1);
    EXPECT_EQ(lastCode(), 3);
    EXPECT_EQ(delete_(nullptr), 0);
    EXPECT_EQ(put_(nullptr, nullptr), -1);
    EXPECT_EQ(lastCode(), 1028);
    CertBlob out{};
    EXPECT_EQ(get_(nullptr, &out), -1);
    EXPECT_EQ(lastCode(), 3);
    TvSessionRecord zeroed{};
    EXPECT_EQ(create_(&zeroed, "", 0), -1);
    EXPECT_EQ(lastCode(), 1028);

    int refusedPort = 0;
    {
        LoopbackService gone;
        refusedPort = gone.port();
    }
    EXPECT_EQ(create_(&record_, "127.0.0.1", refusedPort), -1);
    EXPECT_EQ(record_.status, TV_SM_CONNECT_FAILED);

    LoopbackService service;
    ASSERT_EQ(create_(&record_, "127.0.0.1", service.port()), 0);
    service.HangUpOnNextRequest();
    EXPECT_EQ(Get(), "<failed>");
    EXPECT_EQ(record_.status, TV_SM_RECEIVE_FAILED);
    delete_(&record_);
}

TEST_F(Session, AFaultInTheSessionLibraryMarksTheRecord) {
    LoopbackService service;
    ASSERT_EQ(create_(&record_, "127.0.0.1", service.port()), 0);
    // Data that the session library cannot read faults inside it.
    CertBlob unreadable{64, reinterpret_cast<uint8_t*>(16)};
    EXPECT_EQ(put_(&record_, &unreadable), -1);
    EXPECT_EQ(record_.status, TV_SM_EXCEPTION);
    // The host goes on: the record works again once created anew.
    ASSERT_EQ(create_(&record_, "127.0.0.1", service.port()), 0);
    EXPECT_EQ(Put("again"), 0);
    EXPECT_EQ(Get(), "again");
    delete_(&record_);
}

// The service files lie under Temp of the per-user data folder, of the
// Windows folder before Vista.
std::string TempFolder() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    ::GetVersionExA(&version);
    std::string base;
    if (version.dwMajorVersion > 5) {
        base = std::string(std::getenv("USERPROFILE")) + "\\AppData\\LocalLow\\Kestrelia";
    } else {
        char windows[MAX_PATH] = {};
        ::GetWindowsDirectoryA(windows, MAX_PATH);
        base = windows;
    }
    ::CreateDirectoryA(base.c_str(), nullptr);
    ::CreateDirectoryA((base + "\\Temp").c_str(), nullptr);
    return base + "\\Temp";
}

bool Exists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class ClearSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(library_.loaded());
        clear_ = library_.Get<decltype(clear_)>("tv_if_ClearSessionService");
        ASSERT_NE(clear_, nullptr);
        temp_ = TempFolder();
        Write(temp_ + "\\svc.svr", "[session info]\r\ns1=17\r\ndefault=18\r\n");
        Write(temp_ + "\\17.svc", "one");
        Write(temp_ + "\\18.svc", "two");
    }
    int Counter(const char* session) {
        return static_cast<int>(
            ::GetPrivateProfileIntA("session info", session, -1, (temp_ + "\\svc.svr").c_str()));
    }
    tarvo::test::LoadedLibrary library_;
    int(__cdecl* clear_)(const char*, const char*) = nullptr;
    std::string temp_;
};

TEST_F(ClearSession, ResetsTheCounterAndDeletesTheSessionFile) {
    EXPECT_EQ(clear_("svc", "s1"), 1);
    EXPECT_EQ(Counter("s1"), 0);
    EXPECT_FALSE(Exists(temp_ + "\\17.svc"));
    EXPECT_TRUE(Exists(temp_ + "\\18.svc"));
    EXPECT_EQ(clear_("svc", ""), 1) << "an empty session name is the default session";
    EXPECT_FALSE(Exists(temp_ + "\\18.svc"));
    EXPECT_EQ(clear_("svc", "s1"), 1) << "a counter of 0 leaves nothing to do";

    EXPECT_EQ(clear_("svc", "ALL"), 1);
    EXPECT_FALSE(Exists(temp_ + "\\svc.svr"));
    EXPECT_EQ(clear_("", "ALL"), 0);
    EXPECT_EQ(clear_(nullptr, "ALL"), 0);
}

TEST_F(ClearSession, ANameThatLeavesTheTempFolderDeletesNothing) {
    const std::string outside = temp_.substr(0, temp_.rfind('\\')) + "\\victim.svr";
    Write(outside, "[session info]\r\ns1=17\r\n");
    const std::string drive = outside.substr(0, 2);
    for (const std::string& name :
         {std::string("..\\victim"), std::string("../victim"), outside.substr(0, outside.size() - 4),
          drive + "victim", std::string("sub\\..\\..\\victim"), std::string("svc:stream"), std::string("CON"),
          std::string("nul")}) {
        EXPECT_EQ(clear_(name.c_str(), "ALL"), 0) << name;
        EXPECT_EQ(clear_(name.c_str(), "s1"), 0) << name;
    }
    EXPECT_TRUE(Exists(outside));
    EXPECT_TRUE(Exists(temp_ + "\\17.svc"));
    EXPECT_TRUE(Exists(temp_ + "\\svc.svr"));
    ::DeleteFileA(outside.c_str());
}

} // namespace
