// The server's modem link answering calls that come over the telephone line program, from a
// caller that speaks the packet link as the monitoring client does: the login brings frames,
// a refused login ends the call, a broken call is noticed, and the next call is answered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/codec/block_frame_codec.h"
#include "lib/protocol/video_protocol.h"
#include "line_timings.h"
#include "phone_line_process.h"
#include "platform/base/folders.h"
#include "platform/base/little_endian.h"
#include "served_site.h"
#include "temp_dir.h"

namespace {

using video_protocol::kReplyChannel;
using video_protocol::kReplyImageFlag;
using video_protocol::kReplyLength;

class LinkOverLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(line.ok()) << line.ModemList();
        ASSERT_TRUE(site.opened);
        ASSERT_EQ(caller.OpenByName("Line B", 2, 3, plat::kMediaData), 1);
    }
    void Dial() {
        ASSERT_EQ(caller.Dial("100", plat::kMediaData), 1) << kova_test::ReadWholeFile(tracePath);
        ASSERT_TRUE(WaitUntil([&] { return caller.IsConnected() && site.link.IsConnected(); }));
    }
    // One video request and its reply; empty when none came.
    std::vector<uint8_t> Ask(const std::string& name, const std::string& password, int camera) {
        std::vector<uint8_t> request(video_protocol::kRequestBytes);
        video_protocol::WriteRequest(request.data(), name, password, camera);
        EXPECT_NE(caller.SendLinkMessage(request.data(), request.size(), CModemRemoteLink::kVideoChannel, 1, 1), 0);
        std::vector<uint8_t> reply(video_protocol::kReplyBufferBytes);
        reply.resize(caller.ReceiveLinkMessage(reply.data(), reply.size(), 30000, CModemRemoteLink::kVideoChannel));
        return reply;
    }
    static int32_t At(const std::vector<uint8_t>& b, size_t offset) {
        return b.size() >= offset + 4 ? static_cast<int32_t>(plat::LoadLe32(b.data() + offset)) : -99;
    }
    void ExpectFrame(const std::vector<uint8_t>& reply) {
        ASSERT_GT(reply.size(), video_protocol::kNoFrameReplyBytes);
        EXPECT_EQ(At(reply, kReplyImageFlag), 1);
        EXPECT_EQ(At(reply, kReplyChannel), 0);
        EXPECT_EQ(reply.size(), video_protocol::kNoFrameReplyBytes + static_cast<size_t>(At(reply, kReplyLength)));
    }
    static std::string Log() {
        return kova_test::ReadWholeFile(plat::JoinPath(plat::DataFolder(), CModemRemoteLink::kLogFile));
    }

    kova_test::TempDir dir;
    std::string tracePath = dir.file("line.trace");
    kova_test::PhoneLineProcess line{PHONE_LINE_PROGRAM, FastLineArgs({"--trace", tracePath, "--decode"})};
    kova_test::ServedSite site;
    CTapiLine caller{LineTimings()};
};

TEST_F(LinkOverLineTest, ALoginGetsFramesAndARefusedOneEndsTheCall) {
    Dial();
    ExpectFrame(Ask("viewer", "see", 0));
    const auto disabled = Ask("viewer", "see", 1);
    EXPECT_EQ(disabled.size(), video_protocol::kNoFrameReplyBytes);
    EXPECT_EQ(At(disabled, kReplyChannel), 1);

    // A wrong password: the refusal, upon which the caller hangs up; the server sees the call go.
    const auto refused = Ask("viewer", "wrong", 0);
    ASSERT_EQ(refused.size(), video_protocol::kNoFrameReplyBytes);
    EXPECT_EQ(At(refused, kReplyChannel), video_protocol::kRefused);
    ASSERT_EQ(caller.HangUp(), 1);
    ASSERT_TRUE(WaitUntil([&] { return !site.link.IsConnected(); }));

    Dial();
    ExpectFrame(Ask("admin", "set", 0));
    EXPECT_EQ(site.link.Line().AnswersSent(), 2);
    const std::string log = Log();
    EXPECT_NE(log.find("Remote connect - Name :viewer"), std::string::npos) << log;
    EXPECT_NE(log.find("Remote connect - Name :admin"), std::string::npos) << log;
}

// The line breaks while a reply is on its way: both ends notice, and the next call is served
// from its own first request on.
TEST_F(LinkOverLineTest, ACallBrokenMidReplyIsNoticedAndTheNextCallIsServed) {
    Dial();
    std::vector<uint8_t> request(video_protocol::kRequestBytes);
    video_protocol::WriteRequest(request.data(), "viewer", "see", 0);
    ASSERT_NE(caller.SendLinkMessage(request.data(), request.size(), CModemRemoteLink::kVideoChannel, 1, 1), 0);
    line.Fault();
    ASSERT_TRUE(WaitUntil([&] { return !caller.IsConnected() && !site.link.IsConnected(); }));
    EXPECT_FALSE(caller.HasLinkMessage(CModemRemoteLink::kVideoChannel));

    Dial();
    ExpectFrame(Ask("viewer", "see", 0));
    ExpectFrame(Ask("viewer", "see", 0));
    EXPECT_EQ(site.link.Line().AnswersSent(), 2);
}

// Each call starts every camera with a key frame: a caller holds none of the pictures an
// earlier call's delta frames build on, and a fresh decoder rebuilds the site's picture.
TEST_F(LinkOverLineTest, EveryCallStartsWithAKeyFrame) {
    // The camera moves between requests, so later frames of a call are delta frames.
    std::vector<uint8_t> delivered(CCamera::kFrameBytes, 80), picture(CCamera::kFrameBytes);
    int moves = 0;
    auto move = [&] {
        const size_t at = static_cast<size_t>(40 + (moves++ % 8) * 20) * 960;
        for (size_t i = at; i < at + 960 * 16; ++i) delivered[i] = static_cast<uint8_t>(255 - delivered[i]);
        site.bank.DeliverCameraFrame(0, delivered.data());
        site.bank.GetCamera(0)->CopyFrame(picture.data());  // what the site holds
    };
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        Dial();
        // The coder follows its first key frame with a second one; the third is a delta frame.
        for (int nth = 0; nth < 3; ++nth) {
            move();
            const std::vector<uint8_t> reply = Ask("viewer", "see", 0);
            ExpectFrame(reply);
            video_protocol::ReplyHead head;
            ASSERT_TRUE(video_protocol::ReadReplyHead(reply.data(), reply.size(), &head));
            if (nth != 1) {
                EXPECT_EQ(head.header.keyFrame, nth == 0 ? 1 : 0) << "frame " << nth;
            }
            if (nth > 0) continue;
            CBlockFrameCodec decoder;
            std::vector<uint8_t> got(CCamera::kFrameBytes, 0);
            ASSERT_TRUE(decoder.Decode(&head.header, 50, got.data(), reply.data() + video_protocol::kHeadBytes,
                                       head.length, got.data()));
            long diff = 0;
            for (size_t i = 0; i < got.size(); ++i) diff += std::abs(int(got[i]) - int(picture[i]));
            EXPECT_LT(diff / static_cast<long>(got.size()), 8);
        }
        ASSERT_EQ(caller.HangUp(), 1);
        ASSERT_TRUE(WaitUntil([&] { return !site.link.IsConnected(); }));
    }
}

}  // namespace
