#pragma once
// Stretching a 24-bit bottom-up BGR picture straight into a 32-bit image: the drawing that
// runs for every captured frame of every shown camera, so it avoids the painter's general
// path (a converted copy of the frame and a smooth transform).
#include <cstddef>
#include <cstdint>

class QImage;
class QRect;

namespace plat {

// Draws the `width` x `height` picture stretched to `dest`, limited to `area` (already inside
// the image): rows and columns are picked nearest-neighbour, except that an exact halving
// averages each 2x2 block, as the halftone stretch would. False when the image's format is
// not a 32-bit RGB one (the caller then draws the ordinary way).
bool StretchBgrInto(QImage& image, const QRect& dest, const QRect& area, int width, int height, const uint8_t* dib);

// A 24-bit picture in memory: its top row at `top`, each next row `stride` bytes on (negative
// for a bottom-up DIB); pixels in red, green, blue order when `rgb`, else blue, green, red. A
// window of a larger picture is one too, with the larger picture's stride.
struct Picture24 {
    const uint8_t* top;
    ptrdiff_t stride;
    int width, height;
    bool rgb;
};

// StretchBgrInto for any such picture, with the same picking and averaging.
bool StretchInto(QImage& image, const QRect& dest, const QRect& area, const Picture24& picture);

}  // namespace plat
