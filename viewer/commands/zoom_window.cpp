/*
 * Keeps the zoom window's size and position inside the picture. Sizes come from a table indexed by
 * step; size changes and drags both clamp the position afterwards.
 */
#include "viewer/commands/zoom_window.h"

#include <algorithm>

namespace {

// All sizes are 4:3, from the whole 320x240 picture at step 0 down to 120x90.
constexpr plat::Size kZoomSizes[kZoomSteps] = {
    {320, 240}, {280, 210}, {240, 180}, {200, 150}, {160, 120}, {140, 105}, {120, 90},
};

// Keeps [pos, pos + length) inside [0, limit).
int ClampStart(int pos, int length, int limit) { return std::clamp(pos, 0, limit - length); }

}  // namespace

// Out-of-range steps are clamped; for example, -3 gives step 0.
plat::Size ZoomSizeForStep(int step) { return kZoomSizes[std::clamp(step, 0, kZoomSteps - 1)]; }

void SetZoomStep(ZoomWindow& zoom, int step) {
    const plat::Size size = ZoomSizeForStep(step);
    zoom.width = size.cx;
    zoom.height = size.cy;
    zoom.x = ClampStart(zoom.x, zoom.width, kZoomPictureWidth);
    zoom.y = ClampStart(zoom.y, zoom.height, kZoomPictureHeight);
}

int NextZoomStep(int step, bool in) {
    return in ? std::min(step + 1, kZoomSteps - 1) : std::max(step - 1, 0);
}

void PanZoomWindow(ZoomWindow& zoom, plat::Point last, plat::Point now) {
    // The whole picture has nowhere to go (and the scale below would divide by zero).
    if (zoom.width >= kZoomPictureWidth || zoom.height >= kZoomPictureHeight) return;
    // The drag is scaled by the picture size over its free room, and its sign is reversed on both
    // axes, so the window moves against the drag. With a window half the picture's width, a
    // 10-pixel drag moves it 20 pixels.
    const int dy = (now.y - last.y) * kZoomPictureHeight / (kZoomPictureHeight - zoom.height);
    const int dx = (last.x - now.x) * kZoomPictureWidth / (kZoomPictureWidth - zoom.width);
    zoom.x = ClampStart(zoom.x + dx, zoom.width, kZoomPictureWidth);
    zoom.y = ClampStart(zoom.y - dy, zoom.height, kZoomPictureHeight);
}
