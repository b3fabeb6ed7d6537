// Playback of a recording in the playback channel: stepping forward and backward over a real
// day file, the picture handed over as a DIB, the position kept across recordings, and
// recordings that cannot be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/folders.h"
#include "server/channels/playback_state.h"
#include "lib/pictures/image_helpers.h"
#include "lib/dayfiles/qd20_reader.h"
#include "temp_dir.h"
#include "tests/dayfiles/recording_maker.h"

using kova_test::ReadWholeFile;
using kova_test::TempDir;

namespace {

// Each test gets both recordings in its own temporary folder. twelve_ holds 12 frames and four_
// holds 4, as the GetFrameCount checks below confirm.
class PlaybackStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        twelve_ = dir_.file("twelve.QDR");
        four_ = dir_.file("four.QDR");
        ASSERT_TRUE(kova_test::MakeRecording(twelve_, 12, 5));
        ASSERT_TRUE(kova_test::MakeRecording(four_, 4, 4));
    }

    // Takes `turns` playback turns; the frame each one read (its recorded second), -1 when
    // a turn delivered nothing.
    std::vector<int> Turns(int turns) {
        std::vector<int> read;
        for (int i = 0; i < turns; ++i) {
            bool delivered = false;
            // ok and the callback must agree: a turn that reports success has handed over a
            // picture, and a failed turn must not call the callback.
            const bool ok = playback_.StepNextFrame([&](const uint8_t*) { delivered = true; });
            EXPECT_EQ(ok, delivered);
            // The recordings stamp frame n with second n, and the expected lists rely on it. So
            // the second read names the frame, and the position must already point at that frame.
            read.push_back(ok ? playback_.GetLastFrameTime().wSecond : -1);
            if (ok) {
                EXPECT_EQ(playback_.GetPosition(), read.back());
            }
        }
        return read;
    }

    TempDir dir_;
    std::string twelve_, four_;
    // Fresh for each test. It starts closed and forward (direction 1), as StartsForwardAndClosed
    // checks.
    CPlaybackState playback_;
};

TEST_F(PlaybackStateTest, StartsForwardAndClosed) {
    EXPECT_FALSE(playback_.IsOpen());
    EXPECT_EQ(playback_.GetDirection(), 1);
    EXPECT_EQ(playback_.GetReaderKind(), kQd20ReaderKind);
    // With nothing open, a turn fails without calling the callback.
    EXPECT_FALSE(playback_.StepNextFrame([](const uint8_t*) { ADD_FAILURE() << "nothing is open"; }));
}

TEST_F(PlaybackStateTest, ForwardStepFiveOverTwelveFramesWrapsToTheStart) {
    ASSERT_TRUE(playback_.Open(twelve_));
    EXPECT_EQ(playback_.GetFrameCount(), 12);
    EXPECT_EQ(playback_.GetReaderKind(), kQd20ReaderKind);
    playback_.SetStep(5);
    // Each turn moves by the step before reading: 0→5→10. Then 15 is past frame 11, and it wraps
    // to 0 rather than to 3, so the next turn reads 5.
    EXPECT_EQ(Turns(4), (std::vector<int>{5, 10, 0, 5}));
}

TEST_F(PlaybackStateTest, StepsInBothDirections) {
    struct Case {
        const char* name;
        int leadStep, leadTurns;  // forward turns taken first, to stand somewhere
        int direction, step;
        std::vector<int> read;
    };
    // Direction 0 is backward. In "backward stops at frame 0", one lead turn of 5 reaches 5, then
    // steps of 2 read 3 and 1, then 0 twice, because backward clamps at 0 instead of wrapping. In
    // "turning round", two lead turns of 4 reach 8, then forward by 1 reads 9, 10, 11 and wraps to
    // 0.
    const Case cases[] = {
        {"one forward", 0, 0, 1, 1, {1, 2, 3}},
        {"step 0 holds the picture", 0, 0, 1, 0, {0, 0}},
        {"eight forward wraps", 0, 0, 1, 8, {8, 0, 8}},
        {"backward stops at frame 0", 5, 1, 0, 2, {3, 1, 0, 0}},
        {"backward by one", 1, 3, 0, 1, {2, 1, 0, 0}},
        {"turning round", 4, 2, 1, 1, {9, 10, 11, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own state, so no position carries over between cases. A null callback
        // is accepted, and frames are identified by their time.
        CPlaybackState fresh;
        ASSERT_TRUE(fresh.Open(twelve_));
        fresh.SetStep(c.leadStep);
        for (int i = 0; i < c.leadTurns; ++i) ASSERT_TRUE(fresh.StepNextFrame(nullptr));
        fresh.SetDirection(c.direction);
        fresh.SetStep(c.step);
        std::vector<int> read;
        for (size_t i = 0; i < c.read.size(); ++i) {
            ASSERT_TRUE(fresh.StepNextFrame(nullptr));
            read.push_back(fresh.GetLastFrameTime().wSecond);
        }
        EXPECT_EQ(read, c.read);
    }
}

TEST_F(PlaybackStateTest, DeliversTheFramePictureAsADib) {
    ASSERT_TRUE(playback_.Open(twelve_));
    playback_.SetStep(7);
    std::vector<uint8_t> got;
    // Step 7 makes the first turn read frame 7. Its bytes are copied inside the callback to be
    // compared below.
    ASSERT_TRUE(playback_.StepNextFrame([&](const uint8_t* dib) { got.assign(dib, dib + CPlaybackState::kFrameBytes); }));

    // The expected picture is the same frame read straight from the file and turned into a 320x240
    // DIB. Both pictures must match byte for byte, and so must the frame's second.
    CQd20Reader reader;
    ASSERT_EQ(reader.Open(twelve_), 1);
    std::vector<uint8_t> rgb(CPlaybackState::kFrameBytes), dib(CPlaybackState::kFrameBytes);
    FrameInfo info{};
    ASSERT_EQ(reader.ReadFrame(7, &info, rgb.data()), 1);
    RgbToDib24(320, 240, rgb.data(), dib.data());
    EXPECT_TRUE(got == dib);
    EXPECT_EQ(playback_.GetLastFrameTime().wSecond, info.time.wSecond);
}

TEST_F(PlaybackStateTest, ANewRecordingContinuesFromThePosition) {
    ASSERT_TRUE(playback_.Open(twelve_));
    playback_.SetStep(10);
    ASSERT_EQ(Turns(1), std::vector<int>{10});

    // Backward, a shorter recording starts from its own last frame.
    playback_.Close();
    ASSERT_TRUE(playback_.Open(four_));
    EXPECT_EQ(playback_.GetFrameCount(), 4);
    // The position survives Close and Open even though 10 lies past the four frames. Going
    // backward by 1, it is first pulled to the last frame, 3, so the turns read 2, 1, 0.
    EXPECT_EQ(playback_.GetPosition(), 10);
    playback_.SetDirection(0);
    playback_.SetStep(1);
    EXPECT_EQ(Turns(3), (std::vector<int>{2, 1, 0}));

    // Forward, a position past the end wraps to the start.
    playback_.Close();
    ASSERT_TRUE(playback_.Open(twelve_));
    playback_.SetStep(11);
    // Direction goes back to forward, because the part above left it at 0.
    playback_.SetDirection(1);
    ASSERT_EQ(Turns(1), std::vector<int>{11});
    playback_.Close();
    ASSERT_TRUE(playback_.Open(four_));
    playback_.SetStep(1);
    // Position 11 lies past four frames, so the first forward turn starts again at frame 0 instead
    // of stepping on from 11.
    EXPECT_EQ(Turns(2), (std::vector<int>{0, 1}));
}

TEST_F(PlaybackStateTest, ARecordingThatCannotBeOpenedIsLoggedAndLeavesPlaybackOff) {
    ASSERT_TRUE(playback_.Open(twelve_));
    const std::string missing = dir_.file("gone.QDR");
    // A failed Open also closes the recording that was open, leaving no frames and no turns.
    EXPECT_FALSE(playback_.Open(missing));
    EXPECT_FALSE(playback_.IsOpen());
    EXPECT_EQ(playback_.GetFrameCount(), 0);
    EXPECT_FALSE(playback_.StepNextFrame(nullptr));
    // The failure goes to Remote.log in the data folder, together with the path that failed.
    const std::string log = ReadWholeFile(plat::JoinPath(plat::DataFolder(), "Remote.log"));
    EXPECT_NE(log.find("Open File error: " + missing), std::string::npos) << log;

    // A file that is not a day file is refused the same way.
    const std::string text = dir_.file("notes.QDR");
    ASSERT_TRUE(kova_test::WriteWholeFile(text, "just some text"));
    EXPECT_FALSE(playback_.Open(text));
    EXPECT_FALSE(playback_.IsOpen());
}

TEST_F(PlaybackStateTest, AnEmptyPathDoesNothing) {
    ASSERT_TRUE(playback_.Open(twelve_));
    // An empty path is refused: the open recording stays open and the log stays empty.
    EXPECT_FALSE(playback_.Open(""));
    EXPECT_TRUE(playback_.IsOpen());
    EXPECT_EQ(ReadWholeFile(plat::JoinPath(plat::DataFolder(), "Remote.log")), "");
}

}  // namespace
