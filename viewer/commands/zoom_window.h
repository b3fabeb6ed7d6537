#pragma once
// The digital zoom of one pane: which part of the 320x240 picture the pane shows, in seven
// steps, and how a drag across the pane moves that part.
#include "platform/draw/geometry.h"

inline constexpr int kZoomPictureWidth = 320;
inline constexpr int kZoomPictureHeight = 240;
inline constexpr int kZoomSteps = 7;  // steps 0 (the whole picture) to 6

// The part of the picture a pane shows; x + width <= 320 and y + height <= 240.
struct ZoomWindow {
    int x = 0;
    int y = 0;
    int width = kZoomPictureWidth;
    int height = kZoomPictureHeight;
    bool operator==(const ZoomWindow&) const = default;
};

// Width and height of the window at `step`, held to 0..6.
plat::Size ZoomSizeForStep(int step);

// Gives the window the size of `step`; its top-left corner stays where it was as far as the
// window then still fits inside the picture.
void SetZoomStep(ZoomWindow& zoom, int step);

// The step after zoom in (`in`) or zoom out; the same step at either end of the table.
int NextZoomStep(int step, bool in);

// Moves the window for a drag from `last` to `now` (pane coordinates): the picture follows
// the pointer, scaled so that a drag across the whole pane moves the window across the whole
// picture. A window of the whole picture does not move.
void PanZoomWindow(ZoomWindow& zoom, plat::Point last, plat::Point now);
