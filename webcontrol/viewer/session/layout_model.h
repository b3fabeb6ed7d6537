#pragma once
// The arithmetic of the viewer's video area: eight layouts (16, 13, 10, 9, 8, 6, 4 and 1
// cells) of a 640x480 area, which camera each cell of each layout shows, the selected and
// hover cells, the single-view and full-screen bookkeeping and the camera sequence. No
// drawing here: the renderer draws what this model says.
#include <array>
#include <cstdint>

namespace okarin {

struct CellRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

class LayoutModel {
public:
    static constexpr int kLayouts = 8;
    static constexpr int kMaxCells = 16;
    static constexpr int kCameras = 16;
    static constexpr int kSingleView = 7;
    static constexpr int kNoCamera = -1;

    // `layout`: the saved layout index; anything outside 0..7 starts with 16 cells. Cell i of
    // that layout shows camera i.
    explicit LayoutModel(int layout);

    static int CellCount(int layout);
    static CellRect Cell(int layout, int cell);

    int GetLayout() const { return layout_; }
    int CellCount() const { return CellCount(layout_); }
    void SetLayout(int index);
    // Every cell i of the current layout shows camera i.
    void ShowCamerasInOrder();

    void SetCellCamera(int cell, int camera);
    int GetCellCamera(int cell) const;
    int CellCamera(int layout, int cell) const;
    // The first cell of the current layout, in cell order, that holds the point; -1 when none.
    int CellFromPoint(int x, int y) const;

    int SetSelectedCell(int cell);
    int SetHoverCell(int cell);
    int GetSelectedCell() const { return selected_; }
    int GetHoverCell() const { return hover_; }

    // Each layout's cell k shows camera (start + k) mod 16; a start of 16 or more counts as 0.
    void FillSequence(int start);
    // Advances the sequence when it is on and `intervalSeconds` have passed since the last
    // step (the first step comes one interval after the sequence was switched on). `now` in
    // milliseconds of the tick counter. True when it stepped.
    bool StepSequence(uint32_t now);
    void SetSequence(bool on, int intervalSeconds, uint32_t now);

    // Direct access of the dialog, as for the single view and full screen.
    int singleViewToggle = 0;
    int savedLayout = 0;
    int fullScreen = 0;
    int sequenceOn = 0;
    int sequenceInterval = 5;
    int savedSequenceOn = 0;
    int savedSequenceInterval = 5;
    uint32_t lastSequenceStep = 0;

private:
    std::array<std::array<int, kMaxCells>, kLayouts> maps_{};
    int layout_ = 0;
    int previous_ = 0;
    int selected_ = -1;
    int hover_ = -1;
};

// The alarm frame blinks red while bit 9 of the tick count is set, green otherwise.
inline bool AlarmFrameIsRed(uint32_t now) { return (now & 512u) != 0; }

}  // namespace okarin
