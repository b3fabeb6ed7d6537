#pragma once
// Moving a small window by dragging it anywhere, as by its caption: the press takes the
// window where the pointer is, the moves carry it along, the release lets go.
#include "platform/ui/wnd.h"

namespace plat {

class WindowDrag {
public:
    // All three take points in `w`'s client coordinates, as the mouse handlers get them.
    void Press(Wnd& w, Point p) {
        from_ = p;
        w.SetCapture();
    }
    void Move(Wnd& w, Point p) const {
        if (!w.HasCapture()) return;
        const Rect r = w.GetWindowRect();
        const int dx = p.x - from_.x, dy = p.y - from_.y;
        if (dx != 0 || dy != 0) w.MoveWindow({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
    }
    static void Release(Wnd& w) {
        if (w.HasCapture()) w.ReleaseCapture();
    }

private:
    Point from_{};
};

}  // namespace plat
