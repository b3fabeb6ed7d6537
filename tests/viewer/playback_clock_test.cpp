// The playback clock's tick arithmetic forward and backward and where it stops, the pane
// gestures (drop on another pane, click to show one alone) and the picture adjustment.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "viewer/playback/pane_gestures.h"
#include "viewer/playback/picture_adjust.h"
#include "viewer/playback/playback_clock.h"
#include "viewer/playback/playback_manager.h"
#include "temp_dir.h"
#include "viewer_day_files.h"

namespace {

using namespace kova_test;

// Reads every shown pane's current frame as the window's drawing does; counts the calls.
class Drawer : public IPaneDrawer {
public:
    // Holds only a reference, so the manager must outlive the drawer; in the Clock fixture m is
    // declared before drawer, so it is built first and destroyed last.
    explicit Drawer(CPlaybackManager& m) : m_(m) {}
    // Each call counts once, even when no entry is shown. It reads only entries that have a reader
    // and are shown in the current layout, so hidden panes keep their last picture.
    void DrawPanes() override {
        ++panes;
        for (int i = 0; i < CPlaybackManager::kEntries; ++i)
            if (m_.Entry(i).reader && m_.Entry(i).shown) m_.ReadCurrentFrame(i, false);
    }
    // Status draws are only counted; a test checks that panes plus status stays zero when the
    // clock does not move.
    void DrawStatus() override { ++status; }
    int panes = 0, status = 0;

private:
    CPlaybackManager& m_;
};

class Clock : public ::testing::Test {
protected:
    // Files take entries in order, which the assert on OpenFile's result pins: file i becomes
    // entry i, named day 2004090i on channel CH(i+1), e.g. file 0 is "20040900(CH1).QDR". The
    // clock copies its range from the manager only after every file is open, so the range spans
    // all of them.
    void Open(const std::vector<std::vector<int64_t>>& files) {
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string path = dir_.file("2004090" + std::to_string(i) + "(CH" + std::to_string(i + 1) + ").QDR");
            ASSERT_TRUE(WriteDayFile(path, Qd20Bytes(files[i])));
            ASSERT_EQ(m.OpenFile(path), static_cast<int>(i));
        }
        m.SetLayout(LayoutForFileCount(m.CountOpen()));
        c.SetRange(m.RangeStart(), m.RangeEnd(), m.RangeSpan());
    }
    // Ticks until the clock stops (at most `limit` ticks); the clock after each tick.
    std::vector<int64_t> PlayOut(int limit = 1000) {
        std::vector<int64_t> clocks;
        c.SetPlaying(true);
        // The tick that stops the clock is still recorded, so the last element is where play
        // ended; limit only guards against a clock that never stops.
        for (int i = 0; i < limit && c.Playing(); ++i) {
            c.Tick(m, drawer);
            clocks.push_back(c.Clock());
        }
        return clocks;
    }

    TempDir dir_;
    CPlaybackManager m;
    CPlaybackClock c;
    Drawer drawer{m};
};

TEST_F(Clock, ForwardMovesOneFramePerTickAndStopsAtTheRangeEnd) {
    const int64_t t0 = BaseTime();
    // Ten frames five seconds apart, from t0 to t0+45, which is also the range since it spans at
    // least five seconds.
    Open({EvenTimes(t0, 10, 5)});
    const std::vector<int64_t> clocks = PlayOut();
    EXPECT_FALSE(c.Playing());
    // The clock follows the frames shown, five seconds a tick, and never passes the end.
    ASSERT_GE(clocks.size(), 10u);
    // clocks[0] is left unchecked; from the second tick on, each tick adds exactly one five-second
    // frame step.
    for (size_t i = 1; i < 10; ++i) EXPECT_EQ(clocks[i], t0 + 5 * static_cast<int64_t>(i)) << i;
    EXPECT_EQ(c.Clock(), t0 + 45);
    // The slider position counts seconds from the range start: 45 here.
    EXPECT_EQ(c.SliderPosition(), 45);
    EXPECT_EQ(m.Entry(0).currentFrame, 9);
}

TEST_F(Clock, ForwardStopsWhenTheClockPassesTheEnd) {
    const int64_t t0 = BaseTime();
    // A frame in the middle of one file was stamped later than any file ends (the PC's clock
    // was wrong for a while): the clock jumps past the range end while the other file still
    // has frames.
    std::vector<int64_t> times = EvenTimes(t0, 8, 2);
    // Frame 3 is stamped t0+60 in a file that otherwise ends at t0+14.
    times[3] = t0 + 60;
    Open({times, EvenTimes(t0, 30, 1)});
    // The range end is the latest last frame, t0+29 from the second file, so the stray stamp does
    // not widen it.
    ASSERT_EQ(m.RangeEnd(), t0 + 29);
    PlayOut();
    EXPECT_FALSE(c.Playing());
    // The clock takes the stray frame's time, and play stops because that time lies past the end.
    EXPECT_EQ(c.Clock(), t0 + 60);
    EXPECT_LT(m.Entry(1).currentFrame, 8) << "the play went on past the range end";
}

TEST_F(Clock, ForwardStopsInADayLongRangeWhenTheFilesEnd) {
    const int64_t t0 = BaseTime();
    // Three frames over two seconds widen the range to a day, so only the file running out can
    // stop the play.
    Open({{t0, t0 + 1, t0 + 2}});
    ASSERT_EQ(m.RangeSpan(), 86400u);
    const std::vector<int64_t> clocks = PlayOut();
    EXPECT_FALSE(c.Playing()) << "forward play never stopped";
    EXPECT_LE(clocks.size(), 4u);
    EXPECT_EQ(m.Entry(0).currentFrame, 2);
    EXPECT_EQ(c.SliderPosition(), 2);
}

TEST_F(Clock, TheLongestFileKeepsThePlayGoing) {
    const int64_t t0 = BaseTime();
    // Three frames and twelve frames, one second apart: play runs until t0+11, the longer file's
    // end.
    Open({EvenTimes(t0, 3, 1), EvenTimes(t0, 12, 1)});
    PlayOut();
    EXPECT_EQ(m.Entry(0).currentFrame, 2) << "a file at its end stays on its last frame";
    EXPECT_EQ(m.Entry(1).currentFrame, 11);
    EXPECT_EQ(c.Clock(), t0 + 11);
}

TEST_F(Clock, BackwardStopsAtTheStartAndNeverGoesBelowFrameZero) {
    const int64_t t0 = BaseTime();
    // File 0 runs from t0 to t0+45 and file 1 from t0+20 to t0+35, both every five seconds; t0+35
    // is frame 7 of the first and frame 3, the last, of the second.
    Open({EvenTimes(t0, 10, 5), EvenTimes(t0 + 20, 4, 5)});
    for (int i = 0; i < 2; ++i) m.Entry(i).currentFrame = m.FindFrameByTime(i, t0 + 35);
    ASSERT_EQ(m.Entry(0).currentFrame, 7);
    ASSERT_EQ(m.Entry(1).currentFrame, 3);
    c.SetClock(t0 + 35);
    c.SetDirection(CPlaybackClock::kBackward);
    const std::vector<int64_t> clocks = PlayOut();
    EXPECT_FALSE(c.Playing());
    // Backward play never moves the clock forward.
    for (size_t i = 1; i < clocks.size(); ++i) EXPECT_LE(clocks[i], clocks[i - 1]);
    EXPECT_EQ(c.Clock(), t0);
    EXPECT_EQ(c.SliderPosition(), 0);
    EXPECT_EQ(m.Entry(0).currentFrame, 0);
    // File 1 starts at t0+20, yet it ends on frame 0 rather than -1 while the clock goes back to
    // t0.
    EXPECT_EQ(m.Entry(1).currentFrame, 0);

    // From the start, backward play stops at once and draws once.
    drawer.panes = 0;
    PlayOut();
    EXPECT_EQ(drawer.panes, 1);
    EXPECT_EQ(c.Clock(), t0);
}

TEST_F(Clock, NothingMovesWhileStoppedOrWithoutARange) {
    Open({EvenTimes(BaseTime(), 10, 5)});
    // c was never set playing, so this tick changes nothing.
    c.Tick(m, drawer);
    EXPECT_EQ(m.Entry(0).currentFrame, 0);
    // A clock whose range was never set does nothing even while playing, and neither draw is
    // counted.
    CPlaybackClock empty;
    empty.SetPlaying(true);
    empty.Tick(m, drawer);
    EXPECT_EQ(m.Entry(0).currentFrame, 0);
    EXPECT_EQ(drawer.panes + drawer.status, 0);
}

TEST_F(Clock, APaneBeforeItsFileStartsComesInAtFrameZero) {
    const int64_t t0 = BaseTime();
    // The second file starts three seconds after the first, so at t0 its entry stands before frame
    // 0.
    Open({EvenTimes(t0, 10, 1), EvenTimes(t0 + 3, 5, 1)});
    m.Entry(1).currentFrame = m.FindFrameByTime(1, t0);
    ASSERT_EQ(m.Entry(1).currentFrame, -1);
    c.SetPlaying(true);
    c.Tick(m, drawer);
    // While entry 0 steps from frame 0 to 1, entry 1, still before its file's start, comes in at
    // frame 0 rather than staying at -1.
    EXPECT_EQ(m.Entry(1).currentFrame, 0);
    EXPECT_EQ(m.Entry(0).currentFrame, 1);
}

// Four files in the four-pane layout.
class Gestures : public Clock {
protected:
    void SetUp() override {
        const int64_t t0 = BaseTime();
        // Four one-frame files, CH1 to CH4, fill entries 0 to 3; layout 235 has four panes, and
        // SetLayout returns that count.
        Open({{t0}, {t0}, {t0}, {t0}});
        view.paneCount = m.SetLayout(235);
    }
    PaneViewState view;
};

TEST_F(Gestures, AClickShowsThePaneAloneAndASecondClickGoesBack) {
    // Pane 3 (entry 2) at (14, 252).
    EXPECT_EQ(FinishPaneGesture(m, 2, 100, 300, view), PaneGesture::kNewLayout);
    EXPECT_EQ(view.paneCount, 1);
    EXPECT_EQ(view.savedPaneCount, 4);
    EXPECT_EQ(m.Entry(0).label, "CH3");
    EXPECT_EQ(m.Entry(2).label, "CH1");
    EXPECT_TRUE(m.Entry(0).shown);
    EXPECT_FALSE(m.Entry(1).shown);
    EXPECT_EQ(m.Entry(0).paneWidth, 640);

    // With one pane, (300, 300) lies in entry 0's pane, which covers the whole area.
    const int source = m.EntryAt(300, 300);
    ASSERT_EQ(source, 0);
    // A second click restores the saved count of four and saves one in turn.
    EXPECT_EQ(FinishPaneGesture(m, source, 300, 300, view), PaneGesture::kNewLayout);
    EXPECT_EQ(view.paneCount, 4);
    EXPECT_EQ(view.savedPaneCount, 1);
    EXPECT_EQ(m.Entry(0).label, "CH3") << "the camera clicked stays in the first pane";
    EXPECT_EQ(m.Entry(0).paneWidth, 320);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(m.Entry(i).shown);
}

TEST_F(Gestures, ADropOnAnotherPaneExchangesTheFiles) {
    // (400, 300) lies in entry 3's pane in the four-pane layout, so entries 1 and 3 exchange
    // files, channel included, and the layout stays.
    EXPECT_EQ(FinishPaneGesture(m, 1, 400, 300, view), PaneGesture::kSwapped);  // pane 2 onto pane 4
    EXPECT_EQ(m.Entry(1).label, "CH4");
    EXPECT_EQ(m.Entry(3).label, "CH2");
    EXPECT_EQ(m.Entry(3).channel, 2);
    EXPECT_EQ(view.paneCount, 4);
    // Dropped outside every pane: as a click.
    EXPECT_EQ(FinishPaneGesture(m, 1, 700, 300, view), PaneGesture::kNewLayout);
    // After the swap entry 1 held CH4, so CH4 is what moves to entry 0.
    EXPECT_EQ(m.Entry(0).label, "CH4");
    EXPECT_EQ(view.paneCount, 1);
    // No pane pressed: nothing.
    EXPECT_EQ(FinishPaneGesture(m, -1, 100, 100, view), PaneGesture::kNone);
}

TEST_F(Gestures, AClickOnTheOnlyPaneWithNothingToGoBackToStays) {
    // A fresh state has nothing saved to go back to, so the click reports a new layout but keeps
    // the one pane.
    PaneViewState single;
    single.paneCount = m.SetLayout(234);
    EXPECT_EQ(FinishPaneGesture(m, 0, 300, 300, single), PaneGesture::kNewLayout);
    EXPECT_EQ(single.paneCount, 1);
    EXPECT_TRUE(m.Entry(0).shown);
}

TEST(PictureAdjust, ContrastThenBrightness) {
    // Each case is a brightness, a contrast, an input byte and the output byte expected.
    struct Case {
        int bright, contrast, in, out;
    } cases[] = {
        {128, 128, 0, 0},     {128, 128, 200, 200}, {128, 0, 17, 128},    {128, 0, 250, 128},
        {255, 128, 200, 255}, {0, 128, 100, 0},     {140, 128, 100, 112}, {128, 255, 0, 0},
        {128, 255, 255, 255}, {128, 64, 0, 64},     {128, 100, 127, 128}, {128, 100, 129, 128},
        {128, 256 - 1, 130, 131}, {200, 0, 3, 200},
    };
    // Contrast works first, around 128, and brightness then adds bright−128 with clamping. E.g.
    // {200, 0, 3}: contrast 0 flattens 3 to 128 and brightness adds 72, giving 200; {255, 128,
    // 200} gives 200+127, clamped to 255.
    for (const Case& c : cases) {
        uint8_t v = static_cast<uint8_t>(c.in);
        AdjustContrastBrightness(&v, 1, c.bright, c.contrast);
        EXPECT_EQ(v, c.out) << "bright " << c.bright << " contrast " << c.contrast << " in " << c.in;
    }
    // Only the bytes given change.
    std::vector<uint8_t> p(10, 10);
    // Four of the ten bytes, with brightness 255: each 10 becomes 10+127 = 137, and the fifth byte
    // stays 10.
    AdjustContrastBrightness(p.data(), 4, 255, 128);
    EXPECT_EQ(p[3], 137);
    EXPECT_EQ(p[4], 10);
}

TEST(PictureAdjust, AdjustedBytesStayInsideTheBuffer) {
    // The cap is one 320x240 picture at three bytes a pixel, 230400 bytes.
    constexpr size_t kCap = 320 * 240 * 3;
    struct Case {
        int width, height;
        size_t bytes;
    } cases[] = {
        {320, 240, kCap},  {160, 120, 57600}, {640, 480, kCap},        {0, 240, 0},
        {320, 0, 0},       {-320, 240, 0},    {320, -240, 0},          {-1, -1, 0},
        {65536, 65536, kCap}, {INT_MAX, INT_MAX, kCap}, {INT_MIN, 2, 0}, {1, 1, 3},
    };
    // Each case is a width, a height and the bytes expected. The result is width·height·3, or 0
    // when either side is zero or negative, or the cap when the product exceeds it or would
    // overflow: 160x120 gives 57600, 640x480 (921600) gives the cap, and INT_MIN by 2 gives 0.
    for (const Case& c : cases) EXPECT_EQ(AdjustedBytes(c.width, c.height, kCap), c.bytes) << c.width << "x" << c.height;
}

}  // namespace
