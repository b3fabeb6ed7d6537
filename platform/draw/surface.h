#pragma once
// A 32-bit drawing surface in memory (0xFFRRGGBB pixels, rows top-down).
#include <cstdint>
#include <memory>

#include "platform/draw/geometry.h"

class QImage;

namespace plat {

class Surface {
public:
    Surface(int width, int height, COLORREF fill = 0);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const;
    int height() const;
    // Pixel rows; `stride` bytes apart.
    uint8_t* bits();
    const uint8_t* bits() const;
    int stride() const;
    COLORREF PixelAt(int x, int y) const;
    // Fills the surface from top-down RGB rows of its own size.
    void SetFromRgb(const uint8_t* rgb);

    // For the drawing and window layers.
    QImage& image();
    const QImage& image() const;

private:
    std::unique_ptr<QImage> image_;
};

}  // namespace plat
