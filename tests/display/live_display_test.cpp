// The live display: cell rectangles of every mode, cells under points, channel assignment,
// mode changes, the display blob, and what a drawn cell looks like (picture, borders, texts).
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/tick.h"
#include "platform/draw/back_buffer.h"
#include "platform/draw/dc.h"
#include "server/display/live_display.h"
#include "tests/display/display_fixture.h"

using display_test::AnyPixel;
using display_test::EnableAndShow;
using display_test::PixelAt;
using display_test::Uniform;
using plat::Rect;

namespace {

class LiveDisplayTest : public ::testing::Test {
protected:
    // The channels each cell of `mode` shows (switching to it; not for the one-cell mode,
    // which takes the selected cell's channel on the way).
    std::vector<int> Channels(int mode) {
        // SetMode changes the display's state, so the calls in a test run one after another from
        // mode to mode.
        display_.SetMode(mode);
        std::vector<int> out;
        for (int i = 0; i < CLiveDisplay::CellCount(mode); ++i) out.push_back(display_.GetCellChannel(i));
        return out;
    }

    // Declared before bank_ so the bank is built, and destroyed, under a channel count of 16.
    display_test::ChannelCount channels_{16};
    CChannelBank bank_{nullptr};
    plat::BackBuffer buffer_;
    CLiveDisplay display_{bank_, buffer_};
};

TEST_F(LiveDisplayTest, CellRectanglesOfEveryMode) {
    auto small = [](int x, int y) { return Rect{x, y, x + 160, y + 120}; };
    std::vector<std::vector<Rect>> expected(8);
    for (int i = 0; i < 16; ++i) expected[0].push_back(small((i % 4) * 160, (i / 4) * 120));
    // Mode 1: one 320x240 cell and four small cells on the top half; modes 1 and 2 then share the
    // eight small cells below.
    expected[1] = {{0, 0, 320, 240}, {320, 0, 480, 120}, {480, 0, 640, 120}, {320, 120, 480, 240}, {480, 120, 640, 240}};
    expected[2] = {{0, 0, 320, 240}, {320, 0, 640, 240}};
    for (int mode : {1, 2})
        for (int k = 0; k < 8; ++k) expected[mode].push_back(small((k % 4) * 160, 240 + (k / 4) * 120));
    // 640 does not divide by 3, so the columns are 212, 216 and 212 pixels wide; the rows are 160
    // each.
    const int cols[] = {0, 212, 428, 640}, rows[] = {0, 160, 320, 480};
    for (int i = 0; i < 9; ++i) expected[3].push_back({cols[i % 3], rows[i / 3], cols[i % 3 + 1], rows[i / 3 + 1]});
    // Mode 4: a 480x360 cell with three small cells to its right and four below. Mode 5: a 428x320
    // cell with two to its right and three below.
    expected[4] = {{0, 0, 480, 360}, {480, 0, 640, 120}, {480, 120, 640, 240}, {480, 240, 640, 360}};
    for (int k = 0; k < 4; ++k) expected[4].push_back(small(k * 160, 360));
    expected[5] = {{0, 0, 428, 320},   {428, 0, 640, 160},   {428, 160, 640, 320},
                   {0, 320, 212, 480}, {212, 320, 428, 480}, {428, 320, 640, 480}};
    for (int i = 0; i < 4; ++i) expected[6].push_back({(i % 2) * 320, (i / 2) * 240, (i % 2) * 320 + 320, (i / 2) * 240 + 240});
    expected[7] = {{0, 0, 640, 480}};

    const int counts[] = {16, 13, 10, 9, 8, 6, 4, 1};
    for (int mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(CLiveDisplay::CellCount(mode), counts[mode]);
        ASSERT_EQ(static_cast<int>(expected[mode].size()), counts[mode]);
        for (int cell = 0; cell < counts[mode]; ++cell) EXPECT_EQ(CLiveDisplay::CellRect(mode, cell), expected[mode][cell]) << cell;
        // A cell number equal to the count is past the last cell and gives an empty rectangle.
        EXPECT_TRUE(CLiveDisplay::CellRect(mode, counts[mode]).IsEmpty());
        // The cells cover the video area once.
        std::vector<int> covered(640 * 480, 0);
        for (const Rect& r : expected[mode])
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) ++covered[static_cast<size_t>(y * 640 + x)];
        // Every pixel counted exactly once means no gaps and no overlaps. The rectangles were
        // compared with CellRect above, so this also holds for CellRect.
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), 640 * 480);
    }
    EXPECT_EQ(CLiveDisplay::CellCount(8), 0);
    EXPECT_TRUE(CLiveDisplay::CellRect(-1, 0).IsEmpty());
}

TEST_F(LiveDisplayTest, CellUnderAPoint) {
    ASSERT_EQ(display_.GetMode(), 3);
    struct Case {
        int x, y, cell;
    };
    // Left and top edges belong to a cell, right and bottom ones do not: (212,160) is the first
    // pixel of cell 4, (211,159) is in cell 0, and (428,319) already falls in cell 5.
    const Case cases[] = {{212, 160, 4}, {211, 159, 0}, {0, 0, 0}, {639, 479, 8}, {427, 319, 4}, {428, 319, 5},
                          {640, 10, -1}, {10, 480, -1}, {-1, 0, -1}};
    for (const Case& c : cases) EXPECT_EQ(display_.CellAt(c.x, c.y), c.cell) << c.x << "," << c.y;
    for (int mode = 0; mode < 8; ++mode) {
        display_.SetMode(mode);
        for (int cell = 0; cell < CLiveDisplay::CellCount(mode); ++cell) {
            const Rect r = CLiveDisplay::CellRect(mode, cell);
            EXPECT_EQ(display_.CellAt(r.left, r.top), cell) << mode;
            EXPECT_EQ(display_.CellAt(r.right - 1, r.bottom - 1), cell) << mode;
        }
    }
}

TEST_F(LiveDisplayTest, AssignChannelsWalksTheEnabledCamerasFromTheFirst) {
    EnableAndShow(bank_, 0, 7);
    display_.AssignChannels(6);
    // With cameras 0 to 7 enabled, starting at 6 wraps round to 0. After all eight cameras are
    // used, the remaining cells get -1.
    EXPECT_EQ(Channels(6), (std::vector<int>{6, 7, 0, 1}));
    // Changing the mode keeps the cells' channels: the four-cell list is the start of the
    // sixteen-cell one.
    EXPECT_EQ(Channels(0), (std::vector<int>{6, 7, 0, 1, 2, 3, 4, 5, -1, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(Channels(5), (std::vector<int>{6, 7, 0, 1, 2, 3}));
    EXPECT_EQ(Channels(1), (std::vector<int>{6, 7, 0, 1, 2, 3, 4, 5, -1, -1, -1, -1, -1}));

    // Gaps are skipped; a first channel of 16 or more starts at 0.
    bank_.EnableChannel(1, 0);
    // Channel 12 is enabled only, not marked shown.
    bank_.EnableChannel(12, 1);
    display_.AssignChannels(16);
    EXPECT_EQ(Channels(6), (std::vector<int>{0, 2, 3, 4}));
    display_.AssignChannels(13);
    // Starting at 13 finds no enabled channel before the wrap, so the walk starts again at 0.
    EXPECT_EQ(Channels(6), (std::vector<int>{0, 2, 3, 4}));
    // A negative first channel also gives a list that starts at 0.
    display_.AssignChannels(-3);
    EXPECT_EQ(Channels(5), (std::vector<int>{0, 2, 3, 4, 5, 6}));
}

TEST_F(LiveDisplayTest, TheOneCellModeShowsTheSelectedCellsChannel) {
    EnableAndShow(bank_, 0, 15);
    display_.AssignChannels(0);
    display_.SetMode(0);
    display_.AssignCell(5, 9);
    display_.SetSelectedCell(5);
    display_.SetMode(7);
    // The previous mode is remembered. The selected cell becomes 0, the only cell of mode 7.
    EXPECT_EQ(display_.GetMode(), 7);
    EXPECT_EQ(display_.GetPreviousMode(), 0);
    EXPECT_EQ(display_.GetCellChannel(0), 9);
    EXPECT_EQ(display_.GetSelectedCell(), 0);

    // An empty selected cell gives channel 0.
    display_.SetMode(0);
    // Leaving mode 7 restores the sixteen cells' channels, so cell 5 still shows 9.
    EXPECT_EQ(display_.GetCellChannel(5), 9);
    display_.AssignCell(3, -1);
    display_.SetSelectedCell(3);
    display_.SetMode(7);
    EXPECT_EQ(display_.GetCellChannel(0), 0);

    // Selected and hover cells beyond the new mode's cells go back to cell 0.
    display_.SetMode(0);
    // Cells 10 and 12 exist in mode 0 but not in mode 6's four cells.
    display_.SetSelectedCell(10);
    display_.SetHoverCell(12);
    display_.SetMode(6);
    EXPECT_EQ(display_.GetSelectedCell(), 0);
    EXPECT_EQ(display_.GetHoverCell(), 0);
    // Mode 8 does not exist and leaves the mode at 6.
    display_.SetMode(8);
    EXPECT_EQ(display_.GetMode(), 6);
}

TEST_F(LiveDisplayTest, ResetCellChannelsJudgesACellByTheChannelItShowed) {
    EnableAndShow(bank_, 0, 15);
    display_.SetMode(0);
    display_.AssignChannels(4);
    // Each cell gets its own number as its channel, whatever AssignChannels(4) gave it.
    display_.ResetCellChannels();
    std::vector<int> identity;
    for (int i = 0; i < 16; ++i) identity.push_back(i);
    EXPECT_EQ(Channels(0), identity);

    // A cell is cleared when the camera it showed is hidden, or, for an empty cell, when its own
    // camera is hidden. Otherwise it gets its own channel; being enabled does not matter.
    bank_.EnableChannel(3, 0);     // disabled, still marked shown: keeps its cell
    display_.AssignCell(5, 2);     // cell 5 shows camera 2, which is then hidden
    bank_.SetChannelShown(2, 0);
    // Emptying a cell also clears its camera's shown mark (see AssignCellMarksChannelsShown), so
    // camera 6 ends up hidden.
    display_.AssignCell(6, -1);    // emptied, camera 6 no longer shown
    display_.AssignCell(7, -1);    // emptied, but camera 7 is shown again
    bank_.SetChannelShown(7, 1);
    // Cell 8 is judged by camera 9, which is still shown, so it keeps a channel; after the reset
    // that is 8.
    display_.AssignCell(8, 9);     // shows camera 9 (shown) while camera 8 is hidden
    bank_.SetChannelShown(8, 0);
    display_.ResetCellChannels();
    std::vector<int> expected = identity;
    expected[2] = -1;  // showed the hidden camera 2
    expected[5] = -1;  // showed the hidden camera 2, although camera 5 is shown
    expected[6] = -1;  // empty, camera 6 hidden
    EXPECT_EQ(Channels(0), expected);  // cell 7 and cell 8 get their own channels
}

TEST_F(LiveDisplayTest, AssignCellMarksChannelsShown) {
    display_.SetMode(6);
    // No EnableAndShow here, so camera 12 starts unmarked and only AssignCell marks it.
    EXPECT_EQ(display_.AssignCell(1, 12), 0);
    EXPECT_EQ(bank_.GetCamera(12)->IsShown(), 1);
    EXPECT_EQ(display_.GetCellChannel(1), 12);
    EXPECT_EQ(display_.AssignCell(2, 12), 1);
    // Emptying cell 1 clears camera 12's shown mark after AssignCell(2, 12) was called.
    EXPECT_EQ(display_.AssignCell(1, -1), 1);
    EXPECT_EQ(bank_.GetCamera(12)->IsShown(), 0);
    EXPECT_EQ(display_.GetCellChannel(1), -1);
    // Cells and channels that do not exist change nothing.
    EXPECT_EQ(display_.AssignCell(4, 3), 0);
    // Cell 4 is past mode 6's four cells, and 18 is past the channels.
    EXPECT_EQ(display_.AssignCell(0, 18), 0);
    EXPECT_EQ(bank_.GetCamera(3)->IsShown(), 0);
    EXPECT_EQ(display_.GetCellChannel(4), -1);
    // Swapping a cell with itself succeeds. Cell 1 is empty since the AssignCell(1, -1) above, so
    // swapping it fails.
    EXPECT_TRUE(display_.SwapCells(2, 2));
    EXPECT_FALSE(display_.SwapCells(1, 2));
}

TEST_F(LiveDisplayTest, BlobHoldsSixValuesAndClampsValuesOutOfRange) {
    display_.SetAutoCycle(1);
    display_.SetAutoCycleInterval(7);
    display_.SetMode(5);
    display_.SetUserMode(2);
    display_.SetZoom(1);
    uint8_t blob[64];
    // Six 4-byte ints in this order: auto-cycle flag, interval, mode, previous mode, user mode,
    // zoom. The previous mode is 3 because mode 5 was set from the default mode 3. With room for
    // only 23 bytes, nothing is written and 0 is returned.
    ASSERT_EQ(display_.Save(blob, sizeof blob), 24);
    EXPECT_EQ(display_.Save(blob, 23), 0);
    const std::vector<int> values = {1, 7, 5, 3, 2, 1};
    for (size_t i = 0; i < values.size(); ++i) {
        int v;
        std::memcpy(&v, blob + 4 * i, 4);
        EXPECT_EQ(v, values[i]) << i;
    }

    CLiveDisplay other(bank_, buffer_);
    ASSERT_EQ(other.Load(blob, 24), 24);
    EXPECT_EQ(other.GetAutoCycle(), 1);
    EXPECT_EQ(other.GetAutoCycleInterval(), 7);
    EXPECT_EQ(other.GetMode(), 5);
    EXPECT_EQ(other.GetPreviousMode(), 3);
    EXPECT_EQ(other.GetUserMode(), 2);
    EXPECT_EQ(other.GetZoom(), 1);

    // Out of range is not damage: each value is brought to the nearer end of its range.
    struct OutOfRange {
        const char* name;
        size_t field;
        int value;
        int (CLiveDisplay::*get)() const;
        int want;
    };
    // Each case overwrites one field with a value just outside its range and reads it back through
    // a member-function pointer. The interval tops out at 60, the modes at 7, the flag at 1, and
    // the lower ends are 0.
    const OutOfRange cases[] = {{"flag 2", 0, 2, &CLiveDisplay::GetAutoCycle, 1},
                                {"interval 61", 1, 61, &CLiveDisplay::GetAutoCycleInterval, 60},
                                {"mode 8", 2, 8, &CLiveDisplay::GetMode, 7},
                                {"previous -1", 3, -1, &CLiveDisplay::GetPreviousMode, 0},
                                {"user 9", 4, 9, &CLiveDisplay::GetUserMode, 7},
                                {"zoom -1", 5, -1, &CLiveDisplay::GetZoom, 0}};
    for (const OutOfRange& c : cases) {
        SCOPED_TRACE(c.name);
        CLiveDisplay fresh(bank_, buffer_);
        uint8_t bad[24];
        std::memcpy(bad, blob, 24);
        std::memcpy(bad + 4 * c.field, &c.value, 4);
        EXPECT_EQ(fresh.Load(bad, 24), 24);
        EXPECT_EQ((fresh.*c.get)(), c.want);
    }
    CLiveDisplay fresh(bank_, buffer_);
    // A blob one byte short is refused whole, and the default mode 3 stays.
    EXPECT_EQ(fresh.Load(blob, 23), 0);
    EXPECT_EQ(fresh.GetMode(), 3);
}

// Draws channel 0 in cell 0 of the four-cell mode and looks at the border.
class CellLookTest : public LiveDisplayTest {
protected:
    // 512 is bit 9, so kNow + 512 sets it and kNow + 1024 leaves it clear; the draw ticks below
    // use this to turn the blink on or off.
    static constexpr plat::Tick kNow = 0x100000;  // bit 9 clear

    void SetUp() override {
        plat::SetTickSourceForTest([] { return kNow; });
        EnableAndShow(bank_, 0, 3);
        display_.AssignChannels(0);
        display_.SetMode(6);
        camera_ = bank_.GetCamera(0);
        camera_->StoreFrame(Uniform(120, 80, 40).data());
        // Hover and selection start on cell 3, so cell 0 is drawn without them unless a case moves
        // them there.
        display_.SetSelectedCell(3);
        display_.SetHoverCell(3);
    }
    void TearDown() override { plat::SetTickSourceForTest({}); }

    CCamera* camera_ = nullptr;
    // Cell 0 of the four-cell mode is {0,0,320,240}.
    const Rect cell_ = CLiveDisplay::CellRect(6, 0);
};

TEST_F(CellLookTest, BordersOfAlarmHoverAndSelection) {
    const plat::COLORREF picture = plat::Rgb(120, 80, 40);
    struct Case {
        const char* name;
        bool alarm, border, selected, hover;
        int tick;
        plat::COLORREF outer, inner;
    };
    const int blinkOn = static_cast<int>(kNow) + 512, blinkOff = static_cast<int>(kNow) + 1024;
    // Priority: a blinking alarm with its border turned on beats selection, and selection beats
    // hover. With blink off the alarm frame is green. Turning the alarm border off leaves the
    // hover blue.
    const Case cases[] = {
        {"plain", false, true, false, false, blinkOn, picture, picture},
        {"hover", false, true, false, true, blinkOn, CLiveDisplay::kBlue, CLiveDisplay::kWhite},
        {"selected", false, true, true, false, blinkOn, CLiveDisplay::kGreen, CLiveDisplay::kWhite},
        {"selected and hover", false, true, true, true, blinkOn, CLiveDisplay::kGreen, CLiveDisplay::kWhite},
        {"alarm, blink on", true, true, false, false, blinkOn, CLiveDisplay::kRed, CLiveDisplay::kWhite},
        {"alarm, blink off", true, true, false, false, blinkOff, CLiveDisplay::kGreen, CLiveDisplay::kWhite},
        {"alarm over hover", true, true, false, true, blinkOn, CLiveDisplay::kRed, CLiveDisplay::kWhite},
        {"alarm without border", true, false, false, true, blinkOn, CLiveDisplay::kBlue, CLiveDisplay::kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera_->SetAlarmActive(c.alarm);
        camera_->SetAlarmBorder(c.border ? 1 : 0);
        display_.SetSelectedCell(c.selected ? 0 : 3);
        display_.SetHoverCell(c.hover ? 0 : 3);
        display_.DrawChannel(*camera_, 0, c.tick);
        // Outer points are the corners and two edge points; the inner points sit one pixel in. The
        // picture at left + 2 shows that the frame is two pixels wide, and (160,120) is the cell's
        // middle.
        for (auto [x, y] : {std::pair{cell_.left, cell_.top}, std::pair{cell_.right - 1, cell_.bottom - 1},
                            std::pair{cell_.right - 1, cell_.top + 50}, std::pair{cell_.left + 100, cell_.bottom - 1}})
            EXPECT_EQ(PixelAt(buffer_, x, y), c.outer) << x << "," << y;
        for (auto [x, y] : {std::pair{cell_.left + 1, cell_.top + 1}, std::pair{cell_.right - 2, cell_.bottom - 2}})
            EXPECT_EQ(PixelAt(buffer_, x, y), c.inner) << x << "," << y;
        EXPECT_EQ(PixelAt(buffer_, cell_.left + 2, cell_.top + 100), picture);
        EXPECT_EQ(PixelAt(buffer_, 160, 120), picture);
    }
}

TEST_F(CellLookTest, NameAndRecordingTextsAndTheDirtyRectangle) {
    RecorderSettings s = camera_->GetRecorder().GetSettings();
    s.enabled = 1;
    s.continuous = 1;
    ASSERT_TRUE(camera_->GetRecorder().SetSettings(s));
    {
        std::lock_guard<std::mutex> l(buffer_.lock());
        // Empties the dirty area first, so the next read covers only this one draw.
        buffer_.TakeDirtyLocked();
    }
    display_.DrawChannel(*camera_, 0, static_cast<int>(kNow));
    {
        std::lock_guard<std::mutex> l(buffer_.lock());
        // Drawing one channel marks only its cell as dirty.
        EXPECT_EQ(buffer_.TakeDirtyLocked(), cell_);
    }
    // The name in its colour (green 255) at the top left, "Full Time Rec" in red at the right.
    EXPECT_TRUE(AnyPixel(buffer_, {4, 4, 80, 20}, [](plat::COLORREF c) { return plat::GetGValue(c) > 200; }));
    EXPECT_FALSE(AnyPixel(buffer_, {4, 4, 80, 20}, [](plat::COLORREF c) {
        return plat::GetRValue(c) > 200 && plat::GetGValue(c) < 60;
    }));
    // The recording text sits in the right half of the top band (x 160 to 320), in red. Pixel
    // (400,100) lies in cell 1, which must stay black.
    EXPECT_TRUE(AnyPixel(buffer_, {160, 4, 320, 20}, [](plat::COLORREF c) {
        return plat::GetRValue(c) > 200 && plat::GetGValue(c) < 60 && plat::GetBValue(c) < 60;
    }));
    // Other cells are not touched.
    EXPECT_EQ(PixelAt(buffer_, 400, 100), plat::Rgb(0, 0, 0));
}

// For each pixel of `band`, row by row: whether it is recording red.
static std::vector<bool> RedPixels(plat::BackBuffer& buffer, const plat::Rect& band) {
    // Index i holds the pixel at x = i % band width within its row, which is how the callers map
    // it back.
    std::vector<bool> red;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = band.left; x < band.right; ++x) {
            const plat::COLORREF c = PixelAt(buffer, x, y);
            red.push_back(plat::GetRValue(c) > 200 && plat::GetGValue(c) < 80 && plat::GetBValue(c) < 80);
        }
    return red;
}

TEST_F(CellLookTest, RecordingMarkFallsOnTheSpacesAfterTheLabel) {
    display_.SetRecordingMark("REC");
    // A 20-pixel band along the cell's top edge holds the name and the recording texts.
    const plat::Rect band{cell_.left, cell_.top, cell_.right, cell_.top + 20};
    const int width = band.Width();
    // Recording within the last 10 s (the camera last recorded at tick 0): the mark shows
    // while bit 9 of the tick is set.
    const int markOff = 1024, markOn = 512;
    // The caption differs between the two recording kinds. Tick 1024 (bit 9 clear) draws the label
    // alone; tick 512 adds the mark.
    for (int continuous : {1, 0}) {
        SCOPED_TRACE(continuous ? "Full Time Rec" : "Dyn Rec");
        RecorderSettings s = camera_->GetRecorder().GetSettings();
        s.enabled = 1;
        s.continuous = continuous;
        ASSERT_TRUE(camera_->GetRecorder().SetSettings(s));
        display_.DrawChannel(*camera_, 0, markOff);
        const std::vector<bool> label = RedPixels(buffer_, band);
        display_.DrawChannel(*camera_, 0, markOn);
        const std::vector<bool> marked = RedPixels(buffer_, band);
        // Saving a picture of the cell for inspection only happens when KOVA_SCREENSHOT names an
        // output prefix.
        if (const char* out = std::getenv("KOVA_SCREENSHOT"))
            buffer_.surface().image().copy(cell_.left, cell_.top, cell_.Width(), cell_.Height())
                .save(QString::fromLocal8Bit(out) + (continuous ? "-full.png" : "-dyn.png"));
        int labelRight = -1, markLeft = width, markRight = -1;
        for (size_t i = 0; i < label.size(); ++i) {
            const int x = static_cast<int>(i) % width;
            if (label[i]) {
                labelRight = std::max(labelRight, x);
                // Every label pixel must stay red with the mark on; any new red pixel is the mark.
                EXPECT_TRUE(marked[i]) << "the mark covers the label at column " << x;
            }
            if (marked[i] && !label[i]) {
                markLeft = std::min(markLeft, x);
                markRight = std::max(markRight, x);
            }
        }
        ASSERT_GE(labelRight, 0) << "no label drawn";
        ASSERT_GE(markRight, 0) << "no mark drawn";
        // The mark's new pixels must all lie right of the label and inside the band.
        EXPECT_GT(markLeft, labelRight) << "the mark starts inside the label";
        EXPECT_LT(markRight, width);
    }
}

TEST_F(CellLookTest, NameRecordingTextAndMarkFitInEveryCellOfEveryLayout) {
    // A recording camera in every cell of every layout, its mark showing: the name (green)
    // ends before the recording text (red) begins, and the mark keeps its outline inside the
    // cell's frame.
    display_.SetRecordingMark("REC");
    // A long name, which would be the first to reach the recording text.
    camera_->SetName("Lobby entrance");
    camera_->SetColor(plat::Rgb(0, 255, 0));
    camera_->StoreFrame(Uniform(60, 60, 60).data());
    RecorderSettings s = camera_->GetRecorder().GetSettings();
    s.enabled = 1;
    s.continuous = 1;
    ASSERT_TRUE(camera_->GetRecorder().SetSettings(s));
    display_.SetSelectedCell(-1);
    display_.SetHoverCell(-1);
    auto green = [](plat::COLORREF c) { return plat::GetGValue(c) > 200 && plat::GetRValue(c) < 80; };
    auto red = [](plat::COLORREF c) { return plat::GetRValue(c) > 200 && plat::GetGValue(c) < 80; };
    for (int mode = 0; mode < 8; ++mode) {
        display_.SetMode(mode);
        // Every cell shows channel 0, and a single DrawChannel call for channel 0 is expected to
        // draw each of them.
        for (int cell = 0; cell < CLiveDisplay::CellCount(mode); ++cell) display_.AssignCell(cell, 0);
        display_.DrawChannel(*camera_, 0, 512);
        if (const char* out = std::getenv("KOVA_SCREENSHOT"))
            buffer_.surface().image().save(QString::fromLocal8Bit(out) + "-layout" + QString::number(mode) + ".png");
        for (int cell = 0; cell < CLiveDisplay::CellCount(mode); ++cell) {
            SCOPED_TRACE(std::to_string(mode) + "/" + std::to_string(cell));
            const plat::Rect r = CLiveDisplay::CellRect(mode, cell);
            int nameRight = -1, redLeft = r.right, redRight = -1;
            // Rows from top + 2 to top + 22 (or the cell bottom) skip the two frame lines and hold
            // the text line.
            for (int y = r.top + 2; y < std::min(r.bottom, r.top + 22); ++y)
                for (int x = r.left; x < r.right; ++x) {
                    const plat::COLORREF c = PixelAt(buffer_, x, y);
                    // Inside the two frame lines a selected cell has.
                    if (green(c) && x >= r.left + 2 && x < r.right - 2) nameRight = std::max(nameRight, x);
                    if (red(c)) {
                        redLeft = std::min(redLeft, x);
                        redRight = std::max(redRight, x);
                    }
                }
            ASSERT_GE(nameRight, 0) << "no name";
            ASSERT_GE(redRight, 0) << "no recording text";
            EXPECT_LT(nameRight, redLeft) << "the name runs into the recording text";
            // Up to right - 3 keeps the mark clear of the two frame lines plus one pixel.
            EXPECT_LE(redRight, r.right - 3) << "the mark is cut at the cell's edge";
        }
    }
}

TEST_F(CellLookTest, EveryCellKeepsTheNameReadableAndTheMarkApart) {
    // A recording camera in every cell of every layout: the first six characters of its name
    // (a whole "CH12") look exactly as they do on a camera that does not record, and the
    // blinking mark keeps a gap of its own after the caption.
    display_.SetRecordingMark("REC");
    camera_->SetColor(plat::Rgb(0, 255, 0));
    camera_->StoreFrame(Uniform(60, 60, 60).data());
    display_.SetSelectedCell(-1);
    display_.SetHoverCell(-1);
    auto record = [this](int on) {
        RecorderSettings s = camera_->GetRecorder().GetSettings();
        s.enabled = on;
        s.continuous = 1;
        ASSERT_TRUE(camera_->GetRecorder().SetSettings(s));
    };
    // Rows of the name's line; per row, which pixels pass `test`.
    auto mask = [this](const Rect& band, auto test) {
        // Row by row, as in RedPixels, so index i % width is the column.
        std::vector<bool> out;
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = band.left; x < band.right; ++x) out.push_back(test(PixelAt(buffer_, x, y)));
        return out;
    };
    auto green = [](plat::COLORREF c) { return plat::GetGValue(c) > 200 && plat::GetRValue(c) < 80; };
    auto red = [](plat::COLORREF c) { return plat::GetRValue(c) > 200 && plat::GetGValue(c) < 80; };
    plat::BackBuffer scratch;
    // Measured on a scratch buffer so the display's buffer is not touched.
    plat::Dc measure(scratch.surface());
    measure.SelectFont({"Microsoft Sans Serif", 13, 0, 400});
    const char* const names[] = {"CH12", "Lobby entrance"};
    for (const char* name : names) {
        camera_->SetName(name);
        // The width of the first six characters; "CH12" is shorter, so it is measured whole.
        const int kept = measure.GetTextExtent(std::string(name).substr(0, 6)).cx;
        for (int mode = 0; mode < 8; ++mode) {
            display_.SetMode(mode);
            for (int cell = 0; cell < CLiveDisplay::CellCount(mode); ++cell) display_.AssignCell(cell, 0);
            record(0);
            // Drawn without recording, giving the reference look of the name in each cell.
            display_.DrawChannel(*camera_, 0, 512);
            std::vector<std::vector<bool>> plain;
            for (int cell = 0; cell < CLiveDisplay::CellCount(mode); ++cell) {
                const Rect r = CLiveDisplay::CellRect(mode, cell);
                // From left + 2 to left + 4 + kept: the name's first characters plus two pixels.
                plain.push_back(mask({r.left + 2, r.top + 2, r.left + 4 + kept, r.top + 22}, green));
            }
            record(1);
            // Tick 1024 has bit 9 clear, so only the caption is red; the mark comes at 512.
            display_.DrawChannel(*camera_, 0, 1024);  // the mark off
            std::vector<std::vector<bool>> label;
            for (int cell = 0; cell < CLiveDisplay::CellCount(mode); ++cell) {
                const Rect r = CLiveDisplay::CellRect(mode, cell);
                label.push_back(mask({r.left, r.top + 2, r.right, r.top + 22}, red));
            }
            display_.DrawChannel(*camera_, 0, 512);  // the mark on
            if (const char* out = std::getenv("KOVA_SCREENSHOT"))
                buffer_.surface().image().save(QString::fromLocal8Bit(out) + "-" + QString::number(mode) + "-" +
                                               QString::fromLatin1(name).left(4) + ".png");
            for (int cell = 0; cell < CLiveDisplay::CellCount(mode); ++cell) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(mode) + "/" + std::to_string(cell));
                const Rect r = CLiveDisplay::CellRect(mode, cell);
                const std::vector<bool> shown = mask({r.left + 2, r.top + 2, r.left + 4 + kept, r.top + 22}, green);
                ASSERT_NE(std::count(shown.begin(), shown.end(), true), 0) << "no name";
                // The recording caption and mark must not change a single pixel of the name's
                // first characters.
                EXPECT_EQ(shown, plain[static_cast<size_t>(cell)]) << "the name's first characters are cut or covered";
                const std::vector<bool> marked = mask({r.left, r.top + 2, r.right, r.top + 22}, red);
                const int width = r.Width();
                int labelLeft = width, labelRight = -1, markLeft = width;
                for (size_t i = 0; i < marked.size(); ++i) {
                    const int x = static_cast<int>(i) % width;
                    if (label[static_cast<size_t>(cell)][i]) {
                        labelLeft = std::min(labelLeft, x);
                        labelRight = std::max(labelRight, x);
                    }
                    if (marked[i] && !label[static_cast<size_t>(cell)][i]) markLeft = std::min(markLeft, x);
                }
                ASSERT_GE(labelRight, 0) << "no recording caption";
                ASSERT_LT(markLeft, width) << "no mark";
                // At least 3 pixels between the caption's last column and the mark's first new
                // one.
                EXPECT_GE(markLeft - labelRight, 3) << "the mark runs into the caption";
                EXPECT_GE(labelLeft, 4 + kept) << "the caption covers the name";
            }
        }
    }
}

TEST_F(CellLookTest, TextsOverTheVideoHaveADarkOutlineOnALightScene) {
    // A light grey scene, on which light text would otherwise vanish.
    camera_->StoreFrame(Uniform(235, 235, 235).data());
    RecorderSettings s = camera_->GetRecorder().GetSettings();
    s.enabled = 1;
    s.continuous = 1;
    ASSERT_TRUE(camera_->GetRecorder().SetSettings(s));
    display_.DrawChannel(*camera_, 0, 1024);
    auto dark = [](plat::COLORREF c) {
        return plat::GetRValue(c) < 60 && plat::GetGValue(c) < 60 && plat::GetBValue(c) < 60;
    };
    // The name sits in the top-left band, and the recording state in the last 140 pixels of the
    // top band.
    const plat::Rect name{cell_.left, cell_.top, cell_.left + 80, cell_.top + 20};
    const plat::Rect label{cell_.right - 140, cell_.top, cell_.right, cell_.top + 20};
    EXPECT_TRUE(AnyPixel(buffer_, name, dark)) << "name without outline";
    EXPECT_TRUE(AnyPixel(buffer_, label, dark)) << "recording state without outline";
    // Only the texts: the rest of the picture stays as it was.
    EXPECT_FALSE(AnyPixel(buffer_, {cell_.left + 10, cell_.top + 40, cell_.right - 10, cell_.bottom - 10}, dark));
}

TEST_F(CellLookTest, ADisabledCameraIsNotDrawnAndDrawAllBlanksEmptyCells) {
    bank_.EnableChannel(0, 0);
    // A disabled camera draws nothing, so the black at (100,100) stays.
    display_.DrawChannel(*camera_, 0, static_cast<int>(kNow));
    EXPECT_EQ(PixelAt(buffer_, 100, 100), plat::Rgb(0, 0, 0));

    bank_.EnableChannel(0, 1);
    bank_.GetCamera(1)->StoreFrame(Uniform(10, 200, 10).data());
    display_.AssignCell(3, -1);
    {
        std::lock_guard<std::mutex> l(buffer_.lock());
        // Painting everything yellow shows which pixels DrawAll then redraws.
        plat::Dc(buffer_.surface()).FillSolidRect({0, 0, 640, 480}, plat::Rgb(255, 255, 0));
    }
    display_.DrawAll(static_cast<int>(kNow));
    EXPECT_EQ(PixelAt(buffer_, 100, 100), plat::Rgb(120, 80, 40));
    // Cell 1 shows camera 1's frame. Cell 3, emptied above, is blanked to black, not left yellow.
    EXPECT_EQ(PixelAt(buffer_, 500, 100), plat::Rgb(10, 200, 10));
    EXPECT_EQ(PixelAt(buffer_, 500, 400), plat::Rgb(0, 0, 0));
}

}  // namespace
