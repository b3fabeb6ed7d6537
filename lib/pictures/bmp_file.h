#pragma once
// 24-bit BMP files: the 14-byte file header ("BM", file size, pixel offset 54), the 40-byte
// information header, then the bottom-up blue-green-red rows.
#include <cstdint>
#include <string>

// The bytes of a BMP file of `width` x `height` (rows of width x 3 bytes, no padding, so the
// width times 3 must be a multiple of 4) from the DIB at `dib`.
std::string MakeBmpFile24(int width, int height, const uint8_t* dib);
