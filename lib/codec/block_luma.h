#pragma once
// The brightness the block frame codec compares, computed a row of blocks at a time: for
// each pixel exactly GreyOfPixel (the grey weights' three look-ups, added and shifted), so
// every coder decides the same blocks, only faster. Where the processor has 32-byte integer
// vectors, thirty-two pixels are done at once with the weights split into a whole part and a
// fraction that integer multiplies give exactly; elsewhere it is the look-ups.
#include <cstdint>

#include "lib/codec/frame_codec_header.h"

// The luma of the 8 picture rows of block row `blockRow` (0 to 29), row by row.
struct BlockRowLuma {
    uint8_t rows[kBlockSize][kFrameWidth];

    void Compute(const uint8_t* picture, int blockRow);
    // Block column `column`'s 64 values, row by row, into `out`.
    void CopyBlock(int column, uint8_t out[64]) const;
};

// The luma of `pixels` pixels of 3 bytes from `row` into `luma`, the fastest way the
// processor allows.
void RowLuma(const uint8_t* row, int pixels, uint8_t* luma);

// The ways RowLuma may take, so tests can check each one this processor has.
enum class LumaPath { Tables, By32 };
bool HasLumaPath(LumaPath path);
void RowLumaBy(LumaPath path, const uint8_t* row, int pixels, uint8_t* luma);

// The sum of the absolute differences of two blocks' 64 luma values.
int BlockLumaDifference(const uint8_t a[64], const uint8_t b[64]);
