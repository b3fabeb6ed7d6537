#include "server/app/clock_overlay_dlg.h"

#include <QtWidgets/QWidget>

#include "platform/base/systime.h"
#include "platform/draw/dc.h"
#include "platform/draw/see_through.h"
#include "resources/ids/kova_server.h"

CClockOverlayDlg::CClockOverlayDlg(plat::Wnd* parent) : plat::Dialog(IDD_CLOCK_OVERLAY, parent) {}

std::string CClockOverlayDlg::ClockText(int64_t seconds) { return plat::FormatLocalTime("%m/%d %H:%M:%S", seconds); }

bool CClockOverlayDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    // A floating window above the full-screen view that never takes the keyboard from it. A
    // see-through background is fixed when the native window is made, so it is made again.
    QWidget* w = widget();
    const bool shown = w->isVisible();
    w->hide();
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    if (shown) w->show();
    ShowTime();
    SetTimer(kClockTimer, 1000);
    return true;
}

void CClockOverlayDlg::OnTimer(uint32_t id) {
    if (id == kClockTimer) ShowTime();
}

void CClockOverlayDlg::ShowTime() {
    SetWindowText(ClockText(plat::TimeNow()));
    Invalidate();
}

bool CClockOverlayDlg::OnEraseBkgnd(plat::Dc& dc) {
    // Only the text is drawn; the last second's digits must not show under this one's. In
    // the view the picture is drawn afresh under every paint; a window of its own is cleared.
    if (widget() && widget()->isWindow()) plat::ClearToSeeThrough(dc, GetClientRect());
    return true;
}

void CClockOverlayDlg::OnPaint(plat::Dc& dc) {
    // White with a black rim: readable over any picture, bright or dark.
    dc.SelectFont(plat::Font{"Microsoft Sans Serif", 16, 0, 700});
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SetTextColor(plat::Rgb(255, 255, 255));
    const plat::Rect client = GetClientRect();
    const int top = (client.Height() - dc.GetTextExtent("0").cy) / 2;
    dc.DrawOutlinedText(GetWindowText(), {client.left, client.top + top, client.right, client.bottom},
                        plat::DT_CENTER | plat::DT_SINGLELINE, plat::Rgb(0, 0, 0));
}

void CClockOverlayDlg::OnLButtonDown(uint32_t, plat::Point p) { m_drag.Press(*this, p); }
void CClockOverlayDlg::OnMouseMove(uint32_t, plat::Point p) { m_drag.Move(*this, p); }
void CClockOverlayDlg::OnLButtonUp(uint32_t, plat::Point) { plat::WindowDrag::Release(*this); }

void CClockOverlayDlg::OnDestroy() {
    plat::Dialog::OnDestroy();
    KillTimer(kClockTimer);
}
