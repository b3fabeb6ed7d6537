// The wire a coding thread sends a video reply over: what each delivery leaves for the UI
// loop (nothing, the rest of a reply, a failure, parked reads), and deliveries racing the
// loop's parks and the connection's end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "server/net/reply_wire.h"

namespace {

// Both ends of a local stream connection; the reading end is `peer`.
struct Pair {
    int server = -1;
    int peer = -1;
    Pair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        server = fds[0];
        peer = fds[1];
    }
    ~Pair() {
        if (server >= 0) ::close(server);
        if (peer >= 0) ::close(peer);
    }
    // Reads exactly `size` bytes (blocking).
    std::vector<uint8_t> Read(size_t size) const {
        std::vector<uint8_t> got(size);
        size_t have = 0;
        while (have < size) {
            const ssize_t n = ::recv(peer, got.data() + have, size - have, 0);
            if (n <= 0) break;
            have += static_cast<size_t>(n);
        }
        got.resize(have);
        return got;
    }
};

std::vector<uint8_t> Bytes(size_t size, int seed) {
    std::vector<uint8_t> b(size);
    for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(seed));
    return b;
}

}  // namespace

TEST(ReplyWireTest, EachDeliveryLeavesTheLoopOnlyWhatItMustDo) {
    const std::vector<uint8_t> reply = Bytes(20000, 3);
    struct Case {
        const char* what;
        bool park;         // the next request came while the reply was coded
        bool fullSocket;   // the peer does not read and the send space is small
        bool peerGone;
        bool shut;         // the session ended while the reply was coded
        bool wantLoop, wantFailed, wantWhole;
    } cases[] = {
        {"a reader that reads", false, false, false, false, false, false, true},
        {"the next request came meanwhile", true, false, false, false, true, false, true},
        {"a full socket", false, true, false, false, true, false, false},
        {"the peer went", false, false, true, false, true, true, false},
        {"the session ended", false, false, false, true, true, true, false},
    };
    for (const Case& k : cases) {
        Pair pair;
        if (k.fullSocket) {
            const int small = 4096;
            ::setsockopt(pair.server, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
            ::setsockopt(pair.peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        }
        CReplyWire wire(pair.server);
        wire.Begin();
        EXPECT_TRUE(wire.IsBusy()) << k.what;
        if (k.park) {
            EXPECT_TRUE(wire.ParkIfBusy()) << k.what;
        }
        if (k.peerGone) {
            ::close(pair.peer);
            pair.peer = -1;
        }
        if (k.shut) wire.Shut();
        std::thread reader;
        std::vector<uint8_t> got;
        if (!k.fullSocket && !k.peerGone && !k.shut) reader = std::thread([&] { got = pair.Read(reply.size()); });
        const CReplyWire::Delivery d = wire.Deliver(reply.data(), reply.size());
        if (reader.joinable()) reader.join();
        EXPECT_FALSE(wire.IsBusy()) << k.what;
        EXPECT_FALSE(wire.ParkIfBusy()) << k.what;
        EXPECT_EQ(d.callLoop, k.wantLoop) << k.what;
        EXPECT_EQ(d.failed, k.wantFailed) << k.what;
        EXPECT_EQ(d.sent == reply.size(), k.wantWhole) << k.what;
        if (k.wantWhole) {
            EXPECT_EQ(got, reply) << k.what;
        }
        if (k.fullSocket) {
            // What the socket took is the reply's beginning; the loop sends the rest.
            EXPECT_GT(d.sent, 0u);
            EXPECT_EQ(pair.Read(d.sent), std::vector<uint8_t>(reply.begin(), reply.begin() + static_cast<long>(d.sent)));
        }
        if (k.shut) {
            // The peer sees the end although the wire, and the descriptor it holds, live on.
            uint8_t byte = 0;
            EXPECT_EQ(::recv(pair.peer, &byte, 1, 0), 0) << k.what;
        }
    }
}

TEST(ReplyWireTest, ADescriptorClosedByTheLoopIsNeverTheOneSentOn) {
    // The loop closes the connection's own descriptor and the number is reused at once; the
    // wire still sends on the connection it was made for.
    Pair pair;
    CReplyWire wire(pair.server);
    ::close(pair.server);
    Pair other;  // likely takes the number just closed
    pair.server = -1;
    wire.Begin();
    const std::vector<uint8_t> reply = Bytes(300, 5);
    const CReplyWire::Delivery d = wire.Deliver(reply.data(), reply.size());
    EXPECT_EQ(d.sent, reply.size());
    EXPECT_EQ(pair.Read(reply.size()), reply);
    uint8_t byte = 0;
    EXPECT_EQ(::recv(other.peer, &byte, 1, MSG_DONTWAIT), -1);  // nothing went astray
}

TEST(ReplyWireConcurrencyTest, EveryParkIsAnsweredByTheDeliveryAndRepliesArriveWhole) {
    // A coding thread delivers replies while the loop parks and a reader takes the bytes: a
    // park that found the reply still coded must always get its call back, or the
    // connection would stall with its next request unread.
    Pair pair;
    CReplyWire wire(pair.server);
    constexpr int kReplies = 400;
    constexpr size_t kSize = 3000;
    std::atomic<int> begun{0};
    std::atomic<int> delivered{0};
    std::vector<char> parked(kReplies), calledBack(kReplies), partial(kReplies);
    std::thread reader([&] {
        for (int i = 0; i < kReplies; ++i) EXPECT_EQ(pair.Read(kSize), Bytes(kSize, i)) << i;
    });
    std::thread coder([&] {
        for (int i = 0; i < kReplies; ++i) {
            while (begun.load() <= i) std::this_thread::yield();
            const std::vector<uint8_t> reply = Bytes(kSize, i);
            const CReplyWire::Delivery d = wire.Deliver(reply.data(), reply.size());
            EXPECT_FALSE(d.failed);
            calledBack[static_cast<size_t>(i)] = d.callLoop;
            partial[static_cast<size_t>(i)] = d.sent < kSize;
            // A slow reader filled the socket: the rest goes out as the loop would send it.
            for (size_t sent = d.sent; sent < kSize;) {
                const ssize_t n = ::send(pair.server, reply.data() + sent, kSize - sent, MSG_NOSIGNAL);
                ASSERT_GT(n, 0);
                sent += static_cast<size_t>(n);
            }
            delivered = i + 1;
        }
    });
    // The loop: starts each reply, then parks at once or after a while, as requests come.
    for (int i = 0; i < kReplies; ++i) {
        wire.Begin();
        begun = i + 1;
        if (i % 3 != 0) parked[static_cast<size_t>(i)] = wire.ParkIfBusy();
        while (delivered.load() <= i) std::this_thread::yield();
    }
    coder.join();
    reader.join();
    for (size_t i = 0; i < parked.size(); ++i)
        EXPECT_EQ(calledBack[i] != 0, parked[i] || partial[i]) << i;
    wire.Shut();
}
