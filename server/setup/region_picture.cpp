/*
 * Renders previews of motion regions. RenderRegionPicture makes a width x height surface and, when
 * a frame is given, stretches it from the rule set's kWidth x kHeight over the whole surface.
 * DrawRegionCells then draws each cell's outline and both diagonals on top. Pixels are inverted by
 * XOR on the low 24 bits, so drawing the same cells a second time restores the picture.
 */
#include "server/setup/region_picture.h"

#include <cstdlib>

#include "platform/draw/dc.h"

namespace {

// Points off the surface are dropped, so no cell edge can write outside the surface's bits.
void InvertPixel(plat::Surface& s, int x, int y) {
    if (x < 0 || y < 0 || x >= s.width() || y >= s.height()) return;
    // The row starts at stride bytes per row from bits(), and each pixel is taken as 32 bits. XOR
    // with 0x00FFFFFF flips the three colour bytes and leaves the top byte alone.
    auto* px = reinterpret_cast<uint32_t*>(s.bits() + static_cast<size_t>(y) * s.stride()) + x;
    *px ^= 0x00FFFFFFu;
}

// A line from `a` up to, not including, `b`, as the system's pens draw it, so the segments of
// a closed outline meet without inverting a corner twice.
void InvertLine(plat::Surface& s, int x0, int y0, int x1, int y1) {
    // This is an integer Bresenham line in which dy is kept negative, so one error term serves
    // both axes. Example: from (0,0) to (3,1), dx is 3, dy is -1 and err starts at 2. The loop
    // inverts (0,0), (1,0) and (2,1), then stops on reaching (3,1) without drawing it.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // The end point is never drawn, and a zero-length line draws nothing.
    while (x0 != x1 || y0 != y1) {
        InvertPixel(s, x0, y0);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

}  // namespace

void DrawRegionCells(plat::Surface& surface, int width, int height, const std::vector<MotionCell>& cells) {
    const int n = CMotionRuleSet::kGridSize;
    for (const MotionCell& c : cells) {
        // Edges come from integer division, so neighbouring cells never share a pixel. With a
        // width of 400 and a grid of 20, column 3 spans pixels 60 to 79.
        int left = c.column * width / n, right = (c.column + 1) * width / n - 1;
        int top = c.row * height / n, bottom = (c.row + 1) * height / n - 1;
        // The four sides run corner to corner round the rectangle. Each corner is drawn only by
        // the side that starts there, so no corner is inverted twice.
        InvertLine(surface, left, top, right, top);
        InvertLine(surface, right, top, right, bottom);
        InvertLine(surface, right, bottom, left, bottom);
        InvertLine(surface, left, bottom, left, top);
        // The diagonals start one pixel inside the top corners and stop before the bottom corners,
        // so they don't re-invert outline pixels at their ends.
        InvertLine(surface, left + 1, top + 1, right, bottom);
        InvertLine(surface, right - 1, top + 1, left, bottom);
    }
}

std::unique_ptr<plat::Surface> RenderRegionPicture(int width, int height, const uint8_t* dib,
                                                   const std::vector<MotionCell>& cells) {
    auto s = std::make_unique<plat::Surface>(width, height, 0);
    // A null frame skips the stretch and leaves the surface as created; the cells are still drawn.
    if (dib) {
        plat::Dc dc(*s);
        dc.StretchDib({0, 0, width, height}, CMotionRuleSet::kWidth, CMotionRuleSet::kHeight, dib);
    }
    DrawRegionCells(*s, width, height, cells);
    return s;
}
