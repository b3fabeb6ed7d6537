// The channel's sound player: its worker plays queued blocks in order, and Stop ends a
// block that is playing, joins the worker and frees nothing the worker still uses.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/base/event.h"
#include "tests/support/temp_dir.h"
#include "webcontrol/viewer/session/wave_player.h"

namespace {

// Appends every block to a file, as a sound card would play it, taking `pace` per block.
class FileOut : public plat::WaveOut {
public:
    FileOut(const std::string& path, bool holdUntilStop, std::atomic<int>* playing)
        : path_(path), hold_(holdUntilStop), playing_(playing) {}
    bool Write(const uint8_t* data, size_t bytes, plat::Event& stop) override {
        ++*playing_;
        if (hold_) {
            // A long block: only the stop event ends it.
            stop.Wait();
            --*playing_;
            return false;
        }
        std::FILE* f = std::fopen(path_.c_str(), "ab");
        std::fwrite(data, 1, bytes, f);
        std::fclose(f);
        --*playing_;
        return true;
    }
    void Drain(plat::Event&) override {}
    bool IsNull() const override { return false; }

private:
    std::string path_;
    bool hold_;
    std::atomic<int>* playing_;
};

TEST(WavePlayerConcurrency, BlocksPlayInOrderIntoTheSink) {
    kova_test::TempDir dir;
    const std::string path = dir.file("sound.pcm");
    std::atomic<int> playing{0};
    std::string expected;
    {
        okarin::CWavePlayer player(
            [&](const plat::WaveFormat& f) {
                EXPECT_EQ(f.bitsPerSample, 16);
                return std::make_unique<FileOut>(path, false, &playing);
            });
        const plat::WaveFormat pcm = plat::PcmFormat(8000, 1, 16);
        for (int i = 0; i < 20; ++i) {
            const std::vector<uint8_t> block(640 + static_cast<size_t>(i), static_cast<uint8_t>('a' + i));
            expected.append(block.begin(), block.end());
            ASSERT_TRUE(player.Play(block.data(), block.size(), "Audio Input", pcm));
        }
        EXPECT_FALSE(player.Enqueue(reinterpret_cast<const uint8_t*>("x"), 1, 3, nullptr));  // no device 3
        for (int i = 0; i < 2000 && (player.Queued() > 0 || playing > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(player.Stop());
    }
    std::ifstream in(path, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, expected);
}

TEST(WavePlayerConcurrency, StopDuringPlaybackEndsTheBlockAndJoins) {
    kova_test::TempDir dir;
    std::atomic<int> playing{0};
    auto player = std::make_unique<okarin::CWavePlayer>(
        [&](const plat::WaveFormat&) { return std::make_unique<FileOut>(dir.file("x"), true, &playing); });
    const std::vector<uint8_t> block(64000, 1);
    ASSERT_TRUE(player->Play(block.data(), block.size(), "Audio Input", plat::PcmFormat(8000, 1, 16)));
    ASSERT_TRUE(player->Play(block.data(), block.size(), "Audio Input", plat::PcmFormat(8000, 1, 16)));
    while (playing.load() == 0) std::this_thread::yield();
    EXPECT_TRUE(player->Stop());
    EXPECT_EQ(playing.load(), 0);
    EXPECT_EQ(player->Queued(), 0u);
    EXPECT_FALSE(player->Play(block.data(), block.size(), "Audio Input", plat::PcmFormat(8000, 1, 16)));
    player.reset();  // a second Stop from the destructor is harmless
}

TEST(WavePlayerConcurrency, SixteenIdlePlayersStopAtOnce) {
    std::vector<std::unique_ptr<okarin::CWavePlayer>> players;
    for (int i = 0; i < 16; ++i) players.push_back(std::make_unique<okarin::CWavePlayer>());
    for (auto& p : players) EXPECT_TRUE(p->Stop());
}

}  // namespace
