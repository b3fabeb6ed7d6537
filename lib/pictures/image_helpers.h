#pragma once
// Free functions on 24-bit pictures: tightly packed rows of 3 bytes per pixel, no bytes
// between rows. Two arrangements occur:
//   top-down RGB   first row at the top, bytes red, green, blue (JPEG, recording files);
//   bottom-up DIB  first row at the bottom, bytes blue, green, red (camera, display and
//                  network buffers).
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/pictures/bitmap_info.h"

// Right and bottom are exclusive.
struct RegionRect {
    int left;
    int top;
    int right;
    int bottom;
    bool operator==(const RegionRect&) const = default;
};

// A window shape as the rectangles it is made of.
struct RegionRects {
    std::vector<RegionRect> rects;
};

// Every pixel that does not match the key colour, as one rectangle (x, y, x2, y + 1) per
// run of such pixels, rows in buffer order from the first, runs left to right. The key and
// the tolerance hold one byte per pixel byte, the low byte for the first. A byte matches
// when it lies within key - tolerance .. key + tolerance (held to 0..255); a pixel matches
// when all three do. Empty when every pixel matches (or there are none).
std::optional<RegionRects> CreateRegionFromBitmap(int width, int height, const uint8_t* pixels,
                                                  uint32_t keyColor, uint32_t tolerance);

// Top-down RGB to bottom-up DIB and back; one transformation, its own inverse. The source
// and destination must not overlap.
void RgbToDib24(int width, int height, const uint8_t* src, uint8_t* dst);
void DibToRgb24(int width, int height, const uint8_t* src, uint8_t* dst);

// Clears the record and sets a bottom-up, uncompressed 24-bit picture of this size.
void InitBitmapInfo24(BitmapInfo24* info, int width, int height);

// One grey byte per pixel in the input's row order: 0.299, 0.587 and 0.114 (times 2,048,
// in whole numbers) weigh the first, second and third byte. Fed a DIB, the first weight
// goes with blue; the motion detector relies on exactly these values.
void RgbToGrey(int width, int height, const uint8_t* pixels, uint8_t* grey);

// Bilinear resize with 8-bit fractions. Strides are bytes per row; `srcRowOffsets`, when
// given, holds the byte offset of each source row from `src` instead of row x stride.
// The last destination row and column are not written. Returns 0 when either picture is
// null or the source has no pixels, else 1.
int ResizeImageBilinear(int srcWidth, int srcHeight, int srcStride, const uint8_t* src,
                        int dstWidth, int dstHeight, int dstStride, uint8_t* dst,
                        const int* srcRowOffsets);
