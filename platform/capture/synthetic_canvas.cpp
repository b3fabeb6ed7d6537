/*
 * Draws into a picture stored as bottom-up rows of blue, green, red bytes while callers give
 * top-down pixel coordinates. Every shape ends in FillRect, which clips, widens the touched-row
 * range, records each pixel when recording is on, and stores the bytes. Ellipses and polygons are
 * scanned into one-row spans of it. The 3D calls project corners with the pose from SetCamera and
 * shade with the fog from SetFog, so those setters must come before the drawing they should
 * affect.
 */
#include "platform/capture/synthetic_canvas.h"

#include <algorithm>
#include <cmath>

namespace plat {
namespace {

// Mix and Shade can leave a channel outside 0..255; it is clamped only when stored.
uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

// A straight blend, truncated towards zero per channel: with t = 0.3, red 100 blended towards 0
// gives 70. A t outside 0..1 extrapolates.
SceneRgb Mix(SceneRgb a, SceneRgb b, double t) {
    return {static_cast<int>(a.r + (b.r - a.r) * t), static_cast<int>(a.g + (b.g - a.g) * t),
            static_cast<int>(a.b + (b.b - a.b) * t)};
}

void SyntheticCanvas::Put(int x, int y, SceneRgb c) {
    if (x < 0 || y < 0 || x >= kCaptureWidth || y >= kCaptureHeight) return;
    FillRect(x, y, x + 1, y + 1, c);
}

// Stores each recorded colour at its recorded byte offset, so the writes must come from a picture
// of the same size and layout.
void SyntheticCanvas::Replay(uint8_t* dib, const std::vector<PixelWrite>& writes) {
    for (const PixelWrite& w : writes) {
        uint8_t* p = dib + w.offset;
        p[0] = w.b;
        p[1] = w.g;
        p[2] = w.r;
    }
}

void SyntheticCanvas::FillRect(int x0, int y0, int x1, int y1, SceneRgb c) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, kCaptureWidth);
    y1 = std::min(y1, kCaptureHeight);
    // An empty or fully clipped rectangle returns before Touch, so the touched rows cover only
    // rows that got pixels.
    if (x0 >= x1 || y0 >= y1) return;
    Touch(y0, y1);
    const uint8_t b = Clamp8(c.b), g = Clamp8(c.g), r = Clamp8(c.r);
    for (int y = y0; y < y1; ++y) {
        // Flips top-down y into bottom-up storage: in a 320x240 picture, y = 0 is the last stored
        // row, at byte 239 * 320 * 3 = 229440.
        const int row = (kCaptureHeight - 1 - y) * kCaptureWidth * 3;
        uint8_t* p = dib_ + row + x0 * 3;
        if (writes_)
            for (int x = x0; x < x1; ++x) writes_->push_back({static_cast<uint32_t>(row + x * 3), b, g, r});
        for (int x = x0; x < x1; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

// Each row is sampled at its centre y + 0.5 and filled across the ellipse's half-width there: a
// circle of radius 10 at (10, 10) fills row 10 from lround(0.0125) = 0 to lround(19.9875) = 20.
void SyntheticCanvas::FillEllipse(double cx, double cy, double rx, double ry, SceneRgb c) {
    if (rx <= 0 || ry <= 0) return;
    int y0 = static_cast<int>(std::floor(cy - ry)), y1 = static_cast<int>(std::ceil(cy + ry));
    for (int y = y0; y <= y1; ++y) {
        double dy = (y + 0.5 - cy) / ry;
        if (dy * dy > 1) continue;
        double half = rx * std::sqrt(1 - dy * dy);
        FillRect(static_cast<int>(std::lround(cx - half)), y, static_cast<int>(std::lround(cx + half)),
                 y + 1, c);
    }
}

// Needs n >= 1 and a convex outline, since each row gets a single span from its leftmost to its
// rightmost edge crossing.
void SyntheticCanvas::FillPolygon(const double* xs, const double* ys, int n, SceneRgb c) {
    double top = ys[0], bottom = ys[0];
    for (int i = 1; i < n; ++i) {
        top = std::min(top, ys[i]);
        bottom = std::max(bottom, ys[i]);
    }
    // Only rows whose centre lies within the outline's vertical extent are filled: a top of 10.2
    // gives ceil(9.7) = 10, whose centre 10.5 is inside.
    int y0 = std::max(0, static_cast<int>(std::ceil(top - 0.5)));
    int y1 = std::min(kCaptureHeight - 1, static_cast<int>(std::floor(bottom - 0.5)));
    for (int y = y0; y <= y1; ++y) {
        double sy = y + 0.5, left = 1e9, right = -1e9;
        for (int i = 0; i < n; ++i) {
            int j = (i + 1) % n;
            double ya = ys[i], yb = ys[j];
            // An edge counts only if the row centre lies on one side of one end and not the other.
            // A horizontal edge never counts, so yb - ya below is never zero.
            if ((sy < ya) == (sy < yb)) continue;
            double x = xs[i] + (sy - ya) * (xs[j] - xs[i]) / (yb - ya);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (left > right) continue;
        // The bounds are kept just outside the picture before lround and the int cast; FillRect
        // clips the rest.
        left = std::max(left, -1.0);
        right = std::min(right, kCaptureWidth + 1.0);
        FillRect(static_cast<int>(std::lround(left)), y, static_cast<int>(std::lround(right)), y + 1, c);
    }
}

// t runs from 0 at y0 to 1 at y1 - 1: for rows 0..240, row 239 gets 239 / 239 = 1. The max(1, ...)
// keeps a one-row range from dividing by zero.
void SyntheticCanvas::VerticalGradient(int y0, int y1, SceneRgb top, SceneRgb bottom) {
    for (int y = y0; y < y1; ++y)
        FillRect(0, y, kCaptureWidth, y + 1, Mix(top, bottom, (y - y0) / double(std::max(1, y1 - y0 - 1))));
}

void SyntheticCanvas::SetCamera(double height, double pitch, bool mirror, double focal) {
    camHeight_ = height;
    xSign_ = mirror ? -1 : 1;
    cosPitch_ = std::cos(pitch);
    sinPitch_ = std::sin(pitch);
    focal_ = focal;
}

bool SyntheticCanvas::Project(const Point3& p, double* sx, double* sy) const {
    double y = p.y - camHeight_;
    // Tilting the camera down: rotate the world up about the x axis.
    double yc = y * cosPitch_ + p.z * sinPitch_;
    double zc = -y * sinPitch_ + p.z * cosPitch_;
    // Points less than 0.2 m in front are rejected. With focal 210, a point 1 m to the right at
    // depth 10 lands 21 pixels right of centre.
    if (zc < 0.2) return false;
    *sx = kCaptureWidth / 2.0 + xSign_ * focal_ * p.x / zc;
    *sy = kCaptureHeight / 2.0 - focal_ * yc / zc;
    return true;
}

// The fog weight is z / fogDistance capped at 0.85, so a surface keeps at least 15% of its own
// colour. At a fog distance of 40 and z = 20, the result is half fog.
SceneRgb SyntheticCanvas::Shade(SceneRgb c, double z, double factor) const {
    SceneRgb lit{static_cast<int>(c.r * factor), static_cast<int>(c.g * factor), static_cast<int>(c.b * factor)};
    if (fogDistance_ <= 0) return lit;
    return Mix(lit, fog_, std::min(0.85, z / fogDistance_));
}

void SyntheticCanvas::FillQuad3(const Point3& a, const Point3& b, const Point3& c, const Point3& d,
                                SceneRgb colour) {
    const Point3* pts[4] = {&a, &b, &c, &d};
    double xs[4], ys[4];
    // A quad with any corner that fails Project is dropped whole. Its fog depth is the mean of the
    // corners' world z, not the rotated depth.
    for (int i = 0; i < 4; ++i)
        if (!Project(*pts[i], &xs[i], &ys[i])) return;
    double z = (a.z + b.z + c.z + d.z) / 4;
    FillPolygon(xs, ys, 4, Shade(colour, z));
}

// The camera sits at x = 0, so a box wholly left of it shows its right side, one wholly right
// shows its left side, and one straddling x = 0 shows neither. The top shows while it is below
// camera height. The front face at lo.z is drawn last, over the others. Sides are darkened 30% and
// the top lightened 15%.
void SyntheticCanvas::FillBox3(const Point3& lo, const Point3& hi, SceneRgb colour) {
    // Side faces first (only the one facing the camera), then front and top.
    if (hi.x < 0) {
        FillQuad3({hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z},
                  Mix(colour, {0, 0, 0}, 0.3));
    } else if (lo.x > 0) {
        FillQuad3({lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z},
                  Mix(colour, {0, 0, 0}, 0.3));
    }
    if (hi.y < camHeight_)
        FillQuad3({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
                  Mix(colour, {255, 255, 255}, 0.15));
    FillQuad3({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, colour);
}

}  // namespace plat
