/*
 * Builds the eight layouts once, each pane listed row by row from the video area's corner at (14,
 * 12), and maps layout ids, file counts and pane counts onto them. LayoutPanes indexes the table
 * by id minus kFirstLayoutId, and LayoutForPaneCount searches it in id order.
 */
#include "viewer/playback/pane_layouts.h"

#include <array>
#include <vector>

namespace {

constexpr int kVideoX = 14;
constexpr int kVideoY = 12;

// Grid(2, 2, 320, 240) gives panes at (14,12), (334,12), (14,252), (334,252).
std::vector<PaneRect> Grid(int columns, int rows, int width, int height, int x0 = kVideoX, int y0 = kVideoY) {
    std::vector<PaneRect> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) out.push_back({x0 + c * width, y0 + r * height, width, height});
    return out;
}

void Append(std::vector<PaneRect>& to, const std::vector<PaneRect>& more) { to.insert(to.end(), more.begin(), more.end()); }

std::array<std::vector<PaneRect>, 8> MakeLayouts() {
    std::array<std::vector<PaneRect>, 8> l;
    l[0] = {{14, 12, 640, 480}};
    l[1] = Grid(2, 2, 320, 240);
    l[2] = {{14, 12, 428, 320}, {442, 12, 214, 160}, {442, 172, 214, 160},
            {14, 332, 214, 160}, {228, 332, 214, 160}, {442, 332, 214, 160}};
    l[3] = {{14, 12, 480, 360}, {494, 12, 160, 120}, {494, 132, 160, 120}, {494, 252, 160, 120}};
    Append(l[3], Grid(4, 1, 160, 120, kVideoX, 372));
    l[4] = Grid(3, 3, 214, 160);
    l[5] = {{14, 12, 320, 240}, {334, 12, 320, 240}};
    Append(l[5], Grid(4, 2, 160, 120, kVideoX, 252));
    l[6] = {{14, 12, 320, 240}, {334, 12, 160, 120}, {494, 12, 160, 120}, {334, 132, 160, 120}, {494, 132, 160, 120}};
    Append(l[6], Grid(4, 2, 160, 120, kVideoX, 252));
    l[7] = Grid(4, 4, 160, 120);
    return l;
}

const std::array<std::vector<PaneRect>, 8>& Layouts() {
    // Built on the first call; later calls return the same table, so spans from LayoutPanes stay
    // valid.
    static const auto layouts = MakeLayouts();
    return layouts;
}

}  // namespace

std::span<const PaneRect> LayoutPanes(int layoutId) {
    if (layoutId < kFirstLayoutId || layoutId > kLastLayoutId) return {};
    return Layouts()[static_cast<size_t>(layoutId - kFirstLayoutId)];
}

// Each bound is the pane count of the layout returned (1, 4, 6, 8, 9, 10, 13, 16), so every file
// up to sixteen gets a pane.
int LayoutForFileCount(int files) {
    if (files <= 1) return 234;
    if (files <= 4) return 235;
    if (files <= 6) return 236;
    if (files <= 8) return 237;
    if (files == 9) return 238;
    if (files == 10) return 239;
    if (files <= 13) return 240;
    return 241;
}

// No two layouts share a count, so at most one id matches: 234 for 1 pane, 241 for 16.
int LayoutForPaneCount(int panes) {
    for (int id = kFirstLayoutId; id <= kLastLayoutId; ++id)
        if (static_cast<int>(LayoutPanes(id).size()) == panes) return id;
    return 0;
}
