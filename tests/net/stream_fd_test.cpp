// A connection thread's own descriptor of a socket: it outlives the descriptor it was made
// from (whose number the system may give to another socket), reads and sends without waiting,
// tells "nothing now" from "ended", never raises SIGPIPE, and its shutdown ends the socket for
// every descriptor of it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/net/send_what_fits.h"
#include "platform/net/stream_fd.h"
#include "tests/net/socket_pair.h"

namespace {

using plat::StreamFd;

using StreamPair = kova_test::SocketPair;

TEST(StreamFdTest, OutlivesTheDescriptorItWasMadeFrom) {
    StreamPair p;
    StreamFd own(p.a);
    ASSERT_GE(own.fd(), 0);
    EXPECT_NE(p.a, own.fd());
    EXPECT_TRUE(::fcntl(own.fd(), F_GETFD) & FD_CLOEXEC);
    ::close(p.a);
    // The old number, given to another socket, is not what the duplicate talks on.
    StreamPair other;
    ASSERT_EQ(5, own.Send("hello", 5));
    char got[8] = {};
    ASSERT_EQ(5, ::recv(p.b, got, sizeof got, 0));
    EXPECT_STREQ("hello", got);
    char stray;
    EXPECT_EQ(-1, ::recv(other.b, &stray, 1, MSG_DONTWAIT));
    p.a = -1;
}

TEST(StreamFdTest, ReceiveTellsNothingNowFromTheEnd) {
    StreamPair p;
    StreamFd own(p.a);
    char buffer[16];
    // The socket itself blocks; the read does not.
    EXPECT_EQ(0, own.Receive(buffer, sizeof buffer));
    ASSERT_EQ(3, ::send(p.b, "abc", 3, 0));
    EXPECT_EQ(3, own.Receive(buffer, sizeof buffer));
    EXPECT_EQ(0, own.Receive(buffer, sizeof buffer));
    ::shutdown(p.b, SHUT_WR);
    EXPECT_EQ(-1, own.Receive(buffer, sizeof buffer));
}

TEST(StreamFdTest, SendStopsWhenFullAndFailsWithoutASignalWhenThePeerIsGone) {
    StreamPair p;
    StreamFd own(p.a);
    const std::vector<char> chunk(65536, 'x');
    long total = 0;
    long n;
    while ((n = own.Send(chunk.data(), chunk.size())) > 0) total += n;
    EXPECT_EQ(0, n);  // full: wait for send space
    EXPECT_GT(total, 0);
    ::close(p.b);
    p.b = -1;
    // A SIGPIPE would end the test program here.
    EXPECT_EQ(-1, own.Send(chunk.data(), 1));
}

// The one loop behind every sender that keeps what is left: it goes on after short sends,
// stops when the socket takes nothing more now, and tells a failure from a full socket.
TEST(SendWhatFits, GoesOnAfterShortSendsUntilFullOrFailed) {
    struct Case {
        const char* what;
        std::vector<long> answers;  // what each send returns, capped at what is left
        long result;
    } cases[] = {
        {"taken at once", {10}, 10},
        {"short sends", {3, 3, 3, 3}, 10},
        {"full after some", {4, 0}, 4},
        {"full at once", {0}, 0},
        {"failed after some", {4, -1}, -1},
        {"failed at once", {-1}, -1},
    };
    const char bytes[10] = {};
    for (const Case& c : cases) {
        size_t call = 0;
        size_t offered = 0;
        const long got = plat::SendWhatFits(bytes, sizeof bytes, [&](const uint8_t* at, size_t left) -> long {
            EXPECT_EQ(at, reinterpret_cast<const uint8_t*>(bytes) + offered) << c.what;
            EXPECT_LT(call, c.answers.size()) << c.what << ": asked again after the end";
            const long n = call < c.answers.size() ? std::min<long>(c.answers[call++], static_cast<long>(left)) : -1;
            if (n > 0) offered += static_cast<size_t>(n);
            return n;
        });
        EXPECT_EQ(got, c.result) << c.what;
    }
    EXPECT_EQ(plat::SendWhatFits(bytes, 0, [](const uint8_t*, size_t) -> long { return -1; }), 0) << "nothing to send";

    StreamPair p;
    StreamFd own(p.a);
    const std::vector<char> big(8 << 20, 'x');
    const long sent = own.SendWhatFits(big.data(), big.size());
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, static_cast<long>(big.size())) << "a socket that is not read fills up";
    EXPECT_EQ(own.SendWhatFits(big.data(), 1), 0);
    ::close(p.b);
    p.b = -1;
    EXPECT_EQ(own.SendWhatFits(big.data(), 1), -1);
}

TEST(StreamFdTest, ShutdownEndsTheSocketForEveryDescriptor) {
    StreamPair p;
    StreamFd own(p.a);
    own.Shutdown();
    char c;
    // The peer reads the end though the first descriptor is still open.
    EXPECT_EQ(0, ::recv(p.b, &c, 1, 0));
    EXPECT_EQ(-1, own.Receive(&c, 1));
}

TEST(StreamFdTest, NoDescriptorIsAnEndedConnection) {
    StreamFd none(-1);
    EXPECT_EQ(-1, none.fd());
    char c = 0;
    EXPECT_EQ(-1, none.Receive(&c, 1));
    EXPECT_EQ(-1, none.Send(&c, 1));
    none.Shutdown();
}

}  // namespace
