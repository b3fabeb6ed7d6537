#pragma once
// Where the changed 8x8 blocks of a picture land when the picture, or a part of it, is
// stretched onto a rectangle: so that a drawing of the next frame over the last one can
// stretch again only those places. Stretching a rectangle of the destination gives the pixels
// that stretching the whole destination gives there.
#include <cstdint>
#include <vector>

#include "lib/codec/frame_codec_header.h"
#include "platform/draw/geometry.h"

// The part of the 320x240 picture that is shown, in picture pixels.
struct PictureWindow {
    int x = 0, y = 0, width = kFrameWidth, height = kFrameHeight;
    bool operator==(const PictureWindow&) const = default;
};

// The rectangles of `dest` that show the blocks set in `changedMap` (kBlockMapBytes, block
// rows from the top of what is shown) when `shown` is stretched onto `dest`: runs of a block
// row merged, one pixel wider on every side than the stretch needs, held inside `dest`. They
// are added to `rects`. False, adding nothing, when more than half the blocks are set: the
// whole destination is then cheaper.
bool ChangedBlockRects(const plat::Rect& dest, const PictureWindow& shown, const uint8_t* changedMap,
                       std::vector<plat::Rect>* rects);

// `map` with its block rows in the opposite order, into `flipped` (both kBlockMapBytes): a
// bottom-up picture's block rows count from its bottom row.
void FlipBlockRows(const uint8_t* map, uint8_t* flipped);
