/*
 * Shows one region's number, sensitivity and duration and paints its cells over the frame;
 * SetRegionInfo must fill the dialog before it opens, as OnInitDialog only copies the prepared
 * strings.
 */
#include "server/setup/region_info_dlg.h"

#include "platform/draw/dc.h"
#include "resources/ids/kova_server.h"
#include "server/setup/region_picture.h"

CRegionInfoDlg::CRegionInfoDlg(plat::Wnd* parent) : Dialog(IDD_REGION_INFO, parent) {}

bool CRegionInfoDlg::OnInitDialog() {
    SetDlgItemText(IDC_REGION_NUMBER, m_number);
    SetDlgItemText(IDC_REGION_SENSITIVITY, m_sensitivity);
    SetDlgItemText(IDC_REGION_DURATION, m_duration);
    return true;
}

plat::Rect CRegionInfoDlg::PictureArea() const {
    plat::Rect r = GetDlgItemRect(IDC_REGION_PICTURE);
    const int n = CMotionRuleSet::kGridSize;
    // Trimmed to multiples of kGridSize the same way as the region grid, so the cells line up.
    r.right = r.left + r.Width() / n * n;
    r.bottom = r.top + r.Height() / n * n;
    return r;
}

void CRegionInfoDlg::OnPaint(plat::Dc& dc) {
    plat::Rect area = PictureArea();
    if (area.IsEmpty()) return;
    static const std::vector<MotionCell> kNone;
    auto picture = RenderRegionPicture(area.Width(), area.Height(), m_pFrame, m_pCells ? *m_pCells : kNone);
    dc.DrawSurface(area.left, area.top, *picture);
}

void SetRegionInfo(CRegionInfoDlg& dlg, const MotionRegion& region, const uint8_t* frame) {
    dlg.m_number = std::to_string(region.id);
    // Undoes the 100 minus slider of the region pages: a stored 20 shows as 80.
    dlg.m_sensitivity = std::to_string(100 - region.sensitivity);
    dlg.m_duration = std::to_string(region.duration);
    dlg.m_pFrame = frame;
    // The cells are pointed to, not copied, so the region must outlive the dialog.
    dlg.m_pCells = &region.cells;
}
