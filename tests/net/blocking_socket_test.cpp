// The blocking client socket: connect, exact reads, the receive time-out, and the stop
// event that ends a wait at once.
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/event.h"
#include "platform/net/async_socket.h"
#include "platform/net/blocking_socket.h"

namespace {

// A plain listening socket that the test accepts from by hand.
class Accepting : public plat::AsyncSocket {};

}  // namespace

TEST(BlockingSocketTest, ConnectsSendsAndReceivesExactly) {
    Accepting listener;
    ASSERT_TRUE(listener.Listen(0, 5));
    plat::BlockingSocket client;
    ASSERT_EQ(client.Connect("127.0.0.1", listener.LocalPort(), 2000), plat::BlockingSocket::Result::Ok);
    plat::AsyncSocket server;
    // Nothing pumps the loop here, so the test polls `Accept` every 10 ms, giving the connection
    // about a second to reach the listener's queue.
    for (int i = 0; i < 100 && !listener.Accept(server); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(server.IsOpen());

    ASSERT_EQ(client.SendAll("hello", 5, 1000), plat::BlockingSocket::Result::Ok);
    char got[5] = {};
    long n = 0;
    // The server's `Receive` returns at most zero until the bytes arrive, so it is retried like
    // the accept above.
    for (int i = 0; i < 100 && n <= 0; ++i) {
        n = server.Receive(got, sizeof got);
        if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(std::string(got, 5), "hello");

    // The two halves arrive 50 ms apart, so `ReceiveAll` has to keep waiting after "ab" and join
    // it with "cd" before it returns Ok.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.Send("ab", 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        server.Send("cd", 2);
    });
    char four[4] = {};
    EXPECT_EQ(client.ReceiveAll(four, 4, 2000), plat::BlockingSocket::Result::Ok);
    later.join();
    EXPECT_EQ(std::string(four, 4), "abcd");

    // After the peer closes, `Receive` reports Closed rather than Ok with zero bytes.
    server.Close();
    size_t count = 0;
    EXPECT_EQ(client.Receive(four, 4, &count, 2000), plat::BlockingSocket::Result::Closed);
    EXPECT_EQ(client.LastError(), "the peer closed the connection");
}

TEST(BlockingSocketTest, WaitsEndByTimeOutOrStopEventAndRefusalsFail) {
    Accepting listener;
    ASSERT_TRUE(listener.Listen(0, 5));
    plat::Event stop;
    plat::BlockingSocket client(&stop);
    ASSERT_EQ(client.Connect("127.0.0.1", listener.LocalPort(), 2000), plat::BlockingSocket::Result::Ok);
    char byte = 0;
    size_t count = 0;
    // No one sends anything, so the 50 ms limit runs out and the result is TimedOut.
    EXPECT_EQ(client.Receive(&byte, 1, &count, 50), plat::BlockingSocket::Result::TimedOut);
    EXPECT_EQ(client.LastError(), "timed out after 50 ms");

    // The event is set from another thread while the client is blocked in `Receive`.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.Set();
    });
    // Without the stop event this would wait a minute.
    EXPECT_EQ(client.Receive(&byte, 1, &count, 60000), plat::BlockingSocket::Result::Stopped);
    EXPECT_EQ(client.LastError(), "stopped");
    stopper.join();
    // The event stays set after the wait above, so a new socket sharing it is stopped before it
    // can connect.
    plat::BlockingSocket stopped(&stop);
    EXPECT_EQ(stopped.Connect("127.0.0.1", listener.LocalPort(), 2000), plat::BlockingSocket::Result::Stopped);
    EXPECT_EQ(stopped.LastError(), "stopped");

    const int closedPort = listener.LocalPort();
    // Once the listener is closed, nothing accepts on its port, so the connect is refused.
    listener.Close();
    plat::BlockingSocket other;
    EXPECT_EQ(other.Connect("127.0.0.1", closedPort, 2000), plat::BlockingSocket::Result::Failed);
    EXPECT_EQ(other.LastError(), "Connection refused");
}
