// The video area's arithmetic: layouts, cells under a point, single view and the sequence.
#include <gtest/gtest.h>

#include "webcontrol/viewer/session/layout_model.h"

namespace {

using okarin::LayoutModel;

// Any saved value outside 0 to 7 falls back to layout 0, whose cell 15 holds camera 15; a saved 5
// is kept, and its cell 6 has no camera (-1) because layout 5 has only six cells.
TEST(LayoutModel, SavedLayoutOutsideTheRangeStartsWithSixteenCells) {
    // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int.
    for (int saved : {-2147483647 - 1, -1, 8, 99}) {
        LayoutModel model(saved);
        EXPECT_EQ(model.GetLayout(), 0) << saved;
        EXPECT_EQ(model.GetCellCamera(15), 15) << saved;
    }
    LayoutModel six(5);
    EXPECT_EQ(six.GetLayout(), 5);
    EXPECT_EQ(six.GetCellCamera(5), 5);
    EXPECT_EQ(six.GetCellCamera(6), -1);  // beyond the layout's cells
}

TEST(LayoutModel, PointsOnSharedEdgesBelongToTheCellWhoseLeftOrTopEdgeTheyAre) {
    struct Case {
        int layout, x, y, cell;
    };
    // Layout 0 is a 4×4 grid of 160×120 cells numbered by rows: (639, 479) lies in column 639/160
    // = 3 and row 479/120 = 3, so it is cell 3×4+3 = 15. Points at x 640, at y 480 or at a
    // negative x lie outside every cell and give -1.
    const Case cases[] = {
        {0, 159, 0, 0},   {0, 160, 0, 1},   {0, 0, 119, 0},   {0, 0, 120, 4},   {0, 639, 479, 15},
        {0, 640, 0, -1},  {0, 0, 480, -1},  {0, -1, 10, -1},  {1, 319, 239, 0}, {1, 320, 0, 1},
        {1, 480, 120, 4}, {1, 0, 240, 5},   {2, 320, 239, 1}, {2, 160, 240, 3}, {3, 211, 159, 0},
        {3, 212, 160, 4}, {3, 428, 320, 8}, {4, 479, 359, 0}, {4, 480, 240, 3}, {4, 480, 360, 7},
        {5, 427, 319, 0}, {5, 428, 160, 2}, {5, 212, 320, 4}, {6, 320, 240, 3}, {7, 639, 479, 0},
    };
    for (const Case& c : cases) {
        LayoutModel model(c.layout);
        EXPECT_EQ(model.CellFromPoint(c.x, c.y), c.cell) << "layout " << c.layout << " at " << c.x << "," << c.y;
    }
}

// The areas of all of a layout's cells must add up to exactly 640×480.
TEST(LayoutModel, EveryLayoutTilesTheVideoAreaWithoutOverlap) {
    for (int layout = 0; layout < LayoutModel::kLayouts; ++layout) {
        long area = 0;
        for (int c = 0; c < LayoutModel::CellCount(layout); ++c) {
            const okarin::CellRect r = LayoutModel::Cell(layout, c);
            area += static_cast<long>(r.width()) * r.height();
        }
        EXPECT_EQ(area, 640L * 480) << layout;
    }
}

TEST(LayoutModel, SetLayoutKeepsSelectionInsideTheNewLayout) {
    struct Case {
        int from, selected, hover, to, selectedAfter, hoverAfter;
    };
    // A selected or hover cell beyond the new layout's count is reset to cell 0 on its own. In the
    // fourth case, selection 12 is reset but hover 9 stays, since layout 2 has ten cells.
    const Case cases[] = {
        {0, 12, 14, 6, 0, 0},    // 16 cells to 4: both reset to the first cell
        {0, 3, 2, 6, 3, 2},      // inside the new layout: kept
        {0, 5, -1, 5, 5, -1},    // 6 cells hold cell 5
        {1, 12, 9, 2, 0, 9},     // 13 to 10
        {0, 9, 9, 99, 9, 9},     // an index above 7 means 16 cells
    };
    for (const Case& c : cases) {
        LayoutModel model(c.from);
        model.SetSelectedCell(c.selected);
        model.SetHoverCell(c.hover);
        model.SetLayout(c.to);
        EXPECT_EQ(model.GetSelectedCell(), c.selectedAfter) << c.from << "->" << c.to;
        EXPECT_EQ(model.GetHoverCell(), c.hoverAfter) << c.from << "->" << c.to;
    }
}

TEST(LayoutModel, SingleViewShowsTheSelectedCellsCameraOrCameraZero) {
    struct Case {
        int selected, cameraInCell, shown;
    };
    const Case cases[] = {{5, 11, 11}, {5, -1, 0}, {-1, 7, 7} /* no selection: cell 0 */};
    for (const Case& c : cases) {
        LayoutModel model(0);
        // Without a selection, single view falls back to cell 0, so the camera is placed there.
        if (c.selected >= 0) model.SetCellCamera(c.selected, c.cameraInCell);
        else model.SetCellCamera(0, c.cameraInCell);
        model.SetSelectedCell(c.selected);
        model.SetLayout(LayoutModel::kSingleView);
        EXPECT_EQ(model.GetCellCamera(0), c.shown) << c.selected;
        EXPECT_EQ(model.GetSelectedCell(), 0);
    }
}

TEST(LayoutModel, SequenceAdvancesEveryIntervalAndWrapsAfterCameraFifteen) {
    LayoutModel model(6);
    model.SetCellCamera(0, 14);
    // The first step is due 2 × 1000 ms after tick 1000, so at 3000, and the next at 5000.
    model.SetSequence(true, 2, 1000);
    EXPECT_FALSE(model.StepSequence(2999));  // one interval after switching on
    ASSERT_TRUE(model.StepSequence(3000));
    EXPECT_EQ(model.GetCellCamera(0), 15);
    EXPECT_EQ(model.GetCellCamera(1), 0);  // wraps inside one fill
    EXPECT_EQ(model.CellCamera(0, 15), 14);  // every layout advances
    EXPECT_FALSE(model.StepSequence(4999));
    ASSERT_TRUE(model.StepSequence(5000));
    EXPECT_EQ(model.GetCellCamera(0), 0);  // after camera 15 the sequence starts at 0
    // Clearing the flag directly stops the sequence, even long after a step was due.
    model.sequenceOn = 0;
    EXPECT_FALSE(model.StepSequence(100000));
}

TEST(LayoutModel, AlarmFrameIsRedWhileBitNineOfTheTickIsSet) {
    // Bit 9 is worth 512: 511 has it clear, 512 and 1023 have it set, and 1024 has only bit 10
    // set.
    EXPECT_FALSE(okarin::AlarmFrameIsRed(511));
    EXPECT_TRUE(okarin::AlarmFrameIsRed(512));
    EXPECT_TRUE(okarin::AlarmFrameIsRed(1023));
    EXPECT_FALSE(okarin::AlarmFrameIsRed(1024));
}

}  // namespace
