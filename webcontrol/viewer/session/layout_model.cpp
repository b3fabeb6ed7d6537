/*
 * Maps the cells of eight layouts to rectangles of a 640x480 area and to cameras. maps_ holds one
 * camera map per layout, so each layout keeps its own assignment across switches. SetLayout
 * records the layout being left, clamps the selection and hover, and on entering single view
 * copies the selected cell's camera into that view's only cell. The sequence rewrites every
 * layout's map at once, starting one past the camera in cell 0 after each interval.
 */
#include "layout_model.h"

#include "platform/base/tick.h"

namespace okarin {

namespace {

// Indexed by layout; each count must match the number of cells the matching case of Cell lays out.
constexpr int kCellCounts[LayoutModel::kLayouts] = {16, 13, 10, 9, 8, 6, 4, 1};

// For example, k=5 with top=240 is column 1, row 1: {160,360,320,480}.
CellRect Grid160(int k, int top) {
    return {(k % 4) * 160, top + (k / 4) * 120, (k % 4) * 160 + 160, top + (k / 4) * 120 + 120};
}

}  // namespace

LayoutModel::LayoutModel(int layout) {
    // Only the starting layout is then filled in order; the other layouts show no cameras until
    // they are assigned or the sequence fills them.
    for (auto& map : maps_) map.fill(kNoCamera);
    // An edited or damaged value (negative too) starts with 16 cells.
    if (layout < 0 || layout >= kLayouts) layout = 0;
    layout_ = previous_ = layout;
    ShowCamerasInOrder();
}

int LayoutModel::CellCount(int layout) {
    return layout >= 0 && layout < kLayouts ? kCellCounts[layout] : 0;
}

CellRect LayoutModel::Cell(int layout, int cell) {
    if (cell < 0 || cell >= CellCount(layout)) return {};
    switch (layout) {
    case 0:
        return Grid160(cell, 0);
    case 1: {
        static constexpr CellRect top[5] = {
            {0, 0, 320, 240}, {320, 0, 480, 120}, {480, 0, 640, 120}, {320, 120, 480, 240}, {480, 120, 640, 240}};
        // Cell 0 is 320x240 with four 160x120 cells beside it; cells 5 to 12 form two rows of four
        // from y=240.
        return cell < 5 ? top[cell] : Grid160(cell - 5, 240);
    }
    case 2:
        if (cell == 0) return {0, 0, 320, 240};
        if (cell == 1) return {320, 0, 640, 240};
        return Grid160(cell - 2, 240);
    case 3: {
        // The columns are 212, 216 and 212 wide; cell 4 is {212,160,428,320}.
        static constexpr int cols[4] = {0, 212, 428, 640};
        static constexpr int rows[4] = {0, 160, 320, 480};
        return {cols[cell % 3], rows[cell / 3], cols[cell % 3 + 1], rows[cell / 3 + 1]};
    }
    case 4: {
        static constexpr CellRect cells[8] = {{0, 0, 480, 360},     {480, 0, 640, 120},   {480, 120, 640, 240},
                                              {480, 240, 640, 360}, {0, 360, 160, 480},   {160, 360, 320, 480},
                                              {320, 360, 480, 480}, {480, 360, 640, 480}};
        return cells[cell];
    }
    case 5: {
        static constexpr CellRect cells[6] = {{0, 0, 428, 320},     {428, 0, 640, 160},   {428, 160, 640, 320},
                                              {0, 320, 212, 480},   {212, 320, 428, 480}, {428, 320, 640, 480}};
        return cells[cell];
    }
    case 6:
        // For example, cell 3 is {320,240,640,480}.
        return {(cell % 2) * 320, (cell / 2) * 240, (cell % 2) * 320 + 320, (cell / 2) * 240 + 240};
    // Only layout 7 reaches this, as CellCount has already rejected other values.
    default:
        return {0, 0, 640, 480};
    }
}

void LayoutModel::SetLayout(int index) {
    if (index < 0 || index >= kLayouts) index = 0;
    // If the current layout is chosen again while previous_ differs, the code goes on: the clamps
    // or the single-view pick are applied again and previous_ stays the same.
    if (index != layout_) {
        previous_ = layout_;
    } else if (index == previous_) {
        return;
    }
    const int shownSoFar = layout_;
    layout_ = index;
    if (index != kSingleView) {
        // A selection or hover past the new layout's cells moves to cell 0, not -1.
        if (selected_ >= kCellCounts[index]) selected_ = 0;
        if (hover_ >= kCellCounts[index]) hover_ = 0;
        return;
    }
    // Single view shows the selected cell's camera (camera 0 when there is none); no
    // selection means the first cell.
    const int from = selected_ < 0 ? 0 : selected_;
    // The camera comes from the layout being left. For example, with the 16-cell layout and cell 5
    // selected showing camera 5, the single view shows camera 5 and the selection becomes 0.
    int camera = CellCamera(shownSoFar, from);
    if (camera < 0 || camera >= kCameras) camera = 0;
    maps_[kSingleView][0] = camera;
    selected_ = 0;
}

void LayoutModel::ShowCamerasInOrder() {
    for (int i = 0; i < kMaxCells; ++i) maps_[layout_][i] = i < CellCount() ? i : kNoCamera;
}

void LayoutModel::SetCellCamera(int cell, int camera) {
    if (cell < 0 || cell >= CellCount()) return;
    // Values below -1, or 16 and above, make the cell empty.
    if (camera < kNoCamera || camera >= kCameras) camera = kNoCamera;
    maps_[layout_][cell] = camera;
}

int LayoutModel::GetCellCamera(int cell) const { return CellCamera(layout_, cell); }

int LayoutModel::CellCamera(int layout, int cell) const {
    if (cell < 0 || cell >= CellCount(layout)) return kNoCamera;
    return maps_[layout][cell];
}

int LayoutModel::CellFromPoint(int x, int y) const {
    for (int c = 0; c < CellCount(); ++c)
        if (Cell(layout_, c).Contains(x, y)) return c;
    return -1;
}

int LayoutModel::SetSelectedCell(int cell) {
    const int old = selected_;
    selected_ = cell;
    return old;
}

int LayoutModel::SetHoverCell(int cell) {
    const int old = hover_;
    hover_ = cell;
    return old;
}

void LayoutModel::FillSequence(int start) {
    // Every map entry of every layout is filled, including cells past CellCount, so each layout
    // shows the sequence when switched to.
    if (start >= kCameras || start < 0) start = 0;
    for (auto& map : maps_)
        for (int k = 0; k < kMaxCells; ++k) map[k] = (start + k) % kCameras;
}

void LayoutModel::SetSequence(bool on, int intervalSeconds, uint32_t now) {
    sequenceOn = on ? 1 : 0;
    sequenceInterval = intervalSeconds;
    lastSequenceStep = now;
}

bool LayoutModel::StepSequence(uint32_t now) {
    if (!sequenceOn) return false;
    // An interval below 1 s counts as 1 s; int64 keeps the seconds times 1000 from overflowing
    // int.
    const int64_t interval = static_cast<int64_t>(sequenceInterval < 1 ? 1 : sequenceInterval) * 1000;
    if (static_cast<int64_t>(plat::TicksSince(now, lastSequenceStep)) < interval) return false;
    // Cell 0 showing camera 3 restarts all maps at 4; an empty cell 0 (-1) or camera 15 restarts
    // them at 0.
    int start = GetCellCamera(0) + 1;
    if (start >= kCameras || start < 0) start = 0;
    FillSequence(start);
    lastSequenceStep = now;
    return true;
}

}  // namespace okarin
