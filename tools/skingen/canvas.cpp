/*
 * Implements the RGB canvas as a row-major pixel vector indexed y * width + x. Every write ends in
 * Set, which drops pixels outside the canvas and keeps painted colours off the key colour once
 * SetKey has run, so SetKey must come before drawing for that to apply. Shapes are described by
 * signed-distance lambdas that FillShape samples at each pixel centre, turning distance into
 * coverage for Blend and choosing a gradient colour per row. Bytes flattens the pixels for
 * WritePpm, which writes them through WriteFile.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "platform/base/font5x7.h"

namespace skingen {

// Rounds to nearest: halfway between 0 and 255 gives 127.5, which lround makes 128.
Rgb Mix(Rgb a, Rgb b, double t) {
    auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// A negative amount darkens; 250 plus 10 clamps to 255.
Rgb Lighter(Rgb c, int amount) {
    auto l = [amount](uint8_t x) { return static_cast<uint8_t>(std::clamp(x + amount, 0, 255)); };
    return {l(c.r), l(c.g), l(c.b)};
}

// The size product is formed in size_t, not int.
Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

void Canvas::SetKey(Rgb key) {
    keyed_ = true;
    key_ = key;
}

void Canvas::Set(int x, int y, Rgb c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // A painted key colour gets its blue moved by one, down, or up to 1 when blue is 0: key {255,
    // 0, 0} becomes {255, 0, 1}, so it is never cut out later.
    if (keyed_ && c == key_) c.b = static_cast<uint8_t>(c.b > 0 ? c.b - 1 : 1);
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
}

void Canvas::Blend(int x, int y, Rgb c, double coverage) {
    // Zero or negative coverage leaves the pixel untouched.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    Rgb under = At(x, y);
    if (keyed_ && under == key_) {
        // Outline pixels are all or nothing, so the cut shows no key-coloured fringe.
        if (coverage >= 0.5) Set(x, y, c);
        return;
    }
    // Full coverage writes c exactly, with no rounding through Mix.
    Set(x, y, coverage >= 1 ? c : Mix(under, c, coverage));
}

// No clipping here; Set drops each outside pixel, and a width or height of 0 or less draws
// nothing.
void Canvas::FillRect(int x, int y, int w, int h, Rgb c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Set(i, j, c);
}

// One-pixel border; a width or height of 1 makes opposite edges overlap.
void Canvas::FrameRect(int x, int y, int w, int h, Rgb c) {
    FillRect(x, y, w, 1, c);
    FillRect(x, y + h - 1, w, 1, c);
    FillRect(x, y, 1, h, c);
    FillRect(x + w - 1, y, 1, h, c);
}

void Canvas::GradientRect(int x, int y, int w, int h, Rgb top, Rgb bottom) {
    for (int j = 0; j < h; ++j) {
        // Row j uses t = j / (h - 1): with h = 5 the rows get 0, 0.25, 0.5, 0.75 and 1; a single
        // row gets the top colour.
        Rgb c = Mix(top, bottom, h > 1 ? double(j) / (h - 1) : 0.0);
        FillRect(x, y + j, w, 1, c);
    }
}

template <typename Dist>
void Canvas::FillShape(int x0, int y0, int x1, int y1, Dist dist, Rgb top, Rgb bottom, double gy0, double gy1) {
    // The inclusive box is clipped to the canvas so Blend is never asked about outside pixels.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_ - 1);
    y1 = std::min(y1, height_ - 1);
    for (int y = y0; y <= y1; ++y) {
        // Gradient position is measured at the pixel centre: gy0 = 10, gy1 = 20, row 14 gives
        // (14.5 - 10) / 10 = 0.45; callers pass gy0 = gy1 = 0 for a single colour.
        double t = gy1 > gy0 ? std::clamp((y + 0.5 - gy0) / (gy1 - gy0), 0.0, 1.0) : 0.0;
        Rgb c = Mix(top, bottom, t);
        for (int x = x0; x <= x1; ++x) {
            double d = dist(x + 0.5, y + 0.5);
            // Coverage is 0.5 minus distance: d = 0 on the outline gives half, d of -0.5 or less
            // full, 0.5 or more nothing.
            Blend(x, y, c, std::clamp(0.5 - d, 0.0, 1.0));
        }
    }
}

void Canvas::FillRoundRect(double x, double y, double w, double h, double radius, Rgb top, Rgb bottom) {
    double cx = x + w / 2, cy = y + h / 2, hx = w / 2, hy = h / 2;
    // The radius is capped at half the smaller side: w = 10, h = 6, radius 5 becomes 3, giving
    // round ends.
    radius = std::min({radius, hx, hy});
    auto dist = [=](double px, double py) {
        // q is how far the point lies beyond the inner rectangle shrunk by the radius; outside it
        // the length of the positive part minus the radius is returned, inside the largest
        // negative component.
        double qx = std::fabs(px - cx) - (hx - radius), qy = std::fabs(py - cy) - (hy - radius);
        double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
        return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - radius;
    };
    // One pixel of padding on each side leaves room for the soft edge.
    FillShape(int(x) - 1, int(y) - 1, int(x + w) + 1, int(y + h) + 1, dist, top, bottom, y, y + h);
}

void Canvas::FillEllipse(double cx, double cy, double rx, double ry, Rgb top, Rgb bottom) {
    auto dist = [=](double px, double py) {
        double nx = (px - cx) / rx, ny = (py - cy) / ry;
        double k = std::hypot(nx, ny);
        // Scaling by the smaller radius is exact only for circles: radius 10, a point 12 away
        // gives k = 1.2 and distance 2.
        return (k - 1.0) * std::min(rx, ry);
    };
    FillShape(int(cx - rx) - 1, int(cy - ry) - 1, int(cx + rx) + 1, int(cy + ry) + 1, dist, top, bottom, cy - ry,
              cy + ry);
}

void Canvas::RingEllipse(double cx, double cy, double rx, double ry, double width, Rgb c) {
    auto dist = [=](double px, double py) {
        double nx = (px - cx) / rx, ny = (py - cy) / ry;
        double k = std::hypot(nx, ny);
        // Distance to the outline on either side minus half the width gives a band centred on the
        // ellipse; two pixels of padding leave room for that band.
        return std::fabs((k - 1.0) * std::min(rx, ry)) - width / 2;
    };
    FillShape(int(cx - rx) - 2, int(cy - ry) - 2, int(cx + rx) + 2, int(cy + ry) + 2, dist, c, c, 0, 0);
}

void Canvas::FillPolygon(const std::vector<PointF>& pts, Rgb c) {
    if (pts.size() < 3) return;
    double minX = pts[0].x, maxX = minX, minY = pts[0].y, maxY = minY;
    for (const auto& p : pts) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Signed distance to a polygon: distance to the nearest edge, negative inside (even-odd).
    auto dist = [&](double px, double py) {
        double best = 1e9;
        bool inside = false;
        // j trails i, so the first edge runs from the last point back to the first and closes the
        // polygon.
        for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            const PointF& a = pts[j];
            const PointF& b = pts[i];
            double ex = b.x - a.x, ey = b.y - a.y;
            // The projection onto the edge is clamped so the nearest point stays on the segment.
            double t = std::clamp(((px - a.x) * ex + (py - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
            best = std::min(best, std::hypot(px - a.x - t * ex, py - a.y - t * ey));
            // The division by ey is reached only when the edge's ends lie on opposite sides of py,
            // so ey is never zero there; each crossing to the right flips inside.
            if ((a.y > py) != (b.y > py) && px < a.x + (py - a.y) * ex / ey) inside = !inside;
        }
        return inside ? -best : best;
    };
    FillShape(int(minX) - 1, int(minY) - 1, int(maxX) + 1, int(maxY) + 1, dist, c, c, 0, 0);
}

void Canvas::Line(double x0, double y0, double x1, double y1, double width, Rgb c) {
    auto dist = [=](double px, double py) {
        double ex = x1 - x0, ey = y1 - y0;
        double len2 = ex * ex + ey * ey;
        // A zero-length line keeps t at 0, drawing a dot of the given width around (x0, y0).
        double t = len2 > 0 ? std::clamp(((px - x0) * ex + (py - y0) * ey) / len2, 0.0, 1.0) : 0.0;
        return std::hypot(px - x0 - t * ex, py - y0 - t * ey) - width / 2;
    };
    int pad = int(width) + 2;
    FillShape(int(std::min(x0, x1)) - pad, int(std::min(y0, y1)) - pad, int(std::max(x0, x1)) + pad,
              int(std::max(y0, y1)) + pad, dist, c, c, 0, 0);
}

int Canvas::TextWidth(const std::string& text, int scale) {
    if (text.empty()) return 0;
    // Six columns per character, five of glyph and one gap, less the trailing gap: "AB" at scale 2
    // gives 2 * 6 * 2 - 2 = 22.
    return static_cast<int>(text.size()) * 6 * scale - scale;
}

int Canvas::Text(int x, int y, const std::string& text, Rgb c, int scale) {
    int pen = x;
    for (char ch : text) {
        const uint8_t* rows = plat::Glyph5x7(ch);
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                if (rows[r] & (0x10 >> col)) FillRect(pen + col * scale, y + r * scale, scale, scale, c);
        pen += 6 * scale;
    }
    return pen - x - scale;
}

void Canvas::TextCentred(int cx, int cy, const std::string& text, Rgb c, int scale) {
    // Integer halving: width 22 and height 14 at centre (50, 20) start the text at (39, 13).
    Text(cx - TextWidth(text, scale) / 2, cy - TextHeight(scale) / 2, text, c, scale);
}

void Canvas::Blit(const Canvas& src, int x, int y, const Rgb* key) {
    for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i) {
            Rgb c = src.At(i, j);
            // Skipped key pixels leave the destination as it was; the rest still pass Set's
            // clipping and key nudge.
            if (key && c == *key) continue;
            Set(x + i, y + j, c);
        }
}

std::vector<uint8_t> Canvas::Bytes() const {
    std::vector<uint8_t> out;
    out.reserve(pixels_.size() * 3);
    // Three bytes per pixel in row order, 3 * width * height in all.
    for (const Rgb& c : pixels_) {
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed through the write, so this one check also covers it.
    if (!out) throw std::runtime_error(path + ": cannot be written");
}

void WritePpm(const std::string& path, const Canvas& c) {
    // For a 32x32 canvas the header reads "P6\n32 32\n255\n", followed directly by the pixel
    // bytes.
    std::string head = "P6\n" + std::to_string(c.width()) + " " + std::to_string(c.height()) + "\n255\n";
    std::vector<uint8_t> bytes(head.begin(), head.end());
    std::vector<uint8_t> px = c.Bytes();
    bytes.insert(bytes.end(), px.begin(), px.end());
    WriteFile(path, bytes);
}

}  // namespace skingen
