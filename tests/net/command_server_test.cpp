// The command server on TCP 81 over loopback, with the test as the client: commands count only
// for an address with a logged-in viewer, the catalogue is listed afresh on every request,
// playback choices, direction and step, pan/tilt/zoom handed to the sender, and the limits.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/base/folders.h"
#include "platform/base/little_endian.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "lib/protocol/command_protocol.h"
#include "server/net/remote_control_server.h"
#include "server/net/viewer_peers.h"
#include "temp_dir.h"
#include "tests/dayfiles/recording_maker.h"
#include "tests/net/loopback_client.h"
#include "tests/net/net_server_fixture.h"

using kova_test::LoopbackClient;
using kova_test::PumpFor;
using kova_test::PumpUntil;
using Bytes = std::vector<uint8_t>;

namespace {

class CommandServerTest : public kova_test::NetServerTest {
protected:
    CommandServerTest() : NetServerTest(2) {}
    void SetUp() override {
        NetServerTest::SetUp();
        RecorderSettings s;
        s.enabled = 1;
        s.folders = {dir_.path()};
        ASSERT_TRUE(bank_->GetCamera(0)->GetRecorder().SetSettings(s));
    }
    void TearDown() override {
        server_.reset();
        NetServerTest::TearDown();
    }

    void Start(RemoteControlOptions options = RemoteControlOptions()) {
        options.port = 0;
        PtzSink sink = [this](const PtzRequest& c) {
            std::lock_guard<std::mutex> hold(sentLock_);
            sent_.push_back(c);
        };
        server_ = std::make_unique<CRemoteControlServer>(*bank_, viewers_, sink, [this] { return ptzSettings_; },
                                                         options);
        ASSERT_TRUE(server_->Start());
        port_ = server_->Port();
    }

    // Sends `text` and waits until the server has read it.
    void Command(LoopbackClient& c, const std::string& text) {
        c.Send(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        PumpFor(100);
    }

    // One catalogue reply: its int32 count, then that many bytes in all.
    bool Catalogue(LoopbackClient& c, Bytes* reply) {
        Command(c, "T");
        Bytes got;
        const bool whole = PumpUntil([&] {
            c.Drain(&got);
            return got.size() >= 4 && got.size() >= plat::LoadLe32(got.data());
        }, 3000);
        *reply = got;
        return whole && got.size() == plat::LoadLe32(got.data());
    }

    std::vector<PtzRequest> Sent() {
        PumpFor(50);
        std::lock_guard<std::mutex> hold(sentLock_);
        return sent_;
    }

    kova_test::TempDir dir_;
    CViewerPeers viewers_;
    PtzSettings ptzSettings_{true, 1, 2};
    std::mutex sentLock_;
    std::vector<PtzRequest> sent_;
    std::unique_ptr<CRemoteControlServer> server_;
    int port_ = 0;
};

}  // namespace

TEST_F(CommandServerTest, APeerWithoutAViewerSessionIsReadButNotObeyed) {
    Start();
    LoopbackClient c(port_);
    Command(c, "CAw5T");
    Bytes nothing;
    EXPECT_TRUE(c.Drain(&nothing));
    EXPECT_TRUE(nothing.empty());
    EXPECT_EQ(bank_->GetPlayback().GetStep(), 1);
    EXPECT_EQ(bank_->GetPlayback().GetDirection(), 1);
    EXPECT_TRUE(Sent().empty());

    // The same connection is obeyed once its address logs in on the video port.
    viewers_.Add("127.0.0.1");
    Command(c, "CA");
    EXPECT_EQ(bank_->GetPlayback().GetStep(), 0);
    EXPECT_EQ(bank_->GetPlayback().GetDirection(), 0);
    viewers_.Remove("127.0.0.1");
    Command(c, "BF");
    EXPECT_EQ(bank_->GetPlayback().GetDirection(), 0);
}

TEST_F(CommandServerTest, TheCatalogueIsListedAfreshOnEveryRequest) {
    viewers_.Add("127.0.0.1");
    Start();
    LoopbackClient c(port_);
    Bytes reply;
    ASSERT_TRUE(Catalogue(c, &reply));
    EXPECT_EQ(reply, (Bytes{4, 0, 0, 0}));

    ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file("a.QDR"), "x"));
    ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file("b.qdr"), "x"));
    ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file("c.txt"), "x"));
    ASSERT_TRUE(Catalogue(c, &reply));
    std::string text(reply.begin() + 4, reply.end());
    EXPECT_NE(text.find(dir_.file("a.QDR") + "\n"), std::string::npos);
    EXPECT_NE(text.find(dir_.file("b.qdr") + "\n"), std::string::npos);
    EXPECT_EQ(text.find("c.txt"), std::string::npos);

    // A purged day file leaves the list.
    ASSERT_EQ(std::remove(dir_.file("a.QDR").c_str()), 0);
    ASSERT_TRUE(Catalogue(c, &reply));
    EXPECT_EQ(std::string(reply.begin() + 4, reply.end()), dir_.file("b.qdr") + "\n");

    // Many requests in one read give one reply.
    Command(c, "TTTT");
    Bytes got;
    PumpFor(200);
    c.Drain(&got);
    EXPECT_EQ(got.size(), reply.size());
}

TEST_F(CommandServerTest, PlaybackEntriesDirectionAndStep) {
    viewers_.Add("127.0.0.1");
    ASSERT_TRUE(kova_test::MakeRecording(dir_.file("rec.QDR"), 12, 4));
    ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file("z-broken.QDR"), "not a recording"));
    Start();
    LoopbackClient c(port_);
    Bytes reply;
    ASSERT_TRUE(Catalogue(c, &reply));
    ASSERT_EQ(bank_->GetRecordingList().Count(), 2u);
    const size_t good = bank_->GetRecordingList().Entries()[0] == dir_.file("rec.QDR") ? 0 : 1;

    Command(c, std::string(1, static_cast<char>(5)));  // no such entry: nothing
    EXPECT_FALSE(bank_->GetPlayback().IsOpen());
    Command(c, std::string(1, static_cast<char>(good)) + "BF");
    EXPECT_TRUE(bank_->GetPlayback().IsOpen());
    EXPECT_EQ(bank_->GetPlayback().GetFrameCount(), 12);
    EXPECT_EQ(bank_->GetPlayback().GetDirection(), 1);
    EXPECT_EQ(bank_->GetPlayback().GetStep(), 4);

    // A recording that cannot be opened closes the one playing and is logged, never shown.
    Command(c, std::string(1, static_cast<char>(1 - good)));
    EXPECT_FALSE(bank_->GetPlayback().IsOpen());
    EXPECT_NE(kova_test::ReadWholeFile(plat::JoinPath(plat::DataFolder(), "Remote.log")).find("z-broken.QDR"),
              std::string::npos);
}

TEST_F(CommandServerTest, PanTiltZoomGoesToTheWorkerWithTheConnectionsSpeedAndPort) {
    viewers_.Add("127.0.0.1");
    Start();
    LoopbackClient c(port_);
    Command(c, "5w");
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (PtzRequest{1, 2, 603, 4}));

    Command(c, "9mazs");
    const std::vector<PtzRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1], (PtzRequest{1, 3, 600, 8}));
    EXPECT_EQ(sent[2], (PtzRequest{1, 3, 606, 8}));
    EXPECT_EQ(sent[3], (PtzRequest{1, 3, 611, 8}));

    // With the option off nothing is sent, while speed and port still change.
    ptzSettings_.enabled = false;
    Command(c, "1vadwxqzecrfs");
    EXPECT_EQ(Sent().size(), 4u);
    ptzSettings_.enabled = true;
    Command(c, "w");
    EXPECT_EQ(Sent().back(), (PtzRequest{1, 0, 603, 0}));

    // A new connection starts again at speed index 4 and the core's port.
    LoopbackClient other(port_);
    Command(other, "x");
    EXPECT_EQ(Sent().back(), (PtzRequest{1, 2, 604, 4}));
}

TEST_F(CommandServerTest, ConnectionsBeyondTheLimitOrIdleAreClosedAndTheListenerTakesTheRest) {
    RemoteControlOptions options;
    options.maxConnections = 2;
    options.idleMs = 300;
    options.requestDeadlineMs = 300;
    options.idleCheckMs = 50;
    Start(options);
    auto a = std::make_unique<LoopbackClient>(port_);
    auto b = std::make_unique<LoopbackClient>(port_);
    ASSERT_TRUE(PumpUntil([&] { return server_->ConnectionCount() == 2; }));
    LoopbackClient third(port_);
    EXPECT_TRUE(third.SeesEnd());
    // Both idle: each is closed by the first check after its own idle time, which for the one
    // accepted a loop turn later can be the next check.
    EXPECT_TRUE(a->SeesEnd());
    EXPECT_TRUE(b->SeesEnd());
    EXPECT_TRUE(PumpUntil([&] { return server_->ConnectionCount() == 0; }));

    LoopbackClient last(port_);
    ASSERT_TRUE(PumpUntil([&] { return server_->ConnectionCount() == 1; }));
    server_.reset();
    EXPECT_TRUE(last.SeesEnd());
}

TEST_F(CommandServerTest, ConnectionsWithoutAViewerCannotShutOutAViewerOfAnotherAddress) {
    RemoteControlOptions options;
    options.requestDeadlineMs = 500;
    options.idleCheckMs = 50;
    Start(options);
    ASSERT_EQ(options.maxConnections, 32);
    ASSERT_EQ(options.maxPerAddress, 8);
    viewers_.Add("127.0.0.20");
    std::vector<std::unique_ptr<LoopbackClient>> crowd;
    for (int a = 2; a <= 5; ++a)
        for (int i = 0; i < 8; ++i) {
            crowd.push_back(std::make_unique<LoopbackClient>(port_, "127.0.0." + std::to_string(a)));
            ASSERT_TRUE(PumpUntil([&] { return server_->ConnectionCount() == crowd.size(); }));
        }
    // A ninth from one address is closed at once.
    LoopbackClient ninth(port_, "127.0.0.2");
    EXPECT_TRUE(ninth.SeesEnd());
    // All 32 taken: the viewer's address still gets in and is obeyed.
    LoopbackClient viewer(port_, "127.0.0.20");
    EXPECT_TRUE(crowd.front()->SeesEnd());
    Bytes reply;
    EXPECT_TRUE(Catalogue(viewer, &reply));
    // Bytes from addresses without a viewer keep nothing open: the crowd goes by the deadline,
    // the viewer's connection stays.
    const std::string noise = "TTTT";
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& c : crowd) c->Send(reinterpret_cast<const uint8_t*>(noise.data()), noise.size());
        PumpFor(50);
        return server_->ConnectionCount() == 1;
    }));
    EXPECT_TRUE(Catalogue(viewer, &reply));
}
