// The server side of the modem link against a client line the test drives: the replies are
// those of the TCP servers for the same frame and camera, every request is checked whole,
// and the tick never waits for the modem.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <atomic>
#include <thread>

#include "lib/models/user_list.h"
#include "modem_fixture.h"
#include "platform/base/folders.h"
#include "platform/base/little_endian.h"
#include "platform/base/systime.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/modem/modem_remote_link.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"
#include "lib/protocol/settings_protocol.h"
#include "lib/protocol/video_protocol.h"
#include "server/net/video_reply_coder.h"

namespace {

constexpr int kTick = 5000;

class ModemLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedChannels_ = g_nChannels;
        g_nChannels = 4;
        plat::SetClockForTest([] { return plat::WallTime{1700000000, 250}; });
        std::remove(plat::JoinPath(plat::DataFolder(), CModemRemoteLink::kLogFile).c_str());
        for (int i = 0; i < 4; ++i) bank.EnableChannel(i, 1);
        bank.EnableChannel(3, 0);
        std::vector<uint8_t> frame(CCamera::kFrameBytes);
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
        bank.DeliverCameraFrame(1, frame.data());
        users.AddUser("viewer", "see", UserAccount::kRemoteView);
        users.AddUser("admin", "set", UserAccount::kRemoteView | UserAccount::kRemoteSetup);
        web.fill(1);
        settings.SetVoiceDevices(&CModemRemoteLink::VoiceModemNames);
        CModemRemoteLink::Services s{&bank, &users, &source, &settings, g_nChannels};
        ASSERT_TRUE(link.Open("100 modem", s));
        ticking = std::thread([this] {
            while (!stop) {
                link.Tick(kTick);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        ASSERT_EQ(client.OpenByName("200 modem", 2, 3, plat::kMediaData), 1);
        ASSERT_EQ(client.Dial("100", plat::kMediaData), 1);
    }
    void TearDown() override {
        stop = true;
        ticking.join();
        link.Close();
        plat::SetClockForTest({});
        g_nChannels = savedChannels_;
    }

    std::vector<uint8_t> Ask(int channel, const std::vector<uint8_t>& message) {
        EXPECT_NE(client.SendLinkMessage(message.data(), message.size(), channel, 1, 1), 0);
        std::vector<uint8_t> reply(video_protocol::kReplyBufferBytes);
        reply.resize(client.ReceiveLinkMessage(reply.data(), reply.size(), 30000, channel));
        return reply;
    }
    std::vector<uint8_t> AskVideo(const std::string& name, const std::string& password, int camera) {
        std::vector<uint8_t> request(video_protocol::kRequestBytes);
        video_protocol::WriteRequest(request.data(), name, password, camera);
        return Ask(CModemRemoteLink::kVideoChannel, request);
    }
    static std::string Log() {
        return kova_test::ReadWholeFile(plat::JoinPath(plat::DataFolder(), CModemRemoteLink::kLogFile));
    }

    ModemFixture modems;
    int savedChannels_ = 0;
    CChannelBank bank{nullptr};
    CUserList users;
    CWebViewFlags web;
    CRemoteVideoSource source{bank, users, web};
    CRemoteSettingsSource settings{bank, users};
    CModemRemoteLink link{FastTimings()};
    CTapiLine client{FastTimings()};
    std::atomic<bool> stop{false};
    std::thread ticking;
};

int32_t At(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<int32_t>(plat::LoadLe32(bytes.data() + offset));
}

}  // namespace

TEST_F(ModemLinkTest, VideoRepliesAreThoseOfTheTcpServer) {
    // The TCP connection's coder, fresh like the link's: the same frame, the same bytes.
    CVideoReplyCoder tcp;
    const size_t size = tcp.CodeReply(source, 1, kTick);
    const std::vector<uint8_t> expected(tcp.Reply(), tcp.Reply() + size);
    ASSERT_GT(expected.size(), video_protocol::kNoFrameReplyBytes);
    EXPECT_EQ(AskVideo("viewer", "see", 1), expected);

    // Not served: a disabled camera, the playback channel, an index beyond the cameras.
    for (int camera : {3, 17, 4, -2}) {
        const auto reply = AskVideo("viewer", "see", camera);
        ASSERT_EQ(reply.size(), video_protocol::kNoFrameReplyBytes) << camera;
        EXPECT_EQ(At(reply, 0), 0) << camera;
        EXPECT_EQ(At(reply, 252), camera) << camera;
    }
    // One connect line per call, for its first request.
    const std::string log = Log();
    EXPECT_NE(log.find("Remote connect - Name :viewer"), std::string::npos);
    EXPECT_EQ(log.find("Remote connect"), log.rfind("Remote connect"));
}

// A refused first request still logs the call, by the account it named; later requests of
// the call do not.
TEST_F(ModemLinkTest, AWrongPasswordGetsTheRefusalAndTheCallIsLogged) {
    for (auto [name, password] : {std::pair{"viewer", "wrong"}, {"nobody", ""}, {"admin", ""}}) {
        const auto reply = AskVideo(name, password, 1);
        ASSERT_EQ(reply.size(), video_protocol::kNoFrameReplyBytes) << name;
        EXPECT_EQ(At(reply, 0), 0);
        EXPECT_EQ(At(reply, 252), -1);
    }
    const std::string log = Log();
    EXPECT_NE(log.find("Remote connect - Name :viewer"), std::string::npos) << log;
    EXPECT_EQ(log.find("Remote connect"), log.rfind("Remote connect")) << log;
}

// A stranger's first request names no account: nothing typed into the name is logged.
TEST_F(ModemLinkTest, AnUnknownNameIsNotLogged) {
    const auto reply = AskVideo("hunter2", "", 1);
    ASSERT_EQ(reply.size(), video_protocol::kNoFrameReplyBytes);
    EXPECT_EQ(At(reply, 252), -1);
    EXPECT_EQ(Log().find("Remote connect"), std::string::npos);
}

// A caller types what it likes, the modem's own report of a lost carrier too: inside a
// request it is data, refused as a name like any other, and the call goes on. The report
// between packets still ends the call.
TEST_F(ModemLinkTest, ANoCarrierLineInsideARequestEndsNothing) {
    const std::string report = "\r\nNO CARRIER\r\n";
    const auto reply = AskVideo(report, report, 1);
    ASSERT_EQ(reply.size(), video_protocol::kNoFrameReplyBytes);
    EXPECT_EQ(At(reply, 252), -1);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_GT(AskVideo("viewer", "see", 1).size(), video_protocol::kNoFrameReplyBytes);
    modems.exchange.DropCall("200");
    EXPECT_TRUE(WaitUntil([&] { return !link.IsConnected(); }));
}

TEST_F(ModemLinkTest, SettingsGetGivesTheCameraBlobAndTheVoiceModems) {
    const auto reply = Ask(CModemRemoteLink::kSettingsChannel,
                           settings_protocol::BuildRequest(0, "admin", "set", 1, {}));
    ASSERT_GE(reply.size(), settings_protocol::kGetRequestBytes);
    EXPECT_EQ(At(reply, 0), 1);
    EXPECT_EQ(At(reply, 252), 1);
    const int32_t n = At(reply, 256);
    ASSERT_EQ(reply.size(), 263u + static_cast<size_t>(n));
    // Built from the layout: the camera's blob, then the count and names of the modems.
    std::vector<uint8_t> expected(100000);
    expected.resize(static_cast<size_t>(bank.GetCamera(1)->Save(expected.data(), expected.size())));
    plat::AppendLe32(expected, 3);
    for (std::string name : {"100 modem", "200 modem", "300 modem"}) {
        plat::AppendLe32(expected, static_cast<uint32_t>(name.size()));
        expected.insert(expected.end(), name.begin(), name.end());
    }
    EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 260, reply.end() - 3), expected);
}

// Requests that must change nothing and get no answer; each is followed by a good get, whose
// answer must be the next thing that comes back.
TEST_F(ModemLinkTest, EveryDamagedOrUnauthorisedSettingsRequestIsDropped) {
    using settings_protocol::BuildRequest;
    auto other = bank.GetCamera(2);
    other->SetName("CHANGED");
    std::vector<uint8_t> blob(100000);
    blob.resize(static_cast<size_t>(other->Save(blob.data(), blob.size())));
    const std::string before = bank.GetCamera(1)->GetName();
    // A day file keeps the first 240 bytes of a camera's name.
    bank.GetCamera(0)->SetName(std::string(240, 'A') + "1");
    auto named = [&](const std::string& name) {
        other->SetName(name);
        std::vector<uint8_t> b(100000);
        b.resize(static_cast<size_t>(other->Save(b.data(), b.size())));
        other->SetName("CHANGED");
        return BuildRequest(1, "admin", "set", 1, b);
    };

    auto withLength = [&](int32_t n) {
        auto r = BuildRequest(1, "admin", "set", 1, blob);
        plat::StoreLe32(r.data() + 256, static_cast<uint32_t>(n));
        return r;
    };
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"4 bytes after a good request", {1, 0, 0, 0}},
        {"262 bytes", std::vector<uint8_t>(262, 0)},
        {"negative camera", BuildRequest(1, "admin", "set", -1, blob)},
        {"camera beyond the channels", BuildRequest(1, "admin", "set", 4, blob)},
        {"disabled camera", BuildRequest(1, "admin", "set", 3, blob)},
        {"negative N", withLength(-1)},
        {"N beyond what arrived", withLength(static_cast<int32_t>(blob.size()) + 1)},
        {"huge N", withLength(0x7FFFFFF0)},
        {"no setting right", BuildRequest(1, "viewer", "see", 1, blob)},
        {"wrong password", BuildRequest(1, "admin", "nope", 1, blob)},
        {"get without the right", BuildRequest(0, "viewer", "see", 1, {})},
        {"Latin-1 name", named("caf\xE9")},
        {"a name whose day files are another camera's", named(std::string(240, 'A') + "2")},
    };
    const auto good = BuildRequest(0, "admin", "set", 2, {});
    for (const auto& [what, request] : cases) {
        ASSERT_NE(client.SendLinkMessage(request.data(), request.size(), 2, 1, 1), 0) << what;
        const auto reply = Ask(2, good);
        ASSERT_GE(reply.size(), 263u) << what;
        EXPECT_EQ(At(reply, 252), 2) << what << ": no answer of its own";
        EXPECT_EQ(bank.GetCamera(1)->GetName(), before) << what;
    }
    // A long set may be served after the get that follows it: one more for the last one.
    ASSERT_GE(Ask(2, good).size(), 263u);
    EXPECT_EQ(bank.GetCamera(1)->GetName(), before);
    EXPECT_EQ(Log().find("Remote Setting - "), std::string::npos);
}

TEST_F(ModemLinkTest, ASetLoadsTheCameraOnTheTickAndIsLogged) {
    auto other = bank.GetCamera(2);
    other->SetName("FRONT DOOR");
    std::vector<uint8_t> blob(100000);
    blob.resize(static_cast<size_t>(other->Save(blob.data(), blob.size())));
    other->SetName("BACK DOOR");  // a name is one camera's only
    const auto set = settings_protocol::BuildRequest(1, "admin", "set", 1, blob);
    ASSERT_NE(client.SendLinkMessage(set.data(), set.size(), 2, 1, 1), 0);
    EXPECT_TRUE(WaitUntil([&] { return bank.GetCamera(1)->GetName() == "FRONT DOOR"; }, 30000));
    EXPECT_NE(Log().find("Remote Setting - Name :admin, Camera Index: 1"), std::string::npos);
}

TEST_F(ModemLinkTest, ANewCallStartsWithItsOwnConnectLine) {
    ASSERT_FALSE(AskVideo("viewer", "see", 0).empty());
    ASSERT_EQ(client.HangUp(), 1);
    ASSERT_TRUE(WaitUntil([&] { return !link.IsConnected(); }));
    ASSERT_EQ(client.Dial("100", plat::kMediaData), 1);
    ASSERT_FALSE(AskVideo("admin", "set", 0).empty());
    const std::string log = Log();
    EXPECT_NE(log.find("Remote connect - Name :viewer"), std::string::npos);
    EXPECT_NE(log.find("Remote connect - Name :admin"), std::string::npos);
    // Closed and opened again, the link answers again.
    stop = true;
    ticking.join();
    link.Close();
    EXPECT_FALSE(link.IsActive());
    ASSERT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
    ASSERT_TRUE(link.Open("100 modem", CModemRemoteLink::Services{&bank, &users, &source, &settings, g_nChannels}));
    EXPECT_EQ(client.Dial("100", plat::kMediaData), 1);
    stop = false;
    ticking = std::thread([this] { link.Tick(kTick); });
}
