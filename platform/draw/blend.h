#pragma once
// Laying a premultiplied picture with an alpha channel (a rendered text) over a 32-bit image
// without a painter: the texts over every frame of every cell come this way, and setting up
// a painter for them costs more than the blending itself.
#include <cstdint>

class QImage;
class QPoint;
class QRect;

namespace plat {

// Draws `sprite` (premultiplied ARGB) with its top-left corner at `at` over `image` by
// source-over, limited to `area`, with the same results as the painter's. False, drawing
// nothing, when either format is not one this handles (the caller then uses a painter).
bool BlendPremultipliedInto(QImage& image, const QPoint& at, const QImage& sprite, const QRect& area);
// Whether BlendPremultipliedInto handles these two formats.
bool CanBlendInto(const QImage& image, const QImage& sprite);

}  // namespace plat
