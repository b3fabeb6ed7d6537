#pragma once
// The clock over the full-screen picture: a small window that shows the date and time,
// refreshed every second whether it is shown or not. While it shows it is part of the
// full-screen window, so no window manager can stack it under that window; only the text is
// drawn, the picture shows round it. It has no frame, so it is moved by dragging the text;
// the main window keeps where it was left.
#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

class QWidget;

class CClockOverlayDlg : public plat::Dialog {
public:
    static constexpr uint32_t kClockTimer = 1034;

    explicit CClockOverlayDlg(plat::Wnd* parent = nullptr);

    // "%m/%d %H:%M:%S" of the local time of `seconds`: "03/07 09:05:03".
    static std::string ClockText(int64_t seconds);

    // Shows the clock inside the full-screen window `view`, its top left at `at` (the view's
    // coordinates), above the picture.
    void ShowIn(QWidget* view, plat::Point at);
    // Hides the clock and makes it a window of its own again, before the view goes.
    void LeaveView();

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

    plat::Point m_dragFrom{};  // where the pointer took the window, in its client coordinates
    QWidget* m_ownParent = nullptr;  // the window's own parent and flags, while it is in a view
    int m_ownFlags = 0;
};
