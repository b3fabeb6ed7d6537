// The asynchronous socket on the UI loop: accept, one read per notification, the end of the
// stream, sends that would block finished by the write notification, a handler that deletes
// its own object, and listen failures that say why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>

#include <memory>
#include <vector>

#include "platform/net/async_socket.h"
#include "tests/net/loopback_client.h"

using kova_test::LoopbackClient;
using kova_test::PumpUntil;

namespace {

// A connection that keeps what it reads and deletes itself when the peer ends.
class EchoLessConnection : public plat::AsyncSocket {
public:
    explicit EchoLessConnection(int* ended) : ended_(ended) {}
    std::vector<uint8_t> received;
    int receives = 0;

protected:
    void OnReceive() override {
        ++receives;
        uint8_t buffer[64];
        const long n = Receive(buffer, sizeof buffer);
        if (n > 0) received.insert(received.end(), buffer, buffer + n);
    }
    void OnClose() override {
        ++*ended_;
        delete this;
    }

private:
    int* ended_;
};

class Listener : public plat::AsyncSocket {
public:
    EchoLessConnection* last = nullptr;
    int ended = 0;

protected:
    void OnAccept() override {
        auto* c = new EchoLessConnection(&ended);
        if (Accept(*c)) last = c;
        else delete c;
    }
};

}  // namespace

TEST(AsyncSocketTest, AcceptsReadsOncePerNotificationAndEndsWithThePeer) {
    Listener listener;
    ASSERT_TRUE(listener.Listen(0, 5));
    ASSERT_GT(listener.LocalPort(), 0);
    const int flags = ::fcntl(listener.fd(), F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC);
    {
        LoopbackClient client(listener.LocalPort());
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(PumpUntil([&] { return listener.last != nullptr; }));
        EXPECT_EQ(listener.last->PeerAddress(), "127.0.0.1");
        std::vector<uint8_t> bytes(200);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
        client.Send(bytes.data(), bytes.size());
        ASSERT_TRUE(PumpUntil([&] { return listener.last->received.size() == 200; }));
        EXPECT_EQ(listener.last->received, bytes);
        // 200 bytes in reads of at most 64: at least four notifications.
        EXPECT_GE(listener.last->receives, 4);
    }
    // The handler deletes its object on the peer's end; nothing touches it afterwards.
    ASSERT_TRUE(PumpUntil([&] { return listener.ended == 1; }));
    kova_test::PumpFor(50);
    EXPECT_EQ(listener.ended, 1);
}

// Ending the sending side lets the peer read the end of the stream while this side still
// reads what the peer sends afterwards.
TEST(AsyncSocketTest, EndingTheSendingSideKeepsReceiving) {
    Listener listener;
    ASSERT_TRUE(listener.Listen(0, 5));
    {
        LoopbackClient client(listener.LocalPort());
        ASSERT_TRUE(client.connected());
        ASSERT_TRUE(PumpUntil([&] { return listener.last != nullptr; }));
        EchoLessConnection* server = listener.last;
        ASSERT_EQ(server->Send("bye", 3), 3);
        server->EndSending();
        EXPECT_TRUE(server->IsOpen());
        std::vector<uint8_t> got;
        ASSERT_TRUE(PumpUntil([&] { return !client.Drain(&got); }));  // the bytes, then the end
        EXPECT_EQ(std::string(got.begin(), got.end()), "bye");
        const uint8_t late[] = {1, 2};
        client.Send(late, sizeof late);
        ASSERT_TRUE(PumpUntil([&] { return server->received.size() == 2; }));
    }
    // The client's end is the server connection's end (its handler deletes it).
    ASSERT_TRUE(PumpUntil([&] { return listener.ended == 1; }));
    plat::AsyncSocket closed;
    closed.EndSending();  // nothing to end: no effect
    EXPECT_FALSE(closed.IsOpen());
}

namespace {

// Sends a large buffer, finishing it from the write notification.
class Sender : public plat::AsyncSocket {
public:
    std::vector<uint8_t> data = std::vector<uint8_t>(8 << 20, 0x5A);
    size_t sent = 0;
    int wouldBlock = 0;
    void Push() {
        while (sent < data.size()) {
            const long n = Send(data.data() + sent, data.size() - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            if (WouldBlock()) ++wouldBlock;
            WantSend(true);
            return;
        }
        WantSend(false);
    }

protected:
    void OnSend() override { Push(); }
};

class SenderListener : public plat::AsyncSocket {
public:
    std::unique_ptr<Sender> sender;

protected:
    void OnAccept() override {
        sender = std::make_unique<Sender>();
        if (!Accept(*sender)) sender.reset();
        else sender->Push();
    }
};

}  // namespace

TEST(AsyncSocketTest, ASendThatWouldBlockIsFinishedByTheWriteNotification) {
    SenderListener listener;
    ASSERT_TRUE(listener.Listen(0, 5));
    LoopbackClient client(listener.LocalPort(), "", 4096);
    ASSERT_TRUE(PumpUntil([&] { return listener.sender != nullptr; }));
    EXPECT_GT(listener.sender->wouldBlock, 0);
    std::vector<uint8_t> got;
    ASSERT_TRUE(PumpUntil([&] {
        client.Drain(&got);
        return got.size() == listener.sender->data.size();
    }, 20000));
    EXPECT_EQ(got, listener.sender->data);
}

TEST(AsyncSocketTest, ListeningOnAPortInUseFailsWithTheReason) {
    plat::AsyncSocket first;
    ASSERT_TRUE(first.Listen(0, 5));
    plat::AsyncSocket second;
    EXPECT_FALSE(second.Listen(first.LocalPort(), 5));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_NE(second.LastError().find("in use"), std::string::npos) << second.LastError();
}
