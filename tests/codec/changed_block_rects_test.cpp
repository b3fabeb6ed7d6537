// Which rectangles of a destination a frame's changed blocks make a drawing stretch again.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "lib/codec/changed_block_rects.h"

namespace {

void Set(std::array<uint8_t, kBlockMapBytes>& map, int bx, int by) {
    const int block = by * kBlocksAcross + bx;
    map[static_cast<size_t>(block >> 3)] |= static_cast<uint8_t>(1u << (block & 7));
}

TEST(ChangedBlockRects, RunsOfChangedBlocksCoverWhereTheyAreDrawn) {
    std::array<uint8_t, kBlockMapBytes> map{};
    Set(map, 0, 0);
    Set(map, 5, 2);
    Set(map, 6, 2);
    Set(map, 39, 29);
    struct Case {
        const char* what;
        plat::Rect dest;
        PictureWindow shown;
        std::vector<plat::Rect> want;
    };
    const std::vector<Case> cases = {
        // Halved: a block is four pixels, one more on each side, held inside the destination.
        {"halved", {100, 50, 260, 170}, {}, {{100, 50, 105, 55}, {119, 57, 129, 63}, {255, 165, 260, 170}}},
        // Full size, at the surface's corner.
        {"full size", {0, 0, 320, 240}, {}, {{0, 0, 9, 9}, {39, 15, 57, 25}, {311, 231, 320, 240}}},
        // Twice as large from (40, 16): the two blocks side by side are the part's first 16
        // columns and 8 rows; the others lie outside the part shown and draw nothing.
        {"zoomed", {0, 0, 320, 240}, {40, 16, 160, 120}, {{0, 0, 33, 17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<plat::Rect> got;
        ASSERT_TRUE(ChangedBlockRects(c.dest, c.shown, map.data(), &got));
        EXPECT_EQ(got, c.want);
    }
    // More than half the picture changed: the whole destination is cheaper.
    map.fill(0xFF);
    std::vector<plat::Rect> got;
    EXPECT_FALSE(ChangedBlockRects({0, 0, 160, 120}, {}, map.data(), &got));
    EXPECT_TRUE(got.empty());
}

TEST(ChangedBlockRects, FlippedRowsPutTheBottomBlockRowOnTop) {
    std::array<uint8_t, kBlockMapBytes> map{}, flipped{}, back{};
    Set(map, 0, 0);    // top left
    Set(map, 17, 29);  // bottom row
    Set(map, 39, 12);
    FlipBlockRows(map.data(), flipped.data());
    std::array<uint8_t, kBlockMapBytes> want{};
    Set(want, 0, 29);
    Set(want, 17, 0);
    Set(want, 39, 17);
    EXPECT_EQ(flipped, want);
    FlipBlockRows(flipped.data(), back.data());
    EXPECT_EQ(back, map);
}

}  // namespace
