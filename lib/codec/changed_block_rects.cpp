#include "lib/codec/changed_block_rects.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Floor and ceiling of a / b for b > 0.
int FloorDiv(int64_t a, int64_t b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }
int CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// A row of 40 blocks is 5 whole bytes of the map.
constexpr int kRowMapBytes = kBlocksAcross / 8;
static_assert(kBlocksAcross % 8 == 0 && kRowMapBytes * kBlocksDown == kBlockMapBytes);

}  // namespace

bool ChangedBlockRects(const plat::Rect& dest, const PictureWindow& shown, const uint8_t* changedMap,
                       std::vector<plat::Rect>* rects) {
    const int w = dest.Width(), h = dest.Height();
    if (w <= 0 || h <= 0 || shown.width <= 0 || shown.height <= 0) return false;
    int set = 0;
    for (int i = 0; i < kBlockMapBytes; ++i) set += __builtin_popcount(changedMap[i]);
    if (set * 2 > kBlockCount) return false;
    const auto isSet = [&](int block) { return (changedMap[block >> 3] >> (block & 7)) & 1; };

    // A destination column shows source column floor(dx * shown.width / w) (two from 2dx when
    // halving): source columns [s0, s1) land within [floor(s0 * w / sw), ceil(s1 * w / sw)),
    // and one pixel more on each side covers every rounding.
    const auto across = [&](int s0, int s1, int z, int size) {
        return std::pair{FloorDiv(int64_t{s0} * size, z) - 1, CeilDiv(int64_t{s1} * size, z) + 1};
    };
    for (int by = 0; by < kBlocksDown; ++by) {
        const uint8_t* row = changedMap + by * kRowMapBytes;
        if (std::all_of(row, row + kRowMapBytes, [](uint8_t b) { return b == 0; })) continue;
        const auto [top, bottom] =
            across(by * kBlockSize - shown.y, (by + 1) * kBlockSize - shown.y, shown.height, h);
        for (int bx = 0; bx < kBlocksAcross;) {
            if (!isSet(by * kBlocksAcross + bx)) {
                ++bx;
                continue;
            }
            const int first = bx;
            while (bx < kBlocksAcross && isSet(by * kBlocksAcross + bx)) ++bx;
            const auto [left, right] =
                across(first * kBlockSize - shown.x, bx * kBlockSize - shown.x, shown.width, w);
            const plat::Rect r =
                plat::Rect{dest.left + left, dest.top + top, dest.left + right, dest.top + bottom}.Intersect(dest);
            if (!r.IsEmpty()) rects->push_back(r);
        }
    }
    return true;
}

void FlipBlockRows(const uint8_t* map, uint8_t* flipped) {
    for (int row = 0; row < kBlocksDown; ++row)
        std::memcpy(flipped + (kBlocksDown - 1 - row) * kRowMapBytes, map + row * kRowMapBytes, kRowMapBytes);
}
