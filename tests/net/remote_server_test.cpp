// The remote video server over loopback, with the test as the viewer: refusals, replies
// byte-identical to a reference coder on the same frames, one chain per connection, the
// playback channel's time, requests cut over reads, damaged requests, a viewer that stops
// reading, connection limits and connections that never log in, the login throttle and what
// counts as a guess, idle connections, start and stop.
#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "lib/models/user_list.h"
#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "server/net/remote_server.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"
#include "server/net/video_reply_coder.h"
#include "temp_dir.h"
#include "tests/dayfiles/recording_maker.h"
#include "tests/net/loopback_client.h"
#include "tests/net/net_server_fixture.h"

using kova_test::LoopbackClient;
using kova_test::PumpUntil;
using video_protocol::ReplyHead;

namespace {

using Frame = std::vector<uint8_t>;

Frame Scene(int n) { return kova_test::ScenePicture(n); }

Frame Noise(unsigned seed) {
    std::mt19937 random(seed);
    Frame f(kFrameBytes);
    for (uint8_t& b : f) b = static_cast<uint8_t>(random());
    return f;
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string RemoteLog() { return kova_test::ReadWholeFile(plat::JoinPath(plat::DataFolder(), "Remote.log")); }

class RemoteServerTest : public kova_test::NetServerTest {
protected:
    RemoteServerTest() : NetServerTest(4) {}
    void SetUp() override {
        NetServerTest::SetUp();
        for (int i = 0; i < 18; ++i) bank_->EnableChannel(i, 1);
        for (int i = 0; i < 4; ++i) Store(i, Scene(i * 10));
        users_.AddUser("alice", "secret", UserAccount::kRemoteView);
        users_.AddUser("setter", "pw", UserAccount::kRemoteSetup);
    }

    // The video port alone.
    void StartServer(RemoteServerOptions options = RemoteServerOptions()) {
        StartRemote(options, false);
        port_ = remote_->VideoPort();
        ASSERT_GT(port_, 0);
    }

    void Store(int channel, const Frame& f) { bank_->DeliverCameraFrame(channel, f.data()); }

    // One request and its reply.
    Frame Ask(LoopbackClient& c, const std::string& name, const std::string& password, int32_t channel) {
        c.SendRequest(name, password, channel);
        Frame reply;
        EXPECT_TRUE(c.ReadReply(&reply)) << name << " channel " << channel;
        return reply;
    }

    int port_ = 0;
};

// What the reference coder makes of `frames`, in order, as key interval 32 and quality 50.
std::vector<Frame> ReferenceReplies(const std::vector<Frame>& frames, std::vector<FrameCodecHeader>* headers) {
    CBlockFrameCodec coder;
    coder.SetKeyInterval(32);
    coder.SetQuality(50);
    std::vector<Frame> out;
    for (const Frame& f : frames) {
        Frame data(video_protocol::kMaxCodedBytes);
        FrameCodecHeader h{};
        int n = 0;
        EXPECT_TRUE(coder.Encode(&h, f.data(), data.data(), static_cast<int>(data.size()), &n));
        data.resize(static_cast<size_t>(n));
        out.push_back(data);
        headers->push_back(h);
    }
    return out;
}

}  // namespace

TEST_F(RemoteServerTest, RefusedAndUnservedRequestsGetTheShortReplyAndTheConnectionStays) {
    StartServer();
    web_[2] = 0;
    bank_->EnableChannel(1, 0);
    struct Case {
        const char* what;
        const char* name;
        const char* password;
        int32_t channel;
        int32_t replyChannel;
    } cases[] = {
        {"wrong password", "alice", "wrong", 0, -1},
        {"unknown user", "mallory", "secret", 0, -1},
        {"no view right", "setter", "pw", 0, -1},
        {"empty login", "", "", 0, -1},
        {"title channel", "alice", "secret", 16, 16},
        {"beyond the channel count", "alice", "secret", 4, 4},
        {"beyond sixteen", "alice", "secret", 18, 18},
        {"negative", "alice", "secret", -5, -5},
        {"huge", "alice", "secret", INT_MAX, INT_MAX},
        {"disabled slot", "alice", "secret", 1, 1},
        {"web flag off", "alice", "secret", 2, 2},
    };
    LoopbackClient c(port_);
    for (const Case& k : cases) {
        const Frame reply = Ask(c, k.name, k.password, k.channel);
        ASSERT_EQ(reply.size(), 263u) << k.what;
        const ReplyHead h = LoopbackClient::Head(reply);
        EXPECT_EQ(h.imageFlag, 0) << k.what;
        EXPECT_EQ(h.alarmFlag, 0) << k.what;
        EXPECT_EQ(h.channel, k.replyChannel) << k.what;
        EXPECT_EQ(h.length, 0) << k.what;
    }
    // The playback slot (slot 5 with four channels) disabled: channel 17 is not served.
    bank_->EnableChannel(5, 0);
    EXPECT_EQ(LoopbackClient::Head(Ask(c, "alice", "secret", 17)).imageFlag, 0);
    // Nothing large was made for refusals and unserved channels.
    EXPECT_EQ(remote_->CoderCount(), 0);
    // The same connection is still served.
    EXPECT_EQ(LoopbackClient::Head(Ask(c, "alice", "secret", 0)).imageFlag, 1);
    EXPECT_EQ(remote_->CoderCount(), 1);
}

TEST_F(RemoteServerTest, RepliesAreByteIdenticalToAReferenceCoderAndEachConnectionHasItsOwnChain) {
    StartServer();
    const std::vector<Frame> frames = {Scene(1), Scene(2), Scene(3), Noise(7)};
    std::vector<FrameCodecHeader> headers;
    const std::vector<Frame> expected = ReferenceReplies(frames, &headers);

    LoopbackClient a(port_), b(port_);
    for (size_t i = 0; i < frames.size(); ++i) {
        Store(0, frames[i]);
        const Frame reply = Ask(a, "alice", "secret", 0);
        const ReplyHead h = LoopbackClient::Head(reply);
        ASSERT_EQ(h.imageFlag, 1) << i;
        EXPECT_EQ(h.name, "CH1");
        EXPECT_EQ(h.channel, 0);
        ASSERT_EQ(h.length, static_cast<int32_t>(expected[i].size())) << i;
        ASSERT_EQ(reply.size(), 263 + expected[i].size());
        EXPECT_EQ(std::memcmp(reply.data() + 88, &headers[i], 164), 0) << "header of frame " << i;
        EXPECT_TRUE(std::equal(expected[i].begin(), expected[i].end(), reply.begin() + 260)) << "data of frame " << i;
        EXPECT_EQ(reply[260 + expected[i].size()] | reply[261 + expected[i].size()] | reply[262 + expected[i].size()], 0);
        // The time of a live channel is now.
        const time_t now = std::time(nullptr);
        EXPECT_EQ(h.time.wYear, static_cast<uint16_t>(std::localtime(&now)->tm_year + 1900));
        if (i == 1) {
            // A second viewer joining now starts its own chain with a key frame, and does
            // not move the first viewer's chain (checked by the next frames above).
            const ReplyHead hb = LoopbackClient::Head(Ask(b, "alice", "secret", 0));
            EXPECT_EQ(hb.header.keyFrame, 1);
        }
    }
    EXPECT_EQ(headers[0].keyFrame, 1);
    EXPECT_EQ(headers[2].keyFrame, 0);  // the chain goes on in deltas
}

TEST_F(RemoteServerTest, ChannelSeventeenCarriesThePlaybackFrameAndItsRecordedTime) {
    kova_test::TempDir dir;
    const std::string recording = dir.file("play.QDR");
    ASSERT_TRUE(kova_test::MakeRecording(recording, 12, 6));
    ASSERT_TRUE(bank_->OpenPlayback(recording));
    bank_->GetPlayback().SetStep(3);
    for (int tick = 0; tick < 6; ++tick) bank_->AdvanceRotation(tick);  // one playback turn: frame 3
    StartServer();
    LoopbackClient c(port_);
    const Frame reply = Ask(c, "alice", "secret", 17);
    const ReplyHead h = LoopbackClient::Head(reply);
    ASSERT_EQ(h.imageFlag, 1);
    EXPECT_EQ(h.channel, 17);
    EXPECT_EQ(h.name, bank_->GetCamera(5)->GetName());
    const plat::SYSTEMTIME recorded = kova_test::TestTime(3);
    EXPECT_EQ(std::memcmp(&h.time, &recorded, sizeof recorded), 0);

    // The coded picture is the playback slot's picture.
    Frame slot(kFrameBytes);
    bank_->GetCamera(5)->CopyFrame(slot.data());
    std::vector<FrameCodecHeader> headers;
    const std::vector<Frame> expected = ReferenceReplies({slot}, &headers);
    ASSERT_EQ(h.length, static_cast<int32_t>(expected[0].size()));
    EXPECT_TRUE(std::equal(expected[0].begin(), expected[0].end(), reply.begin() + 260));
}

TEST_F(RemoteServerTest, ARequestCutOverReadsIsServed) {
    StartServer();
    LoopbackClient c(port_);
    uint8_t request[264];
    video_protocol::WriteRequest(request, "alice", "secret", 3);
    c.Send(request, 100);
    kova_test::PumpFor(50);
    c.Send(request + 100, 164);
    Frame reply;
    ASSERT_TRUE(c.ReadReply(&reply));
    EXPECT_EQ(LoopbackClient::Head(reply).imageFlag, 1);
    EXPECT_EQ(LoopbackClient::Head(reply).channel, 3);
}

TEST_F(RemoteServerTest, DamagedRequestsNeverHarmTheServerAndAWholeRequestIsServedAfterThem) {
    RemoteServerOptions options;
    options.throttle.maxFailures = 1000;  // the noise fails logins on purpose
    StartServer(options);
    std::mt19937 random(99);
    auto noise = [&](size_t n) {
        Frame f(n);
        for (uint8_t& b : f) b = static_cast<uint8_t>(random());
        return f;
    };
    uint8_t unterminated[264];
    video_protocol::WriteRequest(unterminated, "alice", "secret", 0);
    std::memset(unterminated + 8, 'a', 64);  // name and password without their NULs
    struct Case {
        const char* what;
        Frame bytes;
    } cases[] = {
        {"one byte", noise(1)},
        {"short", noise(100)},
        {"all but one", noise(263)},
        {"one over", noise(265)},
        {"long", noise(1000)},
        {"random whole", noise(264)},
        {"zeros", Frame(264, 0)},
        {"texts without NUL", Frame(unterminated, unterminated + 264)},
    };
    for (const Case& k : cases) {
        LoopbackClient c(port_);
        // Damage padded to whole requests: no byte is dropped, so the stream stays in step.
        Frame bytes = k.bytes;
        bytes.resize((bytes.size() + 263) / 264 * 264, 0);
        c.Send(bytes.data(), bytes.size());
        // Each request's worth of damage is answered, with a refusal or no frame.
        for (size_t i = 0; i < bytes.size() / 264; ++i) {
            Frame reply;
            ASSERT_TRUE(c.ReadReply(&reply)) << k.what;
            EXPECT_EQ(LoopbackClient::Head(reply).imageFlag, 0) << k.what;
        }
        c.SendRequest("alice", "secret", 1);
        Frame reply;
        ASSERT_TRUE(c.ReadReply(&reply)) << k.what;
        EXPECT_EQ(LoopbackClient::Head(reply).imageFlag, 1) << k.what;
    }
    // The cases' clients went (the server sees the last close on its own time, which on a
    // loaded machine can take seconds), the server stays.
    EXPECT_TRUE(PumpUntil([&] { return remote_->ConnectionCount() == 0u; }, 30000)) << remote_->ConnectionCount();
}

TEST_F(RemoteServerTest, AViewerThatStopsReadingCostsNoCpuAndIsServedOnceItReads) {
    StartServer();
    // Capture keeps changing the picture to noise, so every reply is large.
    std::atomic<bool> stop{false};
    std::thread capture([&] {
        const Frame a = Noise(1), b = Noise(2);
        for (int n = 0; !stop; ++n) {
            Store(0, (n & 1) ? a : b);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    constexpr int kRequests = 60;
    LoopbackClient c(port_, "", 4096);
    uint8_t request[264];
    video_protocol::WriteRequest(request, "alice", "secret", 0);
    for (int i = 0; i < kRequests; ++i) c.Send(request, sizeof request);
    kova_test::PumpFor(1000);  // the server answers until the socket buffers are full
    stop = true;
    capture.join();

    timespec before{}, after{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    kova_test::PumpFor(500);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    const double cpu = static_cast<double>(after.tv_sec - before.tv_sec) + (after.tv_nsec - before.tv_nsec) / 1e9;
    int queued = 0;
    ASSERT_EQ(::ioctl(c.fd(), FIONREAD, &queued), 0);
    // A loop spinning on the stalled socket would use the whole half second.
    EXPECT_LT(cpu, 0.25);

    size_t total = 0;
    for (int i = 0; i < kRequests; ++i) {
        Frame reply;
        ASSERT_TRUE(c.ReadReply(&reply, 10000)) << i;
        EXPECT_EQ(LoopbackClient::Head(reply).imageFlag, 1);
        total += reply.size();
    }
    // The server really was held up by the viewer: far less was waiting than it answered.
    EXPECT_LT(static_cast<size_t>(queued), total);
    EXPECT_EQ(LoopbackClient::Head(Ask(c, "alice", "secret", 1)).imageFlag, 1);
}

TEST_F(RemoteServerTest, ConnectionsOverTheLimitsAreClosedAtAccept) {
    StartServer();
    const RemoteServerOptions limits;
    ASSERT_EQ(limits.maxSessions, 128);
    ASSERT_EQ(limits.maxSessionsPerPeer, 32);
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    // Thirty-two from each of four addresses: 128 in all.
    // One at a time, so the short backlog never makes a connect wait for a retry.
    for (int a = 1; a <= 4; ++a)
        for (int i = 0; i < 32; ++i) {
            clients.push_back(std::make_unique<LoopbackClient>(port_, "127.0.0." + std::to_string(a)));
            ASSERT_TRUE(PumpUntil([&] { return remote_->ConnectionCount() == clients.size(); }));
        }
    LoopbackClient thirtyThirdFromOne(port_, "127.0.0.1");
    EXPECT_TRUE(thirtyThirdFromOne.SeesEnd());
    // All 128 are taken: a newcomer of a less busy address takes the slot of the oldest
    // connection of a busiest one that has not logged in.
    LoopbackClient oneHundredTwentyNinth(port_, "127.0.0.9");
    EXPECT_TRUE(clients.front()->SeesEnd());
    EXPECT_EQ(remote_->ConnectionCount(), 128u);
    EXPECT_EQ(LoopbackClient::Head(Ask(oneHundredTwentyNinth, "alice", "secret", 0)).imageFlag, 1);
    // Those within the limits are served.
    EXPECT_EQ(LoopbackClient::Head(Ask(*clients.back(), "alice", "secret", 0)).imageFlag, 1);
}

TEST_F(RemoteServerTest, GuessesAreThrottledPerAddressAndAccountAndNeverCutOffAViewerThatLoggedIn) {
    users_.AddUser("admin", "topsecret", UserAccount::kRemoteView);
    RemoteServerOptions options;
    options.throttle.blockMs = 400;
    StartServer(options);
    LoopbackClient watching(port_, "127.0.0.3");
    EXPECT_EQ(LoopbackClient::Head(Ask(watching, "alice", "secret", 0)).imageFlag, 1);

    // Guesses at one account interleaved with good logins of another still block it.
    LoopbackClient guesser(port_, "127.0.0.3");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(LoopbackClient::Head(Ask(guesser, "admin", "guess" + std::to_string(i), 0)).channel, -1);
        LoopbackClient viewer(port_, "127.0.0.3");
        EXPECT_EQ(LoopbackClient::Head(Ask(viewer, "alice", "secret", 1)).channel, 1) << i;
    }
    EXPECT_EQ(LoopbackClient::Head(Ask(guesser, "admin", "topsecret", 0)).channel, -1);
    // Guesses at the watching viewer's own account: new logins are refused, the viewer that
    // logged in before keeps getting frames.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(LoopbackClient::Head(Ask(guesser, "alice", "guess", 0)).channel, -1);
    LoopbackClient late(port_, "127.0.0.3");
    EXPECT_EQ(LoopbackClient::Head(Ask(late, "alice", "secret", 0)).channel, -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LoopbackClient::Head(Ask(watching, "alice", "secret", i)).imageFlag, 1) << i;
    EXPECT_TRUE(remote_->GetViewerPeers().Contains("127.0.0.3"));
    // Other addresses are not blocked.
    LoopbackClient other(port_, "127.0.0.4");
    EXPECT_EQ(LoopbackClient::Head(Ask(other, "admin", "topsecret", 0)).channel, 0);
    // Refusals that are not guesses (a missing right, a password typed as the name) never block.
    LoopbackClient honest(port_, "127.0.0.5");
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(LoopbackClient::Head(Ask(honest, "setter", "pw", 0)).channel, -1);
        EXPECT_EQ(LoopbackClient::Head(Ask(honest, "topsecret", "", 0)).channel, -1);
        EXPECT_EQ(LoopbackClient::Head(Ask(honest, "ev\nil", "x", 0)).channel, -1);
    }
    EXPECT_EQ(LoopbackClient::Head(Ask(honest, "alice", "secret", 0)).channel, 0);
    kova_test::PumpFor(450);
    EXPECT_EQ(LoopbackClient::Head(Ask(guesser, "admin", "topsecret", 0)).channel, 0);

    ASSERT_TRUE(PumpUntil([] { return RemoteLog().find("Name :admin, IP Address: 127.0.0.4") != std::string::npos; }));
    const std::string log = RemoteLog();
    EXPECT_NE(log.find("Remote login refused - Name :admin, IP Address: 127.0.0.3"), std::string::npos) << log;
    EXPECT_NE(log.find("Remote login refused - Name :setter, IP Address: 127.0.0.5"), std::string::npos) << log;
    EXPECT_NE(log.find("Remote login refused - Name :(unknown), IP Address: 127.0.0.5"), std::string::npos) << log;
    EXPECT_EQ(log.find("ev?il"), std::string::npos) << log;
    EXPECT_EQ(log.find("guess"), std::string::npos) << log;
    EXPECT_EQ(log.find("topsecret"), std::string::npos) << log;
}

// Guesses sent in parallel, many connections of each address at once, get no more passwords
// checked than guesses sent one after another: five per address and account.
TEST_F(RemoteServerTest, ParallelGuessesOfAnAddressGetFivePasswordsChecked) {
    StartServer();
    const std::vector<std::string> peers = {"127.0.0.2", "127.0.0.3"};
    constexpr int kParallel = 32;
    std::vector<std::atomic<int>> checks(peers.size());
    std::atomic<int> ready{0};
    std::vector<std::thread> guessers;
    for (size_t p = 0; p < peers.size(); ++p)
        for (int i = 0; i < kParallel; ++i)
            guessers.emplace_back([&, p] {
                ++ready;
                while (ready.load() < static_cast<int>(peers.size()) * kParallel) std::this_thread::yield();
                const bool admitted = remote_->AdmitLogin(peers[p], "alice", [&] {
                    ++checks[p];
                    // A check that takes a while, as a stored password's does.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    return LoginCheck::WrongPassword;
                });
                EXPECT_FALSE(admitted);
            });
    for (auto& g : guessers) g.join();
    for (size_t p = 0; p < peers.size(); ++p) EXPECT_EQ(checks[p].load(), 5) << peers[p];
}

// One account logged in from four addresses, as many times as each may connect, holds its
// share of the slots and no more: the administrator from a fifth address still gets in, and a
// share given back is taken again.
TEST_F(RemoteServerTest, OneAccountCannotHoldEverySlot) {
    users_.AddUser("admin", "topsecret", UserAccount::kRemoteView);
    StartServer();
    const RemoteServerOptions limits;
    std::vector<std::unique_ptr<LoopbackClient>> logged, refused;
    for (int a = 0; a < 4; ++a)
        for (int i = 0; i < limits.maxSessionsPerPeer; ++i) {
            auto c = std::make_unique<LoopbackClient>(port_, "127.0.0." + std::to_string(2 + a));
            const ReplyHead head = LoopbackClient::Head(Ask(*c, "alice", "secret", 0));
            (head.channel == 0 ? logged : refused).push_back(std::move(c));
        }
    LoopbackClient admin(port_, "127.0.0.6");
    EXPECT_EQ(LoopbackClient::Head(Ask(admin, "admin", "topsecret", 0)).imageFlag, 1);
    EXPECT_EQ(logged.size() + refused.size(), static_cast<size_t>(limits.maxSessions));
    ASSERT_EQ(logged.size(), static_cast<size_t>(limits.maxSessionsPerAccount));
    // The account's connections that logged in are all still served.
    for (size_t i = 0; i < logged.size(); i += 19)
        EXPECT_EQ(LoopbackClient::Head(Ask(*logged[i], "alice", "secret", 1)).channel, 1) << i;
    // One of them ends: its slot in the share goes to the next login of the account.
    logged.front().reset();
    LoopbackClient& again = *refused.back();
    EXPECT_TRUE(PumpUntil([&] { return LoopbackClient::Head(Ask(again, "alice", "secret", 0)).channel == 0; }));
    const std::string log = RemoteLog();
    EXPECT_NE(log.find("Remote login refused - Name :alice, IP Address: 127.0.0.5, the account holds its share"),
              std::string::npos) << log;
}

TEST_F(RemoteServerTest, ConnectionsThatNeverLogInCannotShutOutViewersOfOtherAddresses) {
    RemoteServerOptions options;
    // Long enough that no crowd connection ends while the 128 are still being opened on a
    // loaded machine (the count below must reach each step).
    options.requestDeadlineMs = 4000;
    options.idleCheckMs = 50;
    StartServer(options);
    LoopbackClient watching(port_, "127.0.0.9");
    EXPECT_EQ(LoopbackClient::Head(Ask(watching, "alice", "secret", 0)).imageFlag, 1);
    // Every slot taken by connections of four addresses that send nothing, or a byte now and
    // then, or a refused request.
    std::vector<std::unique_ptr<LoopbackClient>> crowd;
    for (int a = 2; a <= 5; ++a)
        for (int i = 0; i < 32 && remote_->ConnectionCount() < 128; ++i) {
            crowd.push_back(std::make_unique<LoopbackClient>(port_, "127.0.0." + std::to_string(a)));
            const size_t want = crowd.size() + 1;
            ASSERT_TRUE(PumpUntil([&] { return remote_->ConnectionCount() == std::min<size_t>(want, 128); }));
        }
    ASSERT_EQ(remote_->ConnectionCount(), 128u);
    // A new viewer of another address gets in and is served; the one watching keeps watching.
    LoopbackClient newcomer(port_, "127.0.0.10");
    EXPECT_EQ(LoopbackClient::Head(Ask(newcomer, "alice", "secret", 1)).channel, 1);
    EXPECT_EQ(LoopbackClient::Head(Ask(watching, "alice", "secret", 2)).channel, 2);
    EXPECT_EQ(remote_->ConnectionCount(), 128u);
    // The crowd's connections are closed once the deadline passes, though some of them send
    // bytes (not a whole request) or a refused request; the viewers' stay.
    const uint8_t byte = 1;
    for (size_t i = 0; i < crowd.size(); i += 3) crowd[i]->Send(&byte, 1);
    crowd[1]->SendRequest("alice", "wrong", 0);
    ASSERT_TRUE(PumpUntil([&] {
        Frame ignored;
        for (auto& c : crowd) c->Drain(&ignored);
        return remote_->ConnectionCount() == 2;
    }, 20000));
    EXPECT_EQ(LoopbackClient::Head(Ask(newcomer, "alice", "secret", 0)).imageFlag, 1);
    EXPECT_EQ(LoopbackClient::Head(Ask(watching, "alice", "secret", 0)).imageFlag, 1);
}

TEST_F(RemoteServerTest, IdleConnectionsAreClosedAndBusyOnesStay) {
    RemoteServerOptions options;
    options.idleMs = 300;
    options.requestDeadlineMs = 300;  // the idle one never sends a request
    options.idleCheckMs = 50;
    StartServer(options);
    LoopbackClient idle(port_), busy(port_);
    bool idleEnded = false;
    for (int i = 0; i < 12 && !idleEnded; ++i) {
        EXPECT_EQ(LoopbackClient::Head(Ask(busy, "alice", "secret", 0)).imageFlag, 1);
        kova_test::PumpFor(100);
        Frame ignored;
        idleEnded = !idle.Drain(&ignored);
    }
    EXPECT_TRUE(idleEnded);
    EXPECT_EQ(remote_->ConnectionCount(), 1u);
}

TEST_F(RemoteServerTest, StopEndsEveryConnectionAndAStoppedServerStartsAgain) {
    StartServer();
    LoopbackClient a(port_), b(port_);
    EXPECT_EQ(LoopbackClient::Head(Ask(a, "alice", "secret", 0)).imageFlag, 1);
    ASSERT_TRUE(PumpUntil([&] { return remote_->ConnectionCount() == 2; }));
    EXPECT_TRUE(remote_->HasConnections());
    EXPECT_EQ(remote_->CodingThreadCount(), RemoteServerOptions().codingThreads);
    remote_->Stop();
    EXPECT_TRUE(a.SeesEnd());
    EXPECT_TRUE(b.SeesEnd());
    EXPECT_FALSE(remote_->HasConnections());
    EXPECT_FALSE(remote_->GetViewerPeers().Contains("127.0.0.1"));
    EXPECT_EQ(remote_->CodingThreadCount(), 0);
    ASSERT_TRUE(remote_->Start(video_.get()));
    EXPECT_EQ(remote_->CodingThreadCount(), RemoteServerOptions().codingThreads);
    LoopbackClient c(remote_->VideoPort());
    EXPECT_EQ(LoopbackClient::Head(Ask(c, "alice", "secret", 0)).imageFlag, 1);
}

TEST_F(RemoteServerTest, NoCodingThreadRunsBeforeStart) {
    CRemoteServer server;
    EXPECT_EQ(server.CodingThreadCount(), 0);
    server.Stop();
    EXPECT_EQ(server.CodingThreadCount(), 0);
}

TEST_F(RemoteServerTest, APortInUseFailsTheStartAndSaysWhichPort) {
    plat::AsyncSocket holder;
    ASSERT_TRUE(holder.Listen(0, 5));
    RemoteServerOptions options;
    options.videoPort = holder.LocalPort();
    CRemoteServer server(options);
    EXPECT_FALSE(server.Start(video_.get()));
    EXPECT_FALSE(server.IsStarted());
    EXPECT_FALSE(server.IsOpen());
    EXPECT_EQ(server.CodingThreadCount(), 0);
    const std::string port = std::to_string(holder.LocalPort());
    const std::string control = plat::JoinPath(plat::DataFolder(), "Control.log");
    ASSERT_TRUE(PumpUntil([&] { return kova_test::ReadWholeFile(control).find("port " + port) != std::string::npos; }));
    // The core starts the servers twice at start-up: the port still taken is reported once.
    EXPECT_FALSE(server.Start(video_.get()));
    server.Stop();
    EXPECT_EQ(Occurrences(kova_test::ReadWholeFile(control), "port " + port), 1u);
}

// A notice receiver on the same PC holds 914 (or another program 913): the viewers on 912 and
// the other port keep being served, and the failure is reported once.
TEST_F(RemoteServerTest, ATakenSoundOrSettingsPortLeavesTheOtherPortsServing) {
    CRemoteSettingsSource settings(*bank_, users_);
    const std::string control = plat::JoinPath(plat::DataFolder(), "Control.log");
    for (const bool soundTaken : {true, false}) {
        SCOPED_TRACE(soundTaken ? "914 taken" : "913 taken");
        plat::AsyncSocket holder;
        ASSERT_TRUE(holder.Listen(0, 5));
        // The first round's port may come back from the system for the second: count new lines only.
        const std::size_t before = Occurrences(kova_test::ReadWholeFile(control), "port " + std::to_string(holder.LocalPort()));
        RemoteServerOptions options;
        options.videoPort = 0;
        options.audioPort = soundTaken ? holder.LocalPort() : 0;
        options.settingsPort = soundTaken ? 0 : holder.LocalPort();
        CRemoteServer server(options);
        EXPECT_FALSE(server.Start(video_.get(), &settings));
        EXPECT_TRUE(server.IsStarted());
        EXPECT_TRUE(server.Start(video_.get(), &settings));  // the second start at start-up
        const int other = soundTaken ? server.SettingsPort() : server.AudioPort();
        EXPECT_GT(other, 0);
        EXPECT_NE(other, holder.LocalPort());
        LoopbackClient other_client(other);
        EXPECT_TRUE(other_client.connected());
        LoopbackClient viewer(server.VideoPort());
        Frame reply;
        viewer.SendRequest("alice", "secret", 0);
        ASSERT_TRUE(viewer.ReadReply(&reply));
        EXPECT_EQ(LoopbackClient::Head(reply).imageFlag, 1);
        server.Stop();
        EXPECT_EQ(Occurrences(kova_test::ReadWholeFile(control), "port " + std::to_string(holder.LocalPort())), before + 1);
    }
}
