// The asynchronous socket's client half: a connect to a loopback listener, one the port
// refuses and one nobody answers, each reported once by OnConnect from the loop, never from
// inside Connect.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/net/async_socket.h"
#include "tests/net/loopback_client.h"

using kova_test::PumpUntil;

namespace {

// Records every OnConnect error and whether OnConnect ran while Connect was still on the stack;
// inConnect is true only for the span of the Connect call inside Start.
class Client : public plat::AsyncSocket {
public:
    std::vector<int> results;  // every OnConnect's error
    bool inConnect = false;
    bool calledInsideConnect = false;
    std::string received;

    // Returns Connect's own result: false means no attempt began, so no OnConnect should follow;
    // true means the outcome arrives later through OnConnect during pumping.
    bool Start(const std::string& address, int port, int timeoutMs = 0) {
        inConnect = true;
        const bool started = Connect(address, port, timeoutMs);
        inConnect = false;
        return started;
    }

protected:
    void OnConnect(int error) override {
        if (inConnect) calledInsideConnect = true;
        results.push_back(error);
    }
    // Appends whatever one Receive yields, at most 64 bytes per call; zero or negative counts are
    // ignored, so a short message may build up over several calls.
    void OnReceive() override {
        char buffer[64];
        const long n = Receive(buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }
};

// Listener whose OnAccept hands the incoming connection to its one Peer; accepted counts only the
// Accept calls that succeeded.
class Server : public plat::AsyncSocket {
public:
    class Peer : public plat::AsyncSocket {
    public:
        std::string received;

    protected:
        void OnReceive() override {
            char buffer[64];
            const long n = Receive(buffer, sizeof buffer);
            if (n > 0) received.append(buffer, static_cast<size_t>(n));
        }
    };
    Peer peer;
    int accepted = 0;

protected:
    void OnAccept() override {
        if (Accept(peer)) ++accepted;
    }
};

// A loopback port with a socket bound to it that does not listen: connects are refused.
class RefusingPort {
public:
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back;
    // if either call fails, port stays 0, which the tests reject. With no listen, a connect to it
    // is refused.
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A listener that never accepts, its queue filled: the kernel drops further handshakes, so a
// connect to it stays pending.
class SilentListener {
public:
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // A backlog of 0 keeps the accept queue as small as the kernel allows; on any failure port
        // stays 0.
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 0) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
        // Four nonblocking connects whose return values are ignored, since they are expected to be
        // in progress rather than complete; their handshakes take up the queue.
        for (int i = 0; i < 4; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            fillers_.push_back(c);
        }
        kova_test::PumpFor(100);  // the fillers' handshakes complete and fill the queue
    }
    // Closes the fillers before the listener.
    ~SilentListener() {
        for (int c : fillers_) ::close(c);
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

TEST(AsyncConnectTest, ConnectsToALoopbackListenerAndCarriesBytesBothWays) {
    Server server;
    ASSERT_TRUE(server.Listen(0, 5));
    Client client;
    // The port comes from LocalPort because Listen(0, 5) lets the kernel choose it.
    ASSERT_TRUE(client.Start("127.0.0.1", server.LocalPort()));
    // Still connecting right after Start, since the result is delivered only from the pump.
    EXPECT_TRUE(client.IsConnecting());
    ASSERT_TRUE(PumpUntil([&] { return !client.results.empty() && server.accepted == 1; }));
    EXPECT_EQ(client.results, std::vector<int>{0});
    EXPECT_FALSE(client.calledInsideConnect);
    EXPECT_FALSE(client.IsConnecting());
    EXPECT_EQ(client.PeerAddress(), "127.0.0.1");

    ASSERT_EQ(client.Send("ping", 4), 4);
    ASSERT_EQ(server.peer.Send("pong", 4), 4);
    EXPECT_TRUE(PumpUntil([&] { return server.peer.received == "ping" && client.received == "pong"; }));
    // Checked after traffic has flowed both ways, so any later writable event has had a chance to
    // call OnConnect again.
    EXPECT_EQ(client.results.size(), 1u) << "OnConnect came more than once";
}

TEST(AsyncConnectTest, ARefusedConnectIsReportedOnceAndCloses) {
    RefusingPort port;
    ASSERT_NE(port.port(), 0);
    Client client;
    ASSERT_TRUE(client.Start("127.0.0.1", port.port(), 5000));
    ASSERT_TRUE(PumpUntil([&] { return !client.results.empty(); }));
    EXPECT_EQ(client.results, std::vector<int>{ECONNREFUSED});
    EXPECT_FALSE(client.calledInsideConnect);
    EXPECT_FALSE(client.IsOpen());
    EXPECT_FALSE(client.LastError().empty());
    kova_test::PumpFor(100);  // nothing more arrives, the time-out included
    EXPECT_EQ(client.results.size(), 1u);
}

TEST(AsyncConnectTest, AConnectNobodyAnswersTimesOut) {
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    Client client;
    // A 300 ms time-out against a 20 s pump limit, so the result has to come from the socket's own
    // time-out and not from the test giving up.
    ASSERT_TRUE(client.Start("127.0.0.1", silent.port(), 300));
    ASSERT_TRUE(PumpUntil([&] { return !client.results.empty(); }, 20000));
    EXPECT_EQ(client.results, std::vector<int>{ETIMEDOUT});
    EXPECT_FALSE(client.IsOpen());
}

// Covers a host name, an empty address, port 0, a port above 65535 and a dotted address with three
// parts; each must fail inside Start, leaving an error text and no open socket.
TEST(AsyncConnectTest, NamesAndBadPortsAreRefusedWithoutAnAttempt) {
    for (const auto& [address, port] : std::vector<std::pair<std::string, int>>{
             {"localhost", 912}, {"", 912}, {"127.0.0.1", 0}, {"127.0.0.1", 70000}, {"1.2.3", 80}}) {
        SCOPED_TRACE(address + ":" + std::to_string(port));
        Client client;
        EXPECT_FALSE(client.Start(address, port));
        EXPECT_FALSE(client.LastError().empty());
        EXPECT_FALSE(client.IsOpen());
    }
}

TEST(AsyncConnectTest, ASocketDeletedWhileConnectingHearsNothing) {
    SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    auto* client = new Client;
    // The 50 ms time-out falls due during the 200 ms pump after the delete.
    ASSERT_TRUE(client->Start("127.0.0.1", silent.port(), 50));
    delete client;
    kova_test::PumpFor(200);  // the time-out must not reach the deleted object (ASan)
}

}  // namespace
