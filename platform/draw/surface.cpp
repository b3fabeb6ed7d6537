/*
 * Holds an RGB32 QImage on the heap as a fixed-size surface: accessors forward to the image, and
 * the pixel helpers convert between COLORREF values and Qt's 0xFFRRGGBB pixels.
 */
#include "platform/draw/surface.h"

#include <QtGui/QImage>

namespace plat {

Surface::Surface(int width, int height, COLORREF fill)
    : image_(std::make_unique<QImage>(width, height, QImage::Format_RGB32)) {
    // The COLORREF is split into its channels; the RGB32 format keeps alpha at 0xFF.
    image_->fill(QColor(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
}

Surface::~Surface() = default;

int Surface::width() const { return image_->width(); }
int Surface::height() const { return image_->height(); }
uint8_t* Surface::bits() { return image_->bits(); }
const uint8_t* Surface::bits() const { return image_->constBits(); }
// bytesPerLine is a qsizetype, narrowed here to int.
int Surface::stride() const { return static_cast<int>(image_->bytesPerLine()); }

COLORREF Surface::PixelAt(int x, int y) const {
    QRgb p = image_->pixel(x, y);
    return Rgb(qRed(p), qGreen(p), qBlue(p));
}

// Precondition: `rgb` holds height() rows of exactly width() * 3 bytes, packed with no padding.
void Surface::SetFromRgb(const uint8_t* rgb) {
    const int w = width();
    for (int y = 0; y < height(); ++y) {
        // The size_t cast keeps y * w * 3 from overflowing int on large surfaces.
        const uint8_t* row = rgb + static_cast<size_t>(y) * w * 3;
        auto* out = reinterpret_cast<QRgb*>(image_->scanLine(y));
        for (int x = 0; x < w; ++x) out[x] = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    }
}

QImage& Surface::image() { return *image_; }
const QImage& Surface::image() const { return *image_; }

}  // namespace plat
