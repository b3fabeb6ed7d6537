/*
 * Every second a timer writes the local month, day and time into the window text. Painting fills
 * the whole client area in caption colours and centres that text in bold, sized to the window's
 * height minus 4 pixels, but never below 8. Press, move and release go to a WindowDrag, so the
 * window follows the pointer.
 */
#include "clock_dlg.h"

#include <algorithm>
#include <ctime>

#include "resources/ids/okarin_viewer.h"

namespace okarin {

CClockDlg::CClockDlg() : plat::Dialog(okarin_ids::IDD_CLOCK) {}

bool CClockDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    SetTimer(kTimer, 1000);
    // Called once at once, so the time shows before the first tick a second later.
    OnTimer(kTimer);
    return true;
}

void CClockDlg::OnTimer(uint32_t id) {
    if (id != kTimer) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d %H:%M:%S", &local);
    SetWindowText(text);
    Invalidate();
}

void CClockDlg::OnDestroy() { KillTimer(kTimer); }

void CClockDlg::OnPaint(plat::Dc& dc) {
    const plat::Rect client = GetClientRect();
    dc.FillSolidRect(client, kCaptionColour);
    dc.SelectFont(plat::Font{"Microsoft Sans Serif", std::max(8, client.Height() - 4), 0, 700});
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SetTextColor(kCaptionText);
    dc.DrawText(GetWindowText(), client, plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE);
}

void CClockDlg::OnLButtonDown(uint32_t, plat::Point p) { drag_.Press(*this, p); }
void CClockDlg::OnMouseMove(uint32_t, plat::Point p) { drag_.Move(*this, p); }
void CClockDlg::OnLButtonUp(uint32_t, plat::Point) { plat::WindowDrag::Release(*this); }

}  // namespace okarin
