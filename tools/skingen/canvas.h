#pragma once
// A small RGB drawing surface for the skin generator: filled shapes with soft edges,
// gradients, bevels and a built-in bitmap font. No outside library, so the generator builds
// quickly and draws the same pictures everywhere.
#include <cstdint>
#include <string>
#include <vector>

namespace skingen {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb Mix(Rgb a, Rgb b, double t);  // t = 0 gives a, 1 gives b
Rgb Lighter(Rgb c, int amount);   // adds to each channel, held within 0..255

struct PointF {
    double x, y;
};

class Canvas {
public:
    Canvas(int width, int height, Rgb fill);

    int width() const { return width_; }
    int height() const { return height_; }
    Rgb At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    void Set(int x, int y, Rgb c);
    // Blends `c` over the pixel by `coverage` (0..1).
    void Blend(int x, int y, Rgb c, double coverage);

    void FillRect(int x, int y, int w, int h, Rgb c);
    void FrameRect(int x, int y, int w, int h, Rgb c);
    // Vertical gradient from `top` to `bottom` over the rectangle.
    void GradientRect(int x, int y, int w, int h, Rgb top, Rgb bottom);
    // Rounded rectangle with anti-aliased corners and a vertical gradient.
    void FillRoundRect(double x, double y, double w, double h, double radius, Rgb top, Rgb bottom);
    void FillEllipse(double cx, double cy, double rx, double ry, Rgb top, Rgb bottom);
    void FillPolygon(const std::vector<PointF>& points, Rgb c);
    void Line(double x0, double y0, double x1, double y1, double width, Rgb c);
    void RingEllipse(double cx, double cy, double rx, double ry, double width, Rgb c);

    // Text in the built-in 5x7 font, `scale` pixels per font pixel; returns the width drawn.
    int Text(int x, int y, const std::string& text, Rgb c, int scale = 1);
    static int TextWidth(const std::string& text, int scale = 1);
    static int TextHeight(int scale = 1) { return 7 * scale; }
    void TextCentred(int cx, int cy, const std::string& text, Rgb c, int scale = 1);

    // Copies `src` to (x, y), leaving out the pixels of `src` that equal `key`.
    void Blit(const Canvas& src, int x, int y, const Rgb* key = nullptr);

    // Marks `key` as the colour cut out of this picture: the canvas should start filled with
    // it. Shapes then get hard edges where they meet the key (no blended fringe), and no
    // painted pixel ever comes out as the key by chance.
    void SetKey(Rgb key);

    // Raw top-down RGB bytes.
    std::vector<uint8_t> Bytes() const;

private:
    // Coverage of the pixel (x, y) by a shape given by a signed distance (negative inside).
    template <typename Dist>
    void FillShape(int x0, int y0, int x1, int y1, Dist dist, Rgb top, Rgb bottom, double gy0, double gy1);

    int width_, height_;
    std::vector<Rgb> pixels_;
    bool keyed_ = false;
    Rgb key_;
};

// Writes bytes to a file; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Binary PPM of a canvas.
void WritePpm(const std::string& path, const Canvas& c);

}  // namespace skingen
