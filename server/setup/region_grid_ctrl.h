#pragma once
// The region grid: a camera frame under a 20 x 20 grid on which the user selects cells by
// dragging a rectangle with the mouse. Releasing the left button adds the rectangle's cells,
// releasing the right button removes them, whichever button started the drag.
#include <cstdint>
#include <vector>

#include "lib/models/motion_rule_set.h"
#include "platform/ui/wnd.h"

namespace plat {
class Dialog;
}

class CRegionGridCtrl : public plat::Wnd {
public:
    CRegionGridCtrl();
    ~CRegionGridCtrl() override;

    // Takes the place of control `id` of `dialog` (which is hidden), its size cut down to
    // multiples of 20 with the top-left corner kept.
    bool SubclassDlgItem(plat::Dialog& dialog, int id);

    const std::vector<MotionCell>& GetSelectedCells() const { return m_cells; }
    void ClearSelection();
    // The frame shown: 320x240 bottom-up, owned by the page, which keeps it alive.
    void SetFrame(const uint8_t* frame);

    // Adds (or removes) the cells of the rectangle between two client points.
    void ApplyRect(plat::Point a, plat::Point b, bool add);

    void OnPaint(plat::Dc& dc) override;
    void OnLButtonDown(uint32_t flags, plat::Point p) override;
    void OnRButtonDown(uint32_t flags, plat::Point p) override;
    void OnLButtonUp(uint32_t flags, plat::Point p) override;
    void OnRButtonUp(uint32_t flags, plat::Point p) override;
    void OnMouseMove(uint32_t flags, plat::Point p) override;

private:
    void StartDrag(plat::Point p);
    void EndDrag(plat::Point p, bool add);

    std::vector<MotionCell> m_cells;
    plat::Point m_start;
    plat::Point m_pointer;
    bool m_dragging = false;
    const uint8_t* m_pFrame = nullptr;
};
