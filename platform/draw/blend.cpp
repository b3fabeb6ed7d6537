/*
 * Blends premultiplied ARGB sprites into 32-bit images by source-over, pixel by pixel, without a
 * painter. BlendPremultipliedInto first makes the format check that CanBlendInto exposes. It then
 * clips to the image, the given area and the sprite's own box. Each output pixel is the source
 * plus the destination scaled by what the source leaves uncovered.
 */
#include "platform/draw/blend.h"

#include <QtCore/QRect>
#include <QtGui/QImage>

namespace plat {
namespace {

// x * a / 255 on each of the four bytes, rounded the painter's way.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
    // Red and blue sit in the 0x00ff00ff lanes and are scaled in one multiply; green and alpha are
    // shifted down into the same lanes, so four bytes take two multiplies.
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

}  // namespace

bool CanBlendInto(const QImage& image, const QImage& sprite) {
    const QImage::Format f = image.format();
    return (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied) &&
           sprite.format() == QImage::Format_ARGB32_Premultiplied;
}

bool BlendPremultipliedInto(QImage& image, const QPoint& at, const QImage& sprite, const QRect& area) {
    if (!CanBlendInto(image, sprite)) return false;
    const QRect box = area.intersected(image.rect()).intersected(QRect(at, sprite.size()));
    if (box.isEmpty()) return true;
    // One check whether the picture is shared, not one per row.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // The sprite's row and column are box coordinates less its origin `at`; the box lies
        // inside the sprite's rectangle, so both stay in range.
        const auto* in = reinterpret_cast<const uint32_t*>(sprite.constScanLine(y - at.y())) + (box.left() - at.x());
        auto* out = reinterpret_cast<uint32_t*>(bits + y * stride) + box.left();
        for (int i = 0; i < box.width(); ++i) {
            const uint32_t s = in[i];
            const uint32_t alpha = s >> 24;
            // Opaque pixels replace the destination and fully transparent ones leave it untouched,
            // skipping the multiply; otherwise 255 - alpha is the share of the destination that
            // shows through.
            if (alpha == 255)
                out[i] = s;
            else if (alpha != 0)
                out[i] = s + ByteMul(out[i], 255 - alpha);
        }
    }
    return true;
}

}  // namespace plat
