// The region grid: rectangles become cells, mouse drags add and remove them, and drawn cells
// invert the picture so that drawing them again gives it back. The region information dialog
// shows a region's fields over the picture.
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include "platform/ui/modal_script.h"
#include "platform/ui/wnd.h"
#include "server/setup/region_grid_ctrl.h"
#include "server/setup/region_info_dlg.h"
#include "server/setup/region_picture.h"
#include "ui_support.h"

namespace {

using Cells = std::vector<std::pair<int, int>>;

Cells Pairs(const std::vector<MotionCell>& cells) {
    Cells out;
    for (const MotionCell& c : cells) out.emplace_back(c.column, c.row);
    return out;
}

// A 200 x 200 grid (10 pixels a cell) in a window of its own.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.CreateWnd("", plat::WS_POPUP, {0, 0, 240, 240}, nullptr, 0));
        ASSERT_TRUE(grid.CreateWnd("", plat::WS_CHILD | plat::WS_VISIBLE, {0, 0, 200, 200}, &host, 2003, false));
        host.ShowWindow(plat::SW_SHOW);
    }
    void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
        QTest::mousePress(grid.widget(), button, {}, from);
        QTest::mouseMove(grid.widget(), to);
        QTest::mouseRelease(grid.widget(), button, {}, to);
    }
    plat::Wnd host;
    CRegionGridCtrl grid;
};

TEST_F(GridTest, RectangleToCells) {
    struct Case {
        plat::Point a, b;
        Cells cells;
    };
    const std::vector<Case> cases = {
        {{5, 5}, {5, 5}, {{0, 0}}},
        // Columns outer, rows inner; both ends included.
        {{15, 15}, {25, 25}, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        {{25, 25}, {15, 15}, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        // Points outside are held to the grid; the right and bottom edges fall into column
        // and row 20, which are skipped.
        {{-40, -40}, {5, 5}, {{0, 0}}},
        {{200, 0}, {260, 5}, {}},
        {{195, 195}, {400, 400}, {{19, 19}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a.x) + "," + std::to_string(c.a.y) + " - " + std::to_string(c.b.x) + "," +
                     std::to_string(c.b.y));
        grid.ClearSelection();
        grid.ApplyRect(c.a, c.b, true);
        EXPECT_EQ(Pairs(grid.GetSelectedCells()), c.cells);
    }
    grid.ClearSelection();
    grid.ApplyRect({0, 0}, {200, 200}, true);
    EXPECT_EQ(grid.GetSelectedCells().size(), 400u) << "corner to corner selects every cell once";
    grid.ApplyRect({0, 0}, {200, 200}, true);
    EXPECT_EQ(grid.GetSelectedCells().size(), 400u) << "no cell is added twice";
}

TEST_F(GridTest, LeftDragAddsAndRightDragRemoves) {
    Drag(Qt::LeftButton, {5, 5}, {35, 15});  // columns 0-3, rows 0-1
    EXPECT_EQ(grid.GetSelectedCells().size(), 8u);
    Drag(Qt::RightButton, {100, 100}, {150, 150});  // nothing selected there
    EXPECT_EQ(grid.GetSelectedCells().size(), 8u);
    Drag(Qt::RightButton, {25, 5}, {35, 5});  // columns 2-3 of row 0
    EXPECT_EQ(Pairs(grid.GetSelectedCells()), (Cells{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}, {3, 1}}));
    EXPECT_FALSE(grid.HasCapture());
    grid.ClearSelection();
    EXPECT_TRUE(grid.GetSelectedCells().empty());
}

TEST(RegionPicture, InvertedCellsComeBackWhenDrawnTwice) {
    std::vector<uint8_t> dib(CMotionRuleSet::kFrameBytes);
    for (size_t i = 0; i < dib.size(); ++i) dib[i] = static_cast<uint8_t>(i * 7 / 3);
    auto plain = RenderRegionPicture(160, 120, dib.data(), {});
    const std::vector<MotionCell> cells = {{0, 0}, {1, 0}, {7, 9}, {19, 19}};
    auto drawn = RenderRegionPicture(160, 120, dib.data(), cells);
    // Cell (7, 9) is 8 x 6 pixels at (56, 54): its corner and a diagonal point are inverted,
    // its inside off the diagonals is not.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{56, 54}, {58, 56}, {63, 54}})
        EXPECT_EQ(drawn->PixelAt(x, y) & 0xFFFFFF, (plain->PixelAt(x, y) ^ 0xFFFFFF) & 0xFFFFFF) << x << "," << y;
    EXPECT_EQ(drawn->PixelAt(60, 55), plain->PixelAt(60, 55));
    EXPECT_EQ(drawn->PixelAt(100, 30), plain->PixelAt(100, 30)) << "outside every cell";
    DrawRegionCells(*drawn, 160, 120, cells);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_EQ(drawn->PixelAt(x, y), plain->PixelAt(x, y)) << x << "," << y;
}

TEST(RegionInfo, ShowsTheRegionOverThePicture) {
    kova_test::UseEnglishLibrary();
    plat::ModalScript script;
    MotionRegion region;
    region.id = 12;
    region.sensitivity = 20;
    region.duration = 4;
    region.cells = {{0, 0}, {19, 19}};
    std::vector<uint8_t> frame(CMotionRuleSet::kFrameBytes, 0x80);
    CRegionInfoDlg dlg;
    SetRegionInfo(dlg, region, frame.data());
    script.Dialog(157, [](plat::Dialog& d) {
        auto& info = static_cast<CRegionInfoDlg&>(d);
        EXPECT_EQ(d.GetDlgItemText(1058), "12");
        EXPECT_EQ(d.GetDlgItemText(1021), "80") << "sensitivity shown as 100 minus the stored value";
        EXPECT_EQ(d.GetDlgItemText(1059), "4");
        plat::Rect area = info.PictureArea();
        EXPECT_EQ(area.Width() % 20, 0);
        EXPECT_EQ(area.Height() % 20, 0);
        QImage shot = d.widget()->grab().toImage();
        QRgb grey = shot.pixel(area.left + area.Width() / 2, area.top + area.Height() / 2);
        QRgb corner = shot.pixel(area.left, area.top);
        EXPECT_EQ(qRed(grey), 0x80);
        EXPECT_EQ(qRed(corner), 0x7F) << "the first cell's corner is inverted";
        d.EndDialog(plat::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), plat::IDOK);
}

}  // namespace
