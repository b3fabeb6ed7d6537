// The time search over a recording's frame times: the bisection to the from time, one item a
// minute, a new item after each gap, the to time, unreadable headers, and its progress.
#include <gtest/gtest.h>

#include <set>

#include "viewer/listing/frame_time_search.h"

namespace {

// Frame times in seconds of one day; frames in `unreadable` fail to read.
class FakeTimes : public FrameTimes {
public:
    std::vector<int> seconds;
    std::set<int> unreadable;
    int reads = 0;
    int Count() override { return static_cast<int>(seconds.size()); }
    bool Time(int frame, plat::SYSTEMTIME* time) override {
        ++reads;
        if (frame < 0 || frame >= Count() || unreadable.count(frame)) return false;
        const int s = seconds[static_cast<size_t>(frame)];
        *time = plat::SYSTEMTIME{2026, 12, 2, 15, static_cast<uint16_t>(s / 3600), static_cast<uint16_t>(s / 60 % 60),
                                 static_cast<uint16_t>(s % 60), 0};
        return true;
    }
};

int At(int h, int m, int s) { return h * 3600 + m * 60 + s; }

// Two frames a second from `from` to `to` (both in seconds of the day).
void AddTwoPerSecond(FakeTimes& t, int from, int to) {
    for (int s = from; s <= to; ++s) {
        t.seconds.push_back(s);
        t.seconds.push_back(s);
    }
}

std::vector<std::string> Texts(const std::vector<FrameTimeItem>& items) {
    std::vector<std::string> texts;
    for (const FrameTimeItem& i : items) texts.push_back(i.text);
    return texts;
}

TEST(FrameTimeSearch, OneItemAMinuteOverAContinuousRecording) {
    FakeTimes t;
    AddTwoPerSecond(t, At(8, 0, 0), At(8, 5, 30));
    const auto items = SearchFrameTimes(t, At(8, 0, 0), At(9, 0, 0));
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"08:00:00", "08:01:00", "08:02:00", "08:03:00", "08:04:00",
                                                       "08:05:00"}));
    // Each item's frame is the first of its second.
    EXPECT_EQ(items[1].frame, 120);
    EXPECT_EQ(items[5].frame, 600);
}

TEST(FrameTimeSearch, RangeInsideTheRecording) {
    FakeTimes t;
    AddTwoPerSecond(t, At(8, 0, 0), At(8, 5, 30));
    const auto items = SearchFrameTimes(t, At(8, 2, 30), At(8, 4, 29));
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"08:02:30", "08:03:30"}));
    // Nothing in a range before or after the recording, or with "to" before "from".
    EXPECT_TRUE(SearchFrameTimes(t, At(7, 0, 0), At(7, 59, 59)).empty());
    EXPECT_TRUE(SearchFrameTimes(t, At(8, 6, 0), At(9, 0, 0)).empty());
    EXPECT_TRUE(SearchFrameTimes(t, At(8, 3, 0), At(8, 2, 0)).empty());
}

TEST(FrameTimeSearch, GapStartsNoItemUnlessAMinuteHasPassed) {
    // 10:00:00 to 10:00:20 and 10:00:50 to 10:02:00, a frame a second.
    FakeTimes t;
    for (int s = At(10, 0, 0); s <= At(10, 0, 20); ++s) t.seconds.push_back(s);
    for (int s = At(10, 0, 50); s <= At(10, 2, 0); ++s) t.seconds.push_back(s);
    EXPECT_EQ(Texts(SearchFrameTimes(t, At(10, 0, 0), At(11, 0, 0))),
              (std::vector<std::string>{"10:00:00", "10:01:00", "10:02:00"}));
    // A gap of more than a minute starts an item at its end.
    FakeTimes g;
    g.seconds = {At(9, 0, 0), At(9, 0, 30), At(9, 3, 7), At(9, 3, 40), At(9, 4, 7)};
    EXPECT_EQ(Texts(SearchFrameTimes(g, 0, At(23, 59, 59))), (std::vector<std::string>{"09:00:00", "09:03:07", "09:04:07"}));
}

TEST(FrameTimeSearch, UnreadableFramesAreSkipped) {
    FakeTimes t;
    for (int s = 0; s < 300; s += 10) t.seconds.push_back(At(12, 0, 0) + s);
    // The middle frame (the bisection's first look) and the first frame cannot be read.
    t.unreadable = {0, 15};
    EXPECT_EQ(Texts(SearchFrameTimes(t, At(12, 0, 0), At(12, 4, 50))),
              (std::vector<std::string>{"12:00:10", "12:01:10", "12:02:10", "12:03:10", "12:04:10"}));
    FakeTimes none;
    EXPECT_TRUE(SearchFrameTimes(none, 0, 86399).empty());
}

TEST(FrameTimeSearch, BisectionNarrowsBeforeTheScanAndReportsItsSteps) {
    struct Row {
        int frames, steps;
    } rows[] = {{0, 1}, {4, 1}, {5, 2}, {8, 2}, {9, 3}, {16, 3}, {17, 4}, {1000, 9}, {1024, 9}, {1025, 10}};
    for (const Row& r : rows) EXPECT_EQ(SearchSteps(r.frames), r.steps) << r.frames;

    FakeTimes t;
    for (int s = 0; s < 4000; ++s) t.seconds.push_back(s * 20);
    std::vector<std::pair<int, int>> progress;
    const auto items = SearchFrameTimes(t, 60000, 60100, [&](int step, int steps) { progress.emplace_back(step, steps); });
    EXPECT_EQ(Texts(items), (std::vector<std::string>{"16:40:00", "16:41:00"}));
    EXPECT_EQ(items[0].frame, 3000);
    // Eleven steps for 4000 frames, then back to 0; the scan reads far fewer headers than
    // the file has.
    ASSERT_EQ(progress.size(), 12u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(progress[static_cast<size_t>(i)], std::make_pair(i, 11));
    EXPECT_EQ(progress.back(), std::make_pair(0, 11));
    EXPECT_LT(t.reads, 100);
}

}  // namespace

namespace {

TEST(FrameTimeSearch, FrameAtOrAfterATimeOfTheRecordingsDay) {
    FakeTimes t;
    t.seconds = {At(8, 0, 0), At(8, 0, 10), At(8, 0, 10), At(8, 1, 0), At(8, 5, 0)};
    struct Row {
        int time, first, frame;
    } rows[] = {
        {At(7, 0, 0), 0, 0},   {At(8, 0, 0), 0, 0},  {At(8, 0, 5), 0, 1}, {At(8, 0, 10), 0, 1},
        {At(8, 0, 10), 2, 2},  {At(8, 0, 11), 0, 3}, {At(8, 5, 0), 0, 4}, {At(8, 5, 1), 0, 5},
        {At(8, 0, 0), 5, 5},   {At(8, 0, 0), 9, 5},  {At(8, 0, 0), -3, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(FindFrameAtOrAfter(t, r.time, r.first), r.frame) << r.time << " from " << r.first;
    // Unreadable frames are passed over, the middle one included.
    t.unreadable = {1, 2};
    EXPECT_EQ(FindFrameAtOrAfter(t, At(8, 0, 5), 0), 3);
    FakeTimes none;
    EXPECT_EQ(FindFrameAtOrAfter(none, 0, 0), 0);
}

}  // namespace
