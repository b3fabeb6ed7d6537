// The pane zoom: the table of steps, keeping the window inside the picture while it grows,
// the step at either end, panning; and the speed buttons' periods and labels.
#include <gtest/gtest.h>

#include "viewer/commands/playback_speeds.h"
#include "viewer/commands/zoom_window.h"

namespace {

TEST(PaneZoom, StepsGiveTheTableSizes) {
    const plat::Size expected[] = {{320, 240}, {280, 210}, {240, 180}, {200, 150}, {160, 120}, {140, 105}, {120, 90}};
    for (int step = 0; step < kZoomSteps; ++step) EXPECT_EQ(ZoomSizeForStep(step), expected[step]) << step;
    // A step outside the table is held to it.
    EXPECT_EQ(ZoomSizeForStep(-1), (plat::Size{320, 240}));
    EXPECT_EQ(ZoomSizeForStep(7), (plat::Size{120, 90}));
}

TEST(PaneZoom, WindowKeepsItsCornerAsFarAsThePictureAllows) {
    struct Case {
        ZoomWindow before;
        int step;
        ZoomWindow after;
    } cases[] = {
        // At x 100, 160 wide (step 4) growing to 280 (step 1): 100 + 280 passes 320, so x 40.
        {{100, 20, 160, 120}, 1, {40, 20, 280, 210}},
        // y is held the same way: 100 + 180 passes 240.
        {{0, 100, 160, 120}, 2, {0, 60, 240, 180}},
        // Shrinking keeps the corner.
        {{40, 30, 280, 210}, 6, {40, 30, 120, 90}},
        // Exactly at the edge stays there.
        {{120, 90, 200, 150}, 3, {120, 90, 200, 150}},
        // Back to the whole picture.
        {{150, 110, 160, 120}, 0, {0, 0, 320, 240}},
    };
    for (const Case& c : cases) {
        ZoomWindow zoom = c.before;
        SetZoomStep(zoom, c.step);
        EXPECT_EQ(zoom, c.after) << "step " << c.step << " from x " << c.before.x;
    }
}

TEST(PaneZoom, InAndOutStopAtTheEnds) {
    EXPECT_EQ(NextZoomStep(0, true), 1);
    EXPECT_EQ(NextZoomStep(5, true), 6);
    EXPECT_EQ(NextZoomStep(6, true), 6);
    EXPECT_EQ(NextZoomStep(6, false), 5);
    EXPECT_EQ(NextZoomStep(0, false), 0);
}

TEST(PaneZoom, PanningFollowsThePointerScaledToThePicture) {
    struct Case {
        ZoomWindow before;
        plat::Point last, now;
        ZoomWindow after;
    } cases[] = {
        // 160x120: the picture has 160 to spare across 320, so a move counts twice.
        // Pointer right 10: the window goes left 20; pointer down 5: the window goes up 10.
        {{100, 60, 160, 120}, {50, 50}, {60, 55}, {80, 50, 160, 120}},
        // Pointer left and up.
        {{100, 60, 160, 120}, {50, 50}, {40, 45}, {120, 70, 160, 120}},
        // 280x210: 40 to spare across 320, a move counts eight times; integer division.
        {{20, 15, 280, 210}, {10, 10}, {9, 11}, {28, 7, 280, 210}},
        // Held inside the picture.
        {{10, 10, 160, 120}, {0, 0}, {100, 100}, {0, 0, 160, 120}},
        {{150, 110, 160, 120}, {100, 100}, {0, 0}, {160, 120, 160, 120}},
        // The whole picture does not move (and nothing divides by zero).
        {{0, 0, 320, 240}, {0, 0}, {30, 30}, {0, 0, 320, 240}},
    };
    for (const Case& c : cases) {
        ZoomWindow zoom = c.before;
        PanZoomWindow(zoom, c.last, c.now);
        EXPECT_EQ(zoom, c.after) << "from (" << c.before.x << ", " << c.before.y << ") moving to (" << c.now.x << ", "
                                 << c.now.y << ")";
    }
}

TEST(PlaybackSpeeds, ButtonsGiveThePeriodsAndLabels) {
    struct Row {
        int command;
        const char* label;
        int period;
    } rows[] = {{193, "1/4X", 4000}, {194, "1/2X", 2000}, {195, "1X", 1000}, {196, "3X", 333}, {197, "5X", 200},
                {198, "8X", 125},    {199, "10X", 100},   {200, "12X", 83},  {201, "15X", 66}};
    for (const Row& r : rows) {
        const std::optional<PlaybackSpeed> speed = SpeedForCommand(r.command);
        ASSERT_TRUE(speed) << r.command;
        EXPECT_STREQ(speed->label, r.label);
        EXPECT_EQ(speed->periodMs, r.period) << r.label;
    }
    for (int other : {192, 202, 0, 126}) EXPECT_FALSE(SpeedForCommand(other)) << other;
    EXPECT_STREQ(SpeedForCommand(kStartSpeedCommand)->label, "15X");
}

}  // namespace
