// The audio server on TCP 914 over loopback with a fake microphone: whole GSM blocks as the
// GSM coder makes them, the part block kept for the next reply, one input shared by every
// listener, nothing for an address without a logged-in viewer, and the limit of listeners,
// which turns a peer away before the microphone opens for it.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "lib/models/user_list.h"
#include "platform/audio/gsm_codec.h"
#include "platform/base/little_endian.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "server/net/remote_server.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"
#include "tests/net/loopback_client.h"
#include "tests/net/net_server_fixture.h"

using kova_test::LoopbackClient;
using kova_test::PumpUntil;
using Bytes = std::vector<uint8_t>;

namespace {

struct FakeMicrophone {
    std::mutex lock;
    Bytes recorded;
    int opened = 0;
    int closed = 0;
};

class FakeSource : public IPcmSource {
public:
    explicit FakeSource(std::shared_ptr<FakeMicrophone> mic) : mic_(std::move(mic)) { ++mic_->opened; }
    ~FakeSource() override { ++mic_->closed; }
    void Take(const std::function<void(const uint8_t*, size_t)>& use) override {
        std::lock_guard<std::mutex> hold(mic_->lock);
        use(mic_->recorded.data(), mic_->recorded.size());
        mic_->recorded.clear();
    }

private:
    std::shared_ptr<FakeMicrophone> mic_;
};

Bytes Pcm(size_t bytes, unsigned seed) {
    Bytes b(bytes);
    for (size_t i = 0; i < bytes; ++i) b[i] = static_cast<uint8_t>((i * 37 + seed * 11) ^ (i >> 3));
    return b;
}

Bytes Gsm(const uint8_t* pcm, size_t bytes) {
    plat::GsmEncoder encoder;
    Bytes out(bytes / plat::kGsmPcmBlockBytes * plat::kGsmBlockBytes);
    out.resize(encoder.Encode(pcm, bytes, out.data()));
    return out;
}

class RemoteAudioTest : public kova_test::NetServerTest {
protected:
    RemoteAudioTest() : NetServerTest(2) {}
    void SetUp() override {
        NetServerTest::SetUp();
        RemoteServerOptions options;
        options.maxSessionsPerPeer = 20;  // the audio limit is the one that counts here
        StartServer(options);
    }
    void StartServer(RemoteServerOptions options) {
        options.audioInput = [mic = mic_] { return std::make_unique<FakeSource>(mic); };
        StartRemote(options);
        port_ = remote_->AudioPort();
    }

    void Record(const Bytes& pcm) {
        std::lock_guard<std::mutex> hold(mic_->lock);
        mic_->recorded.insert(mic_->recorded.end(), pcm.begin(), pcm.end());
    }

    // One request and the GSM bytes of its reply.
    Bytes Ask(LoopbackClient& c) {
        const uint8_t request[8] = {};
        c.Send(request, sizeof request);
        Bytes got;
        EXPECT_TRUE(PumpUntil([&] {
            c.Drain(&got);
            return got.size() >= 4 && got.size() >= plat::LoadLe32(got.data()) + 7;
        }));
        if (got.size() < 7) return {};
        const size_t n = plat::LoadLe32(got.data());
        EXPECT_EQ(got.size(), n + 7);
        return Bytes(got.begin() + 4, got.begin() + 4 + static_cast<long>(n));
    }

    std::shared_ptr<FakeMicrophone> mic_ = std::make_shared<FakeMicrophone>();
    int port_ = 0;
};

}  // namespace

TEST_F(RemoteAudioTest, WholeBlocksGoOutAndThePartBlockWaitsForTheNextReply) {
    remote_->ViewerPeers().Add("127.0.0.1");
    LoopbackClient c(port_);
    const Bytes pcm = Pcm(1000 + 280 + 600, 1);
    Record(Bytes(pcm.begin(), pcm.begin() + 1000));
    EXPECT_EQ(Ask(c), Gsm(pcm.data(), 640));
    Record(Bytes(pcm.begin() + 1000, pcm.begin() + 1280));
    // The 360 bytes kept and the 280 new ones make the second block.
    EXPECT_EQ(Ask(c), Gsm(pcm.data() + 640, 640));
    EXPECT_TRUE(Ask(c).empty());  // nothing new: N = 0, 7 bytes
    Record(Bytes(pcm.begin() + 1280, pcm.end()));
    EXPECT_TRUE(Ask(c).empty());  // 600 bytes: not yet a block
}

TEST_F(RemoteAudioTest, AnAddressWithoutAViewerHearsNothing) {
    LoopbackClient c(port_);
    Record(Pcm(6400, 2));
    EXPECT_TRUE(Ask(c).empty());
    // What was recorded meanwhile is not saved up for later either.
    remote_->ViewerPeers().Add("127.0.0.1");
    EXPECT_TRUE(Ask(c).empty());
    Record(Pcm(640, 3));
    EXPECT_EQ(Ask(c).size(), 65u);
}

TEST_F(RemoteAudioTest, ListenersShareOneInputAndEachHearsEverything) {
    remote_->ViewerPeers().Add("127.0.0.1");
    LoopbackClient a(port_);
    LoopbackClient b(port_);
    ASSERT_TRUE(PumpUntil([&] { return remote_->ConnectionCount(CRemoteSession::Kind::Audio) == 2; }));
    const Bytes pcm = Pcm(1280, 4);
    Record(pcm);
    const Bytes expected = Gsm(pcm.data(), pcm.size());
    EXPECT_EQ(Ask(a), expected);
    EXPECT_EQ(Ask(b), expected);
    EXPECT_EQ(mic_->opened, 1);

    // Beyond eight listeners a connection is closed at once; the input closes with the last.
    std::vector<std::unique_ptr<LoopbackClient>> more;
    for (int i = 0; i < 7; ++i) {
        more.push_back(std::make_unique<LoopbackClient>(port_));
        kova_test::PumpFor(20);  // the listener's backlog is short
    }
    ASSERT_TRUE(PumpUntil([&] { return remote_->ConnectionCount(CRemoteSession::Kind::Audio) >= 8; }));
    EXPECT_EQ(remote_->ConnectionCount(CRemoteSession::Kind::Audio), 8u);
    remote_->Stop();
    EXPECT_EQ(mic_->closed, 1);
}

// One address's listeners cannot keep every sound slot from the viewer of another: a
// newcomer of an address with a viewer takes the oldest slot of the busiest address, until the
// two hold as many; an address without a viewer pushes out nobody.
TEST_F(RemoteAudioTest, TheSoundSlotsAreSharedBetweenTheViewersAddresses) {
    remote_->ViewerPeers().Add("127.0.0.2");
    remote_->ViewerPeers().Add("127.0.0.3");
    std::vector<std::unique_ptr<LoopbackClient>> first;
    for (int i = 0; i < 8; ++i) {
        first.push_back(std::make_unique<LoopbackClient>(port_, "127.0.0.2"));
        ASSERT_TRUE(PumpUntil([&] { return remote_->ConnectionCount(CRemoteSession::Kind::Audio) == first.size(); }));
    }
    LoopbackClient stranger(port_, "127.0.0.4");
    EXPECT_TRUE(stranger.SeesEnd());
    std::vector<std::unique_ptr<LoopbackClient>> second;
    for (size_t i = 0; i < 4; ++i) {
        second.push_back(std::make_unique<LoopbackClient>(port_, "127.0.0.3"));
        ASSERT_TRUE(first[i]->SeesEnd()) << i;          // the oldest of the busiest gave way
        EXPECT_TRUE(Ask(*second.back()).empty()) << i;  // served (nothing recorded yet)
    }
    // Four each: the next one of either address finds no room.
    LoopbackClient fifth(port_, "127.0.0.3");
    EXPECT_TRUE(fifth.SeesEnd());
    EXPECT_EQ(remote_->ConnectionCount(CRemoteSession::Kind::Audio), 8u);
    for (size_t i = 4; i < first.size(); ++i) EXPECT_TRUE(Ask(*first[i]).empty()) << i;
}

TEST_F(RemoteAudioTest, APeerTurnedAwayByALimitNeverOpensTheMicrophone) {
    struct Case {
        const char* limit;
        void (*set)(RemoteServerOptions&);
    };
    const Case cases[] = {
        {"connections in all", [](RemoteServerOptions& o) { o.maxSessions = 0; }},
        {"connections from one address", [](RemoteServerOptions& o) { o.maxSessionsPerPeer = 0; }},
        {"audio connections", [](RemoteServerOptions& o) { o.maxAudioSessions = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        RemoteServerOptions options;
        c.set(options);
        StartServer(options);
        remote_->ViewerPeers().Add("127.0.0.1");
        LoopbackClient refused(port_);
        EXPECT_TRUE(refused.SeesEnd());
        EXPECT_EQ(mic_->opened, 0);
        EXPECT_EQ(remote_->ConnectionCount(CRemoteSession::Kind::Audio), 0u);
    }
    // An admitted listener still opens it.
    StartServer(RemoteServerOptions());
    LoopbackClient admitted(port_);
    ASSERT_TRUE(PumpUntil([&] { return remote_->ConnectionCount(CRemoteSession::Kind::Audio) == 1; }));
    EXPECT_EQ(mic_->opened, 1);
}
