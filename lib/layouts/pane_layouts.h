#pragma once
// The eight pane layouts of the viewer's 640x480 video area, by the id of their button, in
// the main window's client coordinates. Header only and constant: the viewer places its
// panes by them and the skin generator, a build tool without the sanitizers, draws the
// layout buttons from the same tables.
#include <array>
#include <cstddef>
#include <span>

struct PaneRect {
    int x, y, width, height;
};

inline constexpr int kFirstLayoutId = 234;
inline constexpr int kLastLayoutId = 241;
inline constexpr int kMostPanes = 16;

namespace pane_layouts_detail {

inline constexpr int kLayouts = kLastLayoutId - kFirstLayoutId + 1;
inline constexpr int kVideoX = 14;
inline constexpr int kVideoY = 12;
// Panes of all eight layouts: 1 + 4 + 6 + 8 + 9 + 10 + 13 + 16.
inline constexpr size_t kAllPanes = 67;

struct Table {
    std::array<PaneRect, kAllPanes> rects{};
    std::array<size_t, kLayouts + 1> start{};  // layout k holds rects[start[k] .. start[k + 1])
};

// Lays the layouts out one after another: panes and grids of panes, each layout ended by End.
class TableBuilder {
public:
    constexpr TableBuilder& Pane(int x, int y, int width, int height) {
        table_.rects[next_++] = {x, y, width, height};
        return *this;
    }
    constexpr TableBuilder& Grid(int columns, int rows, int width, int height, int x0 = kVideoX,
                                 int y0 = kVideoY) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) Pane(x0 + c * width, y0 + r * height, width, height);
        return *this;
    }
    constexpr void End() { table_.start[++layout_] = next_; }
    constexpr Table Done() const { return table_; }

private:
    Table table_{};
    size_t next_ = 0;
    size_t layout_ = 0;
};

constexpr Table MakeTable() {
    TableBuilder b;
    b.Pane(14, 12, 640, 480).End();
    b.Grid(2, 2, 320, 240).End();
    b.Pane(14, 12, 428, 320).Pane(442, 12, 214, 160).Pane(442, 172, 214, 160).Grid(3, 1, 214, 160, kVideoX, 332).End();
    b.Pane(14, 12, 480, 360).Grid(1, 3, 160, 120, 494, kVideoY).Grid(4, 1, 160, 120, kVideoX, 372).End();
    b.Grid(3, 3, 214, 160).End();
    b.Grid(2, 1, 320, 240).Grid(4, 2, 160, 120, kVideoX, 252).End();
    b.Pane(14, 12, 320, 240).Grid(2, 2, 160, 120, 334, kVideoY).Grid(4, 2, 160, 120, kVideoX, 252).End();
    b.Grid(4, 4, 160, 120).End();
    return b.Done();
}

inline constexpr Table kTable = MakeTable();
static_assert(kTable.start[kLayouts] == kAllPanes, "every pane of the table is placed");

}  // namespace pane_layouts_detail

// The pane rectangles of a layout in entry order; empty for an id that is no layout.
constexpr std::span<const PaneRect> LayoutPanes(int layoutId) {
    using namespace pane_layouts_detail;
    if (layoutId < kFirstLayoutId || layoutId > kLastLayoutId) return {};
    const auto k = static_cast<size_t>(layoutId - kFirstLayoutId);
    return std::span<const PaneRect>(kTable.rects).subspan(kTable.start[k], kTable.start[k + 1] - kTable.start[k]);
}

// The layout that shows `files` open files (1 .. 16); 234 below, 241 above.
constexpr int LayoutForFileCount(int files) {
    if (files <= 1) return 234;
    if (files <= 4) return 235;
    if (files <= 6) return 236;
    if (files <= 8) return 237;
    if (files == 9) return 238;
    if (files == 10) return 239;
    if (files <= 13) return 240;
    return 241;
}

// The layout with exactly `panes` panes; 0 when none has that many.
constexpr int LayoutForPaneCount(int panes) {
    for (int id = kFirstLayoutId; id <= kLastLayoutId; ++id)
        if (static_cast<int>(LayoutPanes(id).size()) == panes) return id;
    return 0;
}
