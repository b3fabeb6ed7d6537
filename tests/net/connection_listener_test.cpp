// The listener every port uses, with a small policy of the test's own: a newcomer it refuses
// sees the end at once while others from other addresses are kept; one it admits at the limit
// pushes out the one the policy names; a second port feeds the same set (and its limits); a
// sweep ends each expired connection once, even when ending one ends another; CloseAll ends
// every peer and the listening.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/connection_listener.h"
#include "tests/net/loopback_client.h"

using kova_test::LoopbackClient;
using kova_test::PumpUntil;

namespace {

class TestListener;

class HeldSocket : public plat::AsyncSocket {
public:
    HeldSocket(TestListener& listener, int serial) : listener_(listener), serial_(serial) {}
    int Serial() const { return serial_; }
    bool expired = false;
    // Ending this one also ends the connection with this serial (0: none).
    int takesAlong = 0;

protected:
    void OnReceive() override {
        uint8_t buffer[16];
        (void)Receive(buffer, sizeof buffer);
    }
    void OnClose() override;

private:
    TestListener& listener_;
    int serial_;
};

// At most `perAddress` from one address; when `total` are held, the oldest makes room.
class TestListener : public plat::ConnectionListener<HeldSocket> {
public:
    size_t perAddress = 1;
    size_t total = 2;
    std::map<int, int> evictions;  // by serial
    int nextSerial = 1;

    ~TestListener() override { CloseAll(); }
    void SweepNow() { Sweep(plat::TickCount()); }
    HeldSocket* Find(int serial) {
        for (const auto& c : Connections())
            if (c->Serial() == serial) return c.get();
        return nullptr;
    }
    std::vector<int> Serials() const {
        std::vector<int> serials;
        for (const auto& c : Connections()) serials.push_back(c->Serial());
        return serials;
    }

protected:
    std::shared_ptr<HeldSocket> MakeConnection() override { return std::make_shared<HeldSocket>(*this, nextSerial++); }
    Verdict Admit(const HeldSocket& newcomer) override {
        size_t same = 0;
        for (const auto& c : Connections()) same += c->PeerAddress() == newcomer.PeerAddress() ? 1 : 0;
        if (same >= perAddress) return {};
        if (ConnectionCount() < total) return {true, nullptr};
        return {true, Connections().front().get()};
    }
    bool Expired(const HeldSocket& connection, plat::Tick) const override { return connection.expired; }
    void Evict(HeldSocket& connection) override {
        ++evictions[connection.Serial()];
        const int along = connection.takesAlong;
        Remove(&connection);
        if (along != 0) Remove(Find(along));
    }
};

void HeldSocket::OnClose() { listener_.Remove(this); }

// A second port whose connections join the test listener's set.
class SidePort : public plat::AsyncSocket {
public:
    explicit SidePort(TestListener& set) : set_(set) {}

protected:
    void OnAccept() override {
        set_.AcceptPending(*this, [this] { return std::make_shared<HeldSocket>(set_, 100 + set_.nextSerial++); });
    }

private:
    TestListener& set_;
};

// Connections waiting in the accept queue of the listening socket `fd` (-1 when unknown).
int Pending(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return -1;
    return static_cast<int>(info.tcpi_unacked);  // a listener's queue length
}

// Waits, without running the loop, until `count` connections wait on `fd`.
bool WaitPending(int fd, int count) {
    for (int i = 0; i < 5000 && Pending(fd) < count; ++i) ::usleep(1000);
    return Pending(fd) == count;
}

bool StaysOpen(LoopbackClient& client) {
    std::vector<uint8_t> ignored;
    return client.Drain(&ignored);
}

TEST(ConnectionListenerTest, RefusesPushesOutAndNeverShutsOutAnotherAddress) {
    TestListener listener;
    ASSERT_TRUE(listener.Listen(0, 5));
    LoopbackClient first(listener.LocalPort(), "127.0.0.2");
    ASSERT_TRUE(PumpUntil([&] { return listener.ConnectionCount() == 1; }));

    // A second one from the same address is over its limit: closed at once.
    LoopbackClient again(listener.LocalPort(), "127.0.0.2");
    EXPECT_TRUE(again.SeesEnd());
    LoopbackClient other(listener.LocalPort(), "127.0.0.3");
    ASSERT_TRUE(PumpUntil([&] { return listener.ConnectionCount() == 2; }));
    EXPECT_TRUE(StaysOpen(first));

    // Full: the newcomer of a third address takes the oldest one's place.
    LoopbackClient third(listener.LocalPort(), "127.0.0.4");
    EXPECT_TRUE(first.SeesEnd());
    ASSERT_TRUE(PumpUntil([&] { return listener.Serials() == std::vector<int>{3, 4}; }));
    EXPECT_TRUE(StaysOpen(other));
    EXPECT_TRUE(StaysOpen(third));
    EXPECT_EQ((std::map<int, int>{{1, 1}}), listener.evictions);
}

TEST(ConnectionListenerTest, ASecondPortSharesTheSetAndItsLimits) {
    TestListener listener;
    SidePort side(listener);
    ASSERT_TRUE(listener.Listen(0, 5));
    ASSERT_TRUE(side.Listen(0, 5));
    LoopbackClient main(listener.LocalPort(), "127.0.0.2");
    ASSERT_TRUE(PumpUntil([&] { return listener.ConnectionCount() == 1; }));
    // The address holds its one connection already, on the other port.
    LoopbackClient sameAddress(side.LocalPort(), "127.0.0.2");
    EXPECT_TRUE(sameAddress.SeesEnd());
    LoopbackClient sideClient(side.LocalPort(), "127.0.0.3");
    ASSERT_TRUE(PumpUntil([&] { return listener.ConnectionCount() == 2; }));
    EXPECT_GT(listener.Serials().back(), 100);

    // Its connections end through the set as the others do.
    ::shutdown(sideClient.fd(), SHUT_WR);
    ASSERT_TRUE(PumpUntil([&] { return listener.ConnectionCount() == 1; }));
    EXPECT_TRUE(StaysOpen(main));
}

// A hundred connects, as fast as the backlog of five lets them in: each burst that fills the
// backlog is taken whole on the loop's next wake, on the listener's own port and on a second
// port of its set alike, so no connect waits in a full backlog for the client's retry.
TEST(ConnectionListenerTest, OneWakeTakesEveryPendingConnection) {
    TestListener listener;
    SidePort side(listener);
    listener.perAddress = listener.total = 200;
    ASSERT_TRUE(listener.Listen(0, 5));
    ASSERT_TRUE(side.Listen(0, 5));
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int burst = 0; burst < 20; ++burst) {
        plat::AsyncSocket& port = burst % 2 == 0 ? static_cast<plat::AsyncSocket&>(listener) : side;
        for (int i = 0; i < 5; ++i)
            clients.push_back(std::make_unique<LoopbackClient>(port.LocalPort(), "127.0.0." + std::to_string(2 + i)));
        ASSERT_TRUE(WaitPending(port.fd(), 5)) << burst;
        QCoreApplication::processEvents();
        ASSERT_EQ(listener.ConnectionCount(), static_cast<size_t>(5 * (burst + 1))) << burst;
    }
    for (const auto& c : clients) EXPECT_TRUE(StaysOpen(*c));
}

TEST(ConnectionListenerTest, ASweepEndsEachExpiredConnectionOnce) {
    TestListener listener;
    listener.perAddress = listener.total = 4;
    ASSERT_TRUE(listener.Listen(0, 5));
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(listener.LocalPort()));
        ASSERT_TRUE(PumpUntil([&] { return listener.ConnectionCount() == static_cast<size_t>(i + 1); }));
    }
    // Both 1 and 3 are over; ending 1 ends 3 with it, and 3 is not ended a second time.
    listener.Find(1)->expired = true;
    listener.Find(1)->takesAlong = 3;
    listener.Find(3)->expired = true;
    listener.SweepNow();
    EXPECT_EQ((std::map<int, int>{{1, 1}}), listener.evictions);
    EXPECT_EQ(std::vector<int>{2}, listener.Serials());
    EXPECT_TRUE(clients[0]->SeesEnd());
    EXPECT_TRUE(clients[2]->SeesEnd());
    EXPECT_TRUE(StaysOpen(*clients[1]));

    listener.SweepNow();
    EXPECT_EQ(std::vector<int>{2}, listener.Serials());
}

TEST(ConnectionListenerTest, CloseAllEndsEveryPeerAndTheListening) {
    TestListener listener;
    ASSERT_TRUE(listener.Listen(0, 5));
    const int port = listener.LocalPort();
    LoopbackClient a(port, "127.0.0.2");
    LoopbackClient b(port, "127.0.0.3");
    ASSERT_TRUE(PumpUntil([&] { return listener.ConnectionCount() == 2; }));
    listener.CloseAll();
    EXPECT_EQ(0u, listener.ConnectionCount());
    EXPECT_FALSE(listener.IsOpen());
    EXPECT_TRUE(a.SeesEnd());
    EXPECT_TRUE(b.SeesEnd());
    EXPECT_FALSE(LoopbackClient(port).connected());
    EXPECT_TRUE(listener.evictions.empty());
}

}  // namespace
