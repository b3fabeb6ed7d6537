#pragma once
// The small clock window of full-screen mode: its caption shows the local time, once a second.
// The window is all caption: the time on a title bar's colours, and dragging it moves the
// window, as a caption does (the viewer keeps where it was left).
#include "platform/ui/dialog.h"
#include "platform/ui/window_drag.h"

namespace okarin {

class CClockDlg : public plat::Dialog {
public:
    static constexpr uint32_t kTimer = 1034;
    static constexpr plat::COLORREF kCaptionColour = 0x6A240A;  // a title bar's dark blue
    static constexpr plat::COLORREF kCaptionText = 0xFFFFFF;
    CClockDlg();
    bool OnInitDialog() override;
    void OnTimer(uint32_t id) override;
    void OnDestroy() override;
    void OnPaint(plat::Dc& dc) override;
    void OnLButtonDown(uint32_t flags, plat::Point p) override;
    void OnMouseMove(uint32_t flags, plat::Point p) override;
    void OnLButtonUp(uint32_t flags, plat::Point p) override;
    // Never ends on Enter or Esc: the viewer hides it.
    void OnOK() override {}
    void OnCancel() override {}

private:
    plat::WindowDrag drag_;
};

}  // namespace okarin
