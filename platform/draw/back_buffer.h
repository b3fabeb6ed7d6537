#pragma once
// The back buffer of a window that other threads draw into: a 640x480 surface with one lock
// (the display lock). Workers draw under the lock and add to the dirty rectangle; the UI
// thread repaints from the buffer at most every 40 ms (see plat::Wnd::AttachBackBuffer).
// Workers never touch a widget.
#include <mutex>

#include "platform/draw/geometry.h"
#include "platform/draw/surface.h"

namespace plat {

class BackBuffer {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    BackBuffer();

    // The display lock. Hold it while drawing into surface() or reading it.
    std::mutex& lock() { return lock_; }
    Surface& surface() { return surface_; }

    // Adds `r` (clipped to the buffer) to the area to repaint. Call with the lock held.
    void MarkDirtyLocked(const Rect& r);
    // Takes the dirty rectangle and clears it; empty when nothing changed. Call with the
    // lock held.
    Rect TakeDirtyLocked();

private:
    std::mutex lock_;
    Surface surface_;
    Rect dirty_;
};

}  // namespace plat
