// Replies from a site are outside input. A site the test plays itself answers the client's
// modem link with replies laid out byte by byte: a reply that answers an earlier request is
// left unused, and one that cannot be used ends the call before anything of it is used.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "lib/protocol/settings_protocol.h"
#include "lib/protocol/video_protocol.h"
#include "line_timings.h"
#include "modem_site_link.h"
#include "phone_line_process.h"
#include "platform/base/little_endian.h"
#include "recording_sink.h"
#include "server/channels/channel_count.h"

namespace {

using monitor::CModemRemoteLink;

struct VideoReplyBytes {
    int32_t image = 0;
    int32_t channel = 0;
    int32_t n = 0;                // N as written at 256
    int32_t headerBytes = 0;      // the frame header's byte count at 92
    size_t coded = 0;             // coded bytes that follow the head
    bool nameEnds = true;         // a NUL inside the 64-byte name field
};

std::vector<uint8_t> Lay(const VideoReplyBytes& r) {
    std::vector<uint8_t> b(260 + r.coded + 3, 0);
    plat::StoreLe32(b.data(), static_cast<uint32_t>(r.image));
    const char name[] = "LOBBY";
    std::memcpy(b.data() + 8, name, sizeof name);
    if (!r.nameEnds) std::memset(b.data() + 8, 'N', 64);
    plat::StoreLe32(b.data() + 88 + 4, static_cast<uint32_t>(r.headerBytes));
    plat::StoreLe32(b.data() + 252, static_cast<uint32_t>(r.channel));
    plat::StoreLe32(b.data() + 256, static_cast<uint32_t>(r.n));
    return b;
}

std::vector<uint8_t> SettingsReply(int32_t slot, int32_t n, size_t blob) {
    std::vector<uint8_t> b(263 + blob, 0);
    plat::StoreLe32(b.data(), 1);
    plat::StoreLe32(b.data() + 252, static_cast<uint32_t>(slot));
    plat::StoreLe32(b.data() + 256, static_cast<uint32_t>(n));
    for (size_t i = 0; i < blob; ++i) b[260 + i] = static_cast<uint8_t>(i);
    return b;
}

class SiteRepliesTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedChannels = g_nChannels;
        g_nChannels = 4;
        ASSERT_TRUE(line.ok());
        ASSERT_EQ(site.OpenByName("Line A", 0, 0, plat::kMediaData), 1);
        ASSERT_EQ(site.SetAutoAnswer(2), 1);
        client.SetFrameSink(&sink);
        timer = std::thread([this] {
            while (!stop) {
                client.Tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void TearDown() override {
        stop = true;
        timer.join();
        g_nChannels = savedChannels;
    }
    // Dials when no call is up and returns the camera of the first request that the site
    // then receives; -1 when the call was up already.
    int Call() {
        if (client.IsConnected()) return -1;
        client.WaitForLine();
        EXPECT_TRUE(WaitUntil([&] { return !site.IsConnected(); }));
        EXPECT_EQ(client.DialSite("Line B", "100", "viewer", "see", ""), 1);
        EXPECT_TRUE(WaitUntil([&] { return site.IsConnected(); }));
        return NextRequest();
    }
    int NextRequest() {
        uint8_t request[264];
        if (site.ReceiveLinkMessage(request, sizeof request, 30000, 1) != sizeof request) return -99;
        return static_cast<int32_t>(plat::LoadLe32(request + 252));
    }
    void Reply(int channel, const std::vector<uint8_t>& bytes) {
        ASSERT_NE(site.SendLinkMessage(bytes.data(), bytes.size(), channel, 1, 1), 0);
    }

    kova_test::PhoneLineProcess line{PHONE_LINE_PROGRAM, FastLineArgs()};
    CTapiLine site{LineTimings()};
    CModemRemoteLink client{LineTimings()};
    kova_test::RecordingSink sink;
    std::atomic<bool> stop{false};
    std::thread timer;
    int savedChannels = 0;
};

TEST_F(SiteRepliesTest, VideoRepliesThatCannotBeUsedEndTheCall) {
    struct Case {
        const char* what;
        VideoReplyBytes reply;
    };
    const Case cases[] = {
        {"a camera beyond the sixteen", {0, 16, 0, 0, 0, true}},
        {"a negative camera other than the refusal", {0, -2, 0, 0, 0, true}},
        {"a negative N", {1, 0, -1, -1, 0, true}},
        {"N beyond the reply buffer", {1, 0, 230200, 230200, 0, true}},
        {"N longer than what came", {1, 0, 50, 50, 40, true}},
        {"N shorter than what came", {1, 0, 40, 40, 50, true}},
        {"the frame header's count differs from N", {1, 0, 40, 39, 40, true}},
        {"a frame without the image flag", {0, 0, 40, 40, 40, true}},
        {"a name that does not end in its field", {0, 0, 0, 0, 0, false}},
    };
    for (const Case& c : cases) {
        const int camera = Call();
        ASSERT_EQ(camera, 0) << c.what;
        const int damagedBefore = client.DamagedReplies();
        Reply(1, Lay(c.reply));
        EXPECT_TRUE(WaitUntil([&] { return !site.IsConnected(); })) << c.what;
        EXPECT_EQ(client.DamagedReplies(), damagedBefore + 1) << c.what;
        EXPECT_FALSE(client.IsLoginRefused()) << c.what;
    }
    // A message longer than any reply.
    ASSERT_EQ(Call(), 0);
    Reply(1, std::vector<uint8_t>(video_protocol::kReplyBufferBytes + 1, 0));
    EXPECT_TRUE(WaitUntil([&] { return !site.IsConnected(); }));
    EXPECT_EQ(sink.Count(), 0u);
}

// A whole reply for another camera answers an earlier request: it is left unused, and the
// reply for the camera asked for is taken as usual.
TEST_F(SiteRepliesTest, AReplyForAnotherCameraIsLeftUnused) {
    ASSERT_EQ(Call(), 0);
    Reply(1, Lay({0, 5, 0, 0, 0, true}));
    Reply(1, Lay({0, 0, 0, 0, 0, true}));
    EXPECT_EQ(NextRequest(), 1);
    EXPECT_EQ(sink.Events(), std::vector<std::string>{"none 0"});
    EXPECT_TRUE(site.IsConnected());
    EXPECT_EQ(client.DamagedReplies(), 0);
}

TEST_F(SiteRepliesTest, SettingsRepliesAreCheckedAgainstTheRequest) {
    ASSERT_EQ(Call(), 0);
    ASSERT_NE(client.RequestSiteSettings(3), 0);
    uint8_t request[263];
    ASSERT_EQ(site.ReceiveLinkMessage(request, sizeof request, 30000, 2), sizeof request);
    EXPECT_EQ(plat::LoadLe32(request + 252), 3u);
    // An answer to an earlier request, then the one asked for.
    Reply(2, SettingsReply(2, 10, 10));
    Reply(2, SettingsReply(3, 20, 20));
    ASSERT_TRUE(WaitUntil([&] { return client.HasSettingsReply(); }));
    EXPECT_EQ(client.GetSettingsReplyLength(), 283u);
    std::vector<uint8_t> got(400);
    ASSERT_EQ(client.CopySettingsReply(got.data(), got.size()), 1);
    EXPECT_EQ(plat::LoadLe32(got.data() + 252), 3u);

    // N that does not match the bytes that came ends the call; nothing is kept.
    for (const auto& [what, bytes] : {std::pair{"N too large", SettingsReply(3, 21, 20)},
                                      std::pair{"N negative", SettingsReply(3, -1, 0)},
                                      std::pair{"a camera beyond the slots", SettingsReply(18, 0, 0)},
                                      std::pair{"shorter than a head", std::vector<uint8_t>(200, 0)}}) {
        Call();
        ASSERT_NE(client.RequestSiteSettings(3), 0) << what;
        ASSERT_EQ(site.ReceiveLinkMessage(request, sizeof request, 30000, 2), sizeof request) << what;
        Reply(2, bytes);
        EXPECT_TRUE(WaitUntil([&] { return !site.IsConnected(); })) << what;
        EXPECT_FALSE(client.HasSettingsReply()) << what;
    }
}

}  // namespace
