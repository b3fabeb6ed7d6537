// Replies are coded on coding threads while capture writes the camera buffers and the core
// tick turns the playback channel: every coded picture is one whole frame, never half of one
// and half of the next.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "lib/models/user_list.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "server/net/coding_pool.h"
#include "server/net/remote_video_source.h"
#include "lib/protocol/video_protocol.h"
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

// Four cameras and a recording of six frames playing on the playback channel, every
// channel enabled and offered on the web.
class ReplyCoderConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_nChannels;
        g_nChannels = 4;
        bank_ = std::make_unique<CChannelBank>(nullptr);
        const std::string recording = dir_.file("play.QDR");
        ASSERT_TRUE(kova_test::MakeRecording(recording, 6, 6));
        ASSERT_TRUE(bank_->OpenPlayback(recording));
        for (int i = 0; i < 18; ++i) bank_->EnableChannel(i, 1);
        web_.fill(1);
        source_ = std::make_unique<CRemoteVideoSource>(*bank_, users_, web_);
    }
    void TearDown() override { g_nChannels = saved_; }

    int saved_ = 0;
    kova_test::TempDir dir_;
    std::unique_ptr<CChannelBank> bank_;
    CUserList users_;
    CWebViewFlags web_;
    std::unique_ptr<CRemoteVideoSource> source_;
};

}  // namespace

TEST_F(ReplyCoderConcurrencyTest, CodedPicturesAreWholeFramesWhileCaptureAndPlaybackWrite) {
    CChannelBank& bank = *bank_;
    const CRemoteVideoSource& source = *source_;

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
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(whole.load(), 120);
    EXPECT_EQ(playbackTimes.load(), 120);
}

// The playback picture is shared, not copied: a held picture never changes while the tick
// turns the recording on, and it comes with the time of its own frame.
TEST_F(ReplyCoderConcurrencyTest, AHeldPlaybackPictureStaysItsOwnFrameWithItsOwnTime) {
    CChannelBank& bank = *bank_;
    const CRemoteVideoSource& source = *source_;

    std::atomic<bool> stop{false};
    std::thread tick([&] {
        for (int n = 0; !stop; ++n) bank.AdvanceRotation(n);
    });
    const auto sum = [](const uint8_t* p) {
        uint64_t s = 0;
        for (size_t i = 0; i < kFrameBytes; ++i) s = s * 31 + p[i];
        return s;
    };
    // Each picture's time, and each time's picture, as the readers saw them.
    std::mutex lock;
    std::map<uint64_t, std::set<uint16_t>> timesOf;
    std::map<uint16_t, std::set<uint64_t>> picturesAt;
    int changed = 0;
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            for (int n = 0; n < 20; ++n) {
                plat::SYSTEMTIME time{};
                const std::shared_ptr<const uint8_t> picture = source.PlaybackPicture(&time);
                ASSERT_TRUE(picture);
                const uint64_t before = sum(picture.get());
                std::this_thread::yield();  // the tick stores further frames meanwhile
                const uint64_t after = sum(picture.get());
                std::lock_guard<std::mutex> hold(lock);
                if (before != after) ++changed;
                if (time.wYear == 0) continue;  // before the first frame was read
                timesOf[before].insert(time.wSecond);
                picturesAt[time.wSecond].insert(before);
            }
        });
    for (std::thread& t : readers) t.join();
    stop = true;
    tick.join();
    EXPECT_EQ(changed, 0);
    for (const auto& [picture, times] : timesOf) EXPECT_EQ(times.size(), 1u) << "one picture, several times";
    for (const auto& [time, pictures] : picturesAt) EXPECT_EQ(pictures.size(), 1u) << "one time, several pictures";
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
