/*
 * A child window that replaces a dialog control, paints the frame and the selected cells through
 * RenderRegionPicture, and turns a mouse drag into cell changes. A button press starts a drag and
 * captures the mouse, moves redraw the rubber band, and the button release applies the rectangle
 * through ApplyRect. m_cells is the selection the page reads and clears.
 */
#include "server/setup/region_grid_ctrl.h"

#include <algorithm>

#include "platform/draw/dc.h"
#include "platform/ui/dialog.h"
#include "server/setup/region_picture.h"

namespace {
constexpr int kGrid = CMotionRuleSet::kGridSize;
}

CRegionGridCtrl::CRegionGridCtrl() = default;

CRegionGridCtrl::~CRegionGridCtrl() { DestroyWindow(); }

bool CRegionGridCtrl::SubclassDlgItem(plat::Dialog& dialog, int id) {
    plat::Rect r = dialog.GetDlgItemRect(id);
    if (r.IsEmpty()) return false;
    // Example with kGrid 20: a 205 by 158 control becomes 200 by 140, so every cell is a whole
    // number of pixels.
    r.right = r.left + r.Width() / kGrid * kGrid;
    r.bottom = r.top + r.Height() / kGrid * kGrid;
    dialog.ShowDlgItem(id, false);
    return CreateWnd("", plat::WS_CHILD | plat::WS_VISIBLE, r, &dialog, id, false);
}

void CRegionGridCtrl::ClearSelection() {
    m_cells.clear();
    if (IsWindow()) Invalidate();
}

void CRegionGridCtrl::SetFrame(const uint8_t* frame) {
    m_pFrame = frame;
    if (IsWindow()) Invalidate();
}

void CRegionGridCtrl::ApplyRect(plat::Point a, plat::Point b, bool add) {
    plat::Rect client = GetClientRect();
    const int width = client.Width(), height = client.Height();
    if (width <= 0 || height <= 0) return;
    // Points dragged outside the control are clamped to its edges first.
    auto clampX = [&](int x) { return static_cast<unsigned>(std::clamp(x, 0, width)); };
    auto clampY = [&](int y) { return static_cast<unsigned>(std::clamp(y, 0, height)); };
    unsigned x0 = std::min(clampX(a.x), clampX(b.x)), x1 = std::max(clampX(a.x), clampX(b.x));
    unsigned y0 = std::min(clampY(a.y), clampY(b.y)), y1 = std::max(clampY(a.y), clampY(b.y));
    unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    // Pixel to cell: with kGrid 20 and width 200, x0 35 and x1 200 give columns 3 through 20, and
    // column 20 is skipped below.
    for (unsigned col = x0 * kGrid / w; col <= x1 * kGrid / w; ++col) {
        if (col >= kGrid) continue;  // a point on the right edge
        for (unsigned row = y0 * kGrid / h; row <= y1 * kGrid / h; ++row) {
            if (row >= kGrid) continue;  // a point on the bottom edge
            MotionCell cell{static_cast<int>(col), static_cast<int>(row)};
            // Adding a cell already selected, or removing one not selected, changes nothing, so
            // m_cells holds no duplicates.
            auto it = std::find_if(m_cells.begin(), m_cells.end(),
                                   [&](const MotionCell& c) { return c.column == cell.column && c.row == cell.row; });
            if (add && it == m_cells.end()) m_cells.push_back(cell);
            if (!add && it != m_cells.end()) m_cells.erase(it);
        }
    }
}

void CRegionGridCtrl::OnPaint(plat::Dc& dc) {
    plat::Rect client = GetClientRect();
    if (client.IsEmpty()) return;
    auto picture = RenderRegionPicture(client.Width(), client.Height(), m_pFrame, m_cells);
    dc.DrawSurface(0, 0, *picture);
    if (m_dragging) {
        plat::Rect r{std::min(m_start.x, m_pointer.x), std::min(m_start.y, m_pointer.y),
                     std::max(m_start.x, m_pointer.x) + 1, std::max(m_start.y, m_pointer.y) + 1};
        dc.FrameRect(r, 0x000000);
    }
}

void CRegionGridCtrl::StartDrag(plat::Point p) {
    // A second button pressed during a drag is ignored; the first release ends the drag.
    if (m_dragging) return;
    SetCapture();
    m_start = m_pointer = p;
    m_dragging = true;
}

void CRegionGridCtrl::EndDrag(plat::Point p, bool add) {
    if (!m_dragging) return;
    m_dragging = false;
    ReleaseCapture();
    ApplyRect(m_start, p, add);
    Invalidate();
}

void CRegionGridCtrl::OnLButtonDown(uint32_t, plat::Point p) { StartDrag(p); }
void CRegionGridCtrl::OnRButtonDown(uint32_t, plat::Point p) { StartDrag(p); }
void CRegionGridCtrl::OnLButtonUp(uint32_t, plat::Point p) { EndDrag(p, true); }
void CRegionGridCtrl::OnRButtonUp(uint32_t, plat::Point p) { EndDrag(p, false); }

void CRegionGridCtrl::OnMouseMove(uint32_t, plat::Point p) {
    if (!m_dragging) return;
    m_pointer = p;
    Invalidate();
}
