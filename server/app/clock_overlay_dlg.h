#pragma once
// The clock over the full-screen picture: a small window that shows the date and time,
// refreshed every second whether it is shown or not. While it shows it is part of the
// full-screen window (plat::FullScreenView::Embed), so no window manager can stack it under
// that window; only the text is drawn, the picture shows round it. It has no frame, so it
// is moved by dragging the text; the main window keeps where it was left.
#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/window_drag.h"

class CClockOverlayDlg : public plat::Dialog {
public:
    static constexpr uint32_t kClockTimer = 1034;

    explicit CClockOverlayDlg(plat::Wnd* parent = nullptr);

    // "%m/%d %H:%M:%S" of the local time of `seconds`: "03/07 09:05:03".
    static std::string ClockText(int64_t seconds);

    bool OnInitDialog() override;
    void OnTimer(uint32_t id) override;
    bool OnEraseBkgnd(plat::Dc& dc) override;
    void OnPaint(plat::Dc& dc) override;
    void OnLButtonDown(uint32_t flags, plat::Point p) override;
    void OnMouseMove(uint32_t flags, plat::Point p) override;
    void OnLButtonUp(uint32_t flags, plat::Point p) override;
    void OnOK() override {}
    void OnCancel() override {}

protected:
    void OnDestroy() override;

private:
    void ShowTime();

    plat::WindowDrag m_drag;
};
