// Video connections served on connection threads, with the test as both the viewer and the
// server around them: how a connection ends (by its peer, shut by its session, or left when
// the threads stop) and what it reports; a viewer that stops reading; and many connections
// on several threads served while capture writes and sessions end them.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "lib/models/user_list.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "server/net/connection_threads.h"
#include "server/net/remote_video_source.h"
#include "server/net/video_connection.h"
#include "lib/protocol/video_protocol.h"

using video_protocol::ReplyHead;

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes no block resembles another: every frame codes as a large key frame.
Bytes Noise(unsigned seed) {
    Bytes f(kFrameBytes);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& b : f) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    return f;
}

// The server around the connections: four cameras, one viewer account, and what the
// connections reported.
class FakeHost : public CVideoConnection::Host {
public:
    FakeHost() : bank_(nullptr) {
        saved_ = g_nChannels;
        g_nChannels = 4;
        for (int i = 0; i < 18; ++i) bank_.EnableChannel(i, 1);
        const Bytes f = Noise(1);
        for (int i = 0; i < 4; ++i) bank_.DeliverCameraFrame(i, f.data());
        users_.AddUser("alice", "secret", UserAccount::kRemoteView);
        web_.fill(1);
        source_ = std::make_unique<CRemoteVideoSource>(bank_, users_, web_);
    }
    ~FakeHost() override { g_nChannels = saved_; }

    const CRemoteVideoSource& VideoSource() const override { return *source_; }
    bool AdmitViewer(const std::string&, const std::string& name, const std::string& password) override {
        ++checks_;
        return !refuseAll_ && source_->MayView(name, password);
    }
    bool ViewerLoggedIn(const std::string& peer, const std::string& name, std::string* account) override {
        std::lock_guard<std::mutex> hold(lock_);
        *account = name;
        ++viewers_[peer];
        return true;
    }
    void ViewerGone(const std::string& peer, const std::string&) override {
        std::lock_guard<std::mutex> hold(lock_);
        --viewers_[peer];
    }
    void ConnectionEnded(uint64_t id) override {
        std::lock_guard<std::mutex> hold(lock_);
        ended_.push_back(id);
    }

    int Viewers(const std::string& peer) {
        std::lock_guard<std::mutex> hold(lock_);
        return viewers_[peer];
    }
    std::vector<uint64_t> Ended() {
        std::lock_guard<std::mutex> hold(lock_);
        return ended_;
    }
    CChannelBank& Bank() { return bank_; }
    // Every login checked from now on is refused, as while its address is throttled.
    void RefuseAll() { refuseAll_ = true; }
    int Checks() const { return checks_; }

private:
    int saved_ = 0;
    CChannelBank bank_;
    CUserList users_;
    CWebViewFlags web_;
    std::unique_ptr<CRemoteVideoSource> source_;
    std::mutex lock_;
    std::map<std::string, int> viewers_;
    std::vector<uint64_t> ended_;
    std::atomic<bool> refuseAll_{false};
    std::atomic<int> checks_{0};
};

// A local stream connection: the server's end goes to a connection (which serves a duplicate
// of it), the test reads and writes the viewer's end.
struct Link {
    int server = -1;
    int viewer = -1;
    explicit Link(int sendBuffer = 0) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds), 0);
        server = fds[0];
        viewer = fds[1];
        if (sendBuffer > 0) {
            ::setsockopt(server, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
            ::setsockopt(viewer, SOL_SOCKET, SO_RCVBUF, &sendBuffer, sizeof sendBuffer);
        }
    }
    ~Link() {
        if (server >= 0) ::close(server);
        if (viewer >= 0) ::close(viewer);
    }
    // Sends a request, or its bytes from `from` to `to`; false when the stream has ended.
    bool Ask(const char* password, int32_t channel, size_t from = 0, size_t to = video_protocol::kRequestBytes) const {
        uint8_t request[video_protocol::kRequestBytes];
        video_protocol::WriteRequest(request, "alice", password, channel);
        return ::send(viewer, request + from, to - from, MSG_NOSIGNAL) == static_cast<ssize_t>(to - from);
    }
    // Reads `size` bytes, waiting at most `ms` for each part; fewer when the stream ends.
    Bytes Read(size_t size, int ms = 5000) const {
        Bytes got(size);
        size_t have = 0;
        while (have < size) {
            pollfd p{viewer, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0) break;
            const ssize_t n = ::recv(viewer, got.data() + have, size - have, 0);
            if (n <= 0) break;
            have += static_cast<size_t>(n);
        }
        got.resize(have);
        return got;
    }
    // One whole reply; empty when none came.
    Bytes Reply(int ms = 5000) const {
        Bytes head = Read(video_protocol::kHeadBytes, ms);
        ReplyHead h;
        if (!video_protocol::ReadReplyHead(head.data(), head.size(), &h) || h.length < 0) return {};
        const Bytes rest = Read(static_cast<size_t>(h.length) + video_protocol::kTrailBytes, ms);
        if (rest.size() != static_cast<size_t>(h.length) + video_protocol::kTrailBytes) return {};
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    }
    // True when the viewer sees the end of the stream within `ms`.
    bool SeesEnd(int ms = 5000) const {
        for (;;) {
            pollfd p{viewer, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0) return false;
            uint8_t b[4096];
            const ssize_t n = ::recv(viewer, b, sizeof b, 0);
            if (n <= 0) return true;
        }
    }
};

ReplyHead Head(const Bytes& reply) {
    ReplyHead h;
    EXPECT_TRUE(video_protocol::ReadReplyHead(reply.data(), reply.size(), &h));
    return h;
}

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace

TEST(VideoConnectionTest, RequestsAreGatheredAnsweredInOrderAndRefusalsLeaveNothingLarge) {
    FakeHost host;
    CConnectionThreads threads(2);
    ASSERT_TRUE(threads.Start());
    Link link;
    auto c = std::make_shared<CVideoConnection>(host, 7, link.server, "peer");
    ASSERT_TRUE(threads.Add(c));
    // The accepted descriptor closes and its number goes to another connection: the
    // connection goes on over its own, and the other one never gets its replies.
    ::close(link.server);
    link.server = -1;
    const Link other;
    struct Case {
        const char* what;
        const char* password;
        int32_t channel;
        size_t cut;  // the request goes in two writes, cut here (0: one write)
        int32_t imageFlag;
        int32_t replyChannel;
    } cases[] = {
        {"wrong password", "wrong", 0, 0, 0, -1},
        {"title channel", "secret", 16, 0, 0, 16},
        {"beyond the count", "secret", 4, 0, 0, 4},
        {"served", "secret", 1, 0, 1, 1},
        {"cut 100 + 164", "secret", 2, 100, 1, 2},
        {"cut 1 + 263", "secret", 3, 1, 1, 3},
        {"refused after a login", "guess", 1, 0, 0, -1},
    };
    int coded = 0;
    for (const Case& k : cases) {
        if (k.cut == 0) {
            ASSERT_TRUE(link.Ask(k.password, k.channel)) << k.what;
        } else {
            ASSERT_TRUE(link.Ask(k.password, k.channel, 0, k.cut)) << k.what;
            // The first part alone gets nothing.
            EXPECT_TRUE(link.Read(1, 50).empty()) << k.what;
            ASSERT_TRUE(link.Ask(k.password, k.channel, k.cut)) << k.what;
        }
        const Bytes reply = link.Reply();
        ASSERT_FALSE(reply.empty()) << k.what;
        EXPECT_EQ(Head(reply).imageFlag, k.imageFlag) << k.what;
        EXPECT_EQ(Head(reply).channel, k.replyChannel) << k.what;
        if (k.imageFlag == 0) {
            EXPECT_EQ(reply.size(), video_protocol::kNoFrameReplyBytes) << k.what;
        } else {
            ++coded;
        }
        EXPECT_EQ(c->CoderCount(), coded) << k.what;
    }
    // The refused login at the end took back what the earlier one granted.
    EXPECT_EQ(host.Viewers("peer"), 0);
    EXPECT_FALSE(c->LoggedIn());
    EXPECT_TRUE(host.Ended().empty());
    EXPECT_TRUE(other.Read(1, 20).empty());
}

TEST(VideoConnectionTest, AViewerThatLoggedInIsServedWhileItsAddressIsThrottledAndLosesItByAWrongLogin) {
    FakeHost host;
    CConnectionThreads threads(1);
    ASSERT_TRUE(threads.Start());
    Link link;
    auto c = std::make_shared<CVideoConnection>(host, 1, link.server, "peer");
    ASSERT_TRUE(threads.Add(c));
    ASSERT_TRUE(link.Ask("secret", 0));
    ASSERT_EQ(Head(link.Reply()).imageFlag, 1);
    const int checks = host.Checks();
    // Others' guesses block the address: the viewer's own requests are not checked again.
    host.RefuseAll();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(link.Ask("secret", i % 4));
        const Bytes reply = link.Reply();
        EXPECT_EQ(Head(reply).imageFlag, 1) << i;
        EXPECT_EQ(Head(reply).channel, i % 4) << i;
    }
    EXPECT_EQ(host.Checks(), checks);
    EXPECT_EQ(host.Viewers("peer"), 1);
    // Other credentials are checked, and their refusal ends the login: the same password
    // that was good before is now checked (and refused) too.
    ASSERT_TRUE(link.Ask("guess", 0));
    EXPECT_EQ(Head(link.Reply()).channel, video_protocol::kRefused);
    EXPECT_EQ(host.Viewers("peer"), 0);
    ASSERT_TRUE(link.Ask("secret", 0));
    EXPECT_EQ(Head(link.Reply()).channel, video_protocol::kRefused);
    EXPECT_EQ(host.Checks(), checks + 2);
}

// Requests sent back to back and cut into network segments: each is answered, in order; no
// byte of one is taken for debris.
TEST(VideoConnectionTest, SixteenRequestsInOneWriteCutAtSegmentSizesAreEachAnswered) {
    FakeHost host;
    Link link;
    CVideoConnection c(host, 1, link.server, "peer");
    Bytes stream;
    // Channels from 20 on are not served: short replies that name the channel.
    for (int i = 0; i < 16; ++i) {
        uint8_t request[video_protocol::kRequestBytes];
        video_protocol::WriteRequest(request, "alice", "secret", 20 + i);
        stream.insert(stream.end(), request, request + sizeof request);
    }
    constexpr size_t kSegment = 1448;
    for (size_t at = 0; at < stream.size(); at += kSegment) {
        const size_t n = std::min(kSegment, stream.size() - at);
        ASSERT_EQ(::send(link.viewer, stream.data() + at, n, MSG_NOSIGNAL), static_cast<ssize_t>(n));
        // The connection reads what this segment brought, as its thread would.
        int waiting = 0;
        while (::ioctl(link.server, FIONREAD, &waiting) == 0 && waiting > 0)
            ASSERT_EQ(c.OnReady(), CVideoConnection::Wait::Read);
    }
    for (int i = 0; i < 16; ++i) {
        const Bytes reply = link.Reply(1000);
        ASSERT_EQ(reply.size(), video_protocol::kNoFrameReplyBytes) << i;
        EXPECT_EQ(Head(reply).channel, 20 + i) << i;
    }
    c.Finish();
}

TEST(VideoConnectionTest, AnEndIsReportedOnlyWhenTheSessionDidNotCauseItAndTheLoginIsGivenBackOnce) {
    struct Case {
        const char* what;
        bool login;
        enum { PeerCloses, SessionShuts, ThreadsStop } how;
        bool reported;
    } cases[] = {
        {"the peer closes after a login", true, Case::PeerCloses, true},
        {"the peer closes before a login", false, Case::PeerCloses, true},
        {"the session shuts it", true, Case::SessionShuts, false},
        {"the threads stop with it", true, Case::ThreadsStop, false},
    };
    FakeHost host;
    uint64_t id = 0;
    for (const Case& k : cases) {
        ++id;
        const size_t endedBefore = host.Ended().size();
        CConnectionThreads threads(1);
        ASSERT_TRUE(threads.Start());
        auto link = std::make_unique<Link>();
        auto c = std::make_shared<CVideoConnection>(host, id, link->server, "peer");
        ASSERT_TRUE(threads.Add(c));
        if (k.login) {
            ASSERT_TRUE(link->Ask("secret", 0)) << k.what;
            ASSERT_FALSE(link->Reply().empty()) << k.what;
            EXPECT_EQ(host.Viewers("peer"), 1) << k.what;
        }
        switch (k.how) {
            case Case::PeerCloses:
                ::close(link->viewer);
                link->viewer = -1;
                ASSERT_TRUE(WaitFor([&] { return host.Ended().size() > endedBefore; })) << k.what;
                break;
            case Case::SessionShuts:
                c->Shut();
                EXPECT_TRUE(link->SeesEnd()) << k.what;
                ASSERT_TRUE(WaitFor([&] { return c.use_count() == 1; })) << k.what;  // its thread let go
                break;
            case Case::ThreadsStop:
                threads.Stop();
                EXPECT_EQ(c.use_count(), 1) << k.what;
                break;
        }
        threads.Stop();
        const std::vector<uint64_t> all = host.Ended();
        const std::vector<uint64_t> ended(all.begin() + static_cast<long>(endedBefore), all.end());
        EXPECT_EQ(ended, k.reported ? std::vector<uint64_t>{id} : std::vector<uint64_t>{}) << k.what;
        EXPECT_EQ(host.Viewers("peer"), 0) << k.what;
    }
}

TEST(VideoConnectionTest, AViewerThatStopsReadingLeavesItsRequestsWaitingAndIsServedOnceItReads) {
    FakeHost host;
    CConnectionThreads threads(1);
    ASSERT_TRUE(threads.Start());
    Link link(8192);
    auto c = std::make_shared<CVideoConnection>(host, 1, link.server, "peer");
    ASSERT_TRUE(threads.Add(c));
    // Noise codes into key frames of about 100 KB: far more than the socket holds.
    constexpr int kRequests = 6;
    for (int i = 0; i < kRequests; ++i) {
        const Bytes f = Noise(static_cast<unsigned>(i + 10));
        host.Bank().DeliverCameraFrame(0, f.data());
        ASSERT_TRUE(link.Ask("secret", 0));
    }
    // A reply waits for send space: the connection is busy, never idle.
    ASSERT_TRUE(WaitFor([&] { return !c->IsIdle(plat::TickCount() + 1000000u, 1, 1); }));
    int served = 0;
    for (int i = 0; i < kRequests; ++i) {
        const Bytes reply = link.Reply();
        ASSERT_FALSE(reply.empty()) << i;
        EXPECT_EQ(Head(reply).imageFlag, 1) << i;
        ++served;
    }
    EXPECT_EQ(served, kRequests);
    EXPECT_TRUE(WaitFor([&] { return c->IsIdle(plat::TickCount() + 1000000u, 1, 1); }));
}

TEST(VideoConnectionConcurrencyTest, ConnectionsOnSeveralThreadsAreServedWhileCaptureWritesAndSessionsEndThem) {
    FakeHost host;
    CConnectionThreads threads(3);
    ASSERT_TRUE(threads.Start());
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        const Bytes a = Noise(3), b = Noise(4);
        for (int n = 0; !stop; ++n) {
            host.Bank().DeliverCameraFrame(n % 4, (n & 1) ? a.data() : b.data());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    constexpr int kViewers = 9;
    std::vector<std::unique_ptr<Link>> links;
    std::vector<std::shared_ptr<CVideoConnection>> connections;
    for (int i = 0; i < kViewers; ++i) {
        links.push_back(std::make_unique<Link>());
        connections.push_back(
            std::make_shared<CVideoConnection>(host, static_cast<uint64_t>(i), links.back()->server, "peer"));
        ASSERT_TRUE(threads.Add(connections.back()));
    }
    std::atomic<int> whole{0}, broken{0};
    std::vector<std::thread> viewers;
    for (int i = 0; i < kViewers; ++i)
        viewers.emplace_back([&, i] {
            const Link& link = *links[static_cast<size_t>(i)];
            for (int r = 0; r < 20; ++r) {
                // A connection shut meanwhile ends the viewer's stream.
                if (!link.Ask("secret", r % 4)) return;
                const Bytes reply = link.Reply();
                if (reply.empty()) return;
                ReplyHead h;
                const bool ok = video_protocol::ReadReplyHead(reply.data(), reply.size(), &h) && h.imageFlag == 1 &&
                                h.channel == r % 4 &&
                                reply.size() == video_protocol::kNoFrameReplyBytes + static_cast<size_t>(h.length);
                (ok ? whole : broken)++;
            }
        });
    // Every third session ends its connection while it is being served.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int i = 0; i < kViewers; i += 3) connections[static_cast<size_t>(i)]->Shut();
    for (std::thread& t : viewers) t.join();
    stop = true;
    capture.join();
    threads.Stop();
    EXPECT_EQ(broken.load(), 0);
    // The untouched connections got all their replies.
    EXPECT_GE(whole.load(), 20 * (kViewers - kViewers / 3));
    EXPECT_TRUE(host.Ended().empty());
    EXPECT_EQ(host.Viewers("peer"), 0);
}
