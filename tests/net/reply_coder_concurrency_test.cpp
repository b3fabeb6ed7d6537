// Replies are coded on coding threads while capture writes the camera buffers and the core
// tick turns the playback channel: every coded picture is one whole frame, never half of one
// and half of the next.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "lib/models/user_list.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "server/net/coding_pool.h"
#include "server/net/remote_video_source.h"
#include "server/net/video_protocol.h"
#include "server/net/video_reply_coder.h"
#include "temp_dir.h"
#include "tests/dayfiles/recording_maker.h"

namespace {

std::vector<uint8_t> Uniform(uint8_t value) { return std::vector<uint8_t>(kFrameBytes, value); }

// Every byte within 3 of the first: one uniform picture, not two pictures' halves.
bool IsWhole(const std::vector<uint8_t>& picture) {
    for (uint8_t b : picture)
        if (std::abs(b - picture[0]) > 3) return false;
    return true;
}

}  // namespace

TEST(ReplyCoderConcurrencyTest, CodedPicturesAreWholeFramesWhileCaptureAndPlaybackWrite) {
    const int saved = g_nChannels;
    g_nChannels = 4;
    kova_test::TempDir dir;
    CChannelBank bank(nullptr);
    const std::string recording = dir.file("play.QDR");
    ASSERT_TRUE(kova_test::MakeRecording(recording, 6, 6));
    ASSERT_TRUE(bank.OpenPlayback(recording));
    for (int i = 0; i < 18; ++i) bank.EnableChannel(i, 1);
    CUserList users;
    CWebViewFlags web;
    web.fill(1);
    CRemoteVideoSource source(bank, users, web);

    std::atomic<bool> stop{false};
    std::thread capture([&] {
        const std::vector<uint8_t> a = Uniform(40), b = Uniform(200);
        for (int n = 0; !stop; ++n) bank.DeliverCameraFrame(0, (n & 1) ? a.data() : b.data());
    });
    std::thread tick([&] {
        for (int n = 0; !stop; ++n) bank.AdvanceRotation(n);
    });

    std::atomic<int> whole{0}, torn{0}, playbackTimes{0};
    {
        CCodingPool pool(3);
        pool.Start();
        for (int job = 0; job < 3; ++job) {
            pool.Submit([&] {
                CVideoReplyCoder coder;
                CBlockFrameCodec decoder;
                std::vector<uint8_t> reference(kFrameBytes), picture(kFrameBytes);
                for (int n = 0; n < 40; ++n) {
                    const size_t size = coder.CodeReply(source, 0, n);
                    video_protocol::ReplyHead head;
                    ASSERT_TRUE(video_protocol::ReadReplyHead(coder.Reply(), size, &head));
                    ASSERT_EQ(head.imageFlag, 1);
                    ASSERT_TRUE(decoder.Decode(&head.header, CVideoReplyCoder::kQuality, reference.data(),
                                               coder.Reply() + video_protocol::kHeadBytes, head.length,
                                               picture.data()));
                    (IsWhole(picture) ? whole : torn)++;
                    // The playback channel's time belongs to a frame of the recording.
                    coder.CodeReply(source, video_protocol::kPlaybackRequest, n);
                    ASSERT_TRUE(video_protocol::ReadReplyHead(coder.Reply(), 260, &head));
                    if (head.time.wYear == 2004 || head.time.wYear == 0) playbackTimes++;
                }
            });
        }
    }
    stop = true;
    capture.join();
    tick.join();
    g_nChannels = saved;
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(whole.load(), 120);
    EXPECT_EQ(playbackTimes.load(), 120);
}

TEST(CodingPoolConcurrencyTest, ThreadsLiveFromStartToStopAndRunEveryJobGivenMeanwhile) {
    CCodingPool pool(3);
    EXPECT_EQ(pool.ThreadCount(), 0);
    std::atomic<int> ran{0};
    // Given while stopped: dropped, nothing holds it for a later start.
    pool.Submit([&] { ran += 1000; });
    for (int round = 0; round < 3; ++round) {
        pool.Start();
        pool.Start();
        EXPECT_EQ(pool.ThreadCount(), 3);
        std::vector<std::thread> givers;
        for (int g = 0; g < 4; ++g)
            givers.emplace_back([&] {
                for (int i = 0; i < 50; ++i) pool.Submit([&] { ran += 1; });
            });
        for (std::thread& t : givers) t.join();
        pool.Stop();
        EXPECT_EQ(pool.ThreadCount(), 0);
        EXPECT_EQ(ran.load(), 200 * (round + 1));
    }
}
