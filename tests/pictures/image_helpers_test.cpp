/*
 * Checks the picture helpers against hand-worked pixels. It covers CreateRegionFromBitmap turning
 * the non-key pixels of a packed 24-bit picture into rectangles, the RGB/DIB conversion and its
 * header, grey conversion, and bilinear resizing. Table tests run each case under SCOPED_TRACE so
 * that a failure names its case. Several outputs start filled with 0xEE so that a write outside
 * the expected area shows as a changed byte.
 */
#include "lib/pictures/image_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// gtest looks this overload up to print a RegionRect in failure messages as
// (left,top,right,bottom) rather than as raw bytes.
void PrintTo(const RegionRect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

using Bytes = std::vector<uint8_t>;
using Rects = std::vector<RegionRect>;

// Packs three-byte pixels in the order given, so {K, N} becomes the six bytes 255,0,255,1,2,3.
Bytes Pixels(std::initializer_list<std::array<uint8_t, 3>> pixels) {
    Bytes out;
    for (const auto& p : pixels) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(CreateRegionFromBitmap, RunsOfNonKeyPixelsBecomeRectangles) {
    const std::array<uint8_t, 3> K{255, 0, 255};  // the key 0xFF00FF
    const std::array<uint8_t, 3> N{1, 2, 3};
    struct Case {
        const char* name;
        int width, height;
        Bytes pixels;
        uint32_t key, tolerance;
        Rects expected;
    };
    // Rectangles are half-open: a lone non-key pixel at x=1 of row 0 is {1,0,2,1}. Tolerance
    // applies to each byte. With key 0xFF00FF and tolerance 0x101010, {240,15,240} is at most 15
    // off in every byte and counts as key, while {224,0,255} is 31 off in its first byte and
    // becomes a rectangle. In the last case the limits 5±16 are held to 0..21 and 250±16 to
    // 234..255, so {0,255,0} is key and {22,250,5} is not.
    const Case cases[] = {
        {"key first of two", 2, 1, Pixels({K, N}), 0xFF00FF, 0, {{1, 0, 2, 1}}},
        {"runs per row, buffer order", 3, 2, Pixels({N, N, K, K, N, N}), 0xFF00FF, 0,
         {{0, 0, 2, 1}, {1, 1, 3, 2}}},
        {"run to the row's end", 3, 1, Pixels({K, N, N}), 0xFF00FF, 0, {{1, 0, 3, 1}}},
        {"tolerance: within and outside", 2, 1, Pixels({{240, 15, 240}, {224, 0, 255}}),
         0xFF00FF, 0x101010, {{1, 0, 2, 1}}},
        {"tolerance 0 needs equal bytes", 2, 1, Pixels({{254, 0, 255}, K}), 0xFF00FF, 0,
         {{0, 0, 1, 1}}},
        {"low byte goes with the first byte", 2, 1, Pixels({{255, 0, 0}, {0, 0, 255}}), 0x0000FF,
         0, {{1, 0, 2, 1}}},
        {"limits held to 0..255, no wrap", 4, 1,
         Pixels({{0, 255, 0}, {22, 250, 5}, {10, 240, 10}, {0, 10, 0}}), 0x05FA05 /* 5, 250, 5 */,
         0x101010, {{1, 0, 2, 1}, {3, 0, 4, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto region =
            CreateRegionFromBitmap(c.width, c.height, c.pixels.data(), c.key, c.tolerance);
        ASSERT_TRUE(region);
        EXPECT_EQ(region->rects, c.expected);
    }
}

TEST(CreateRegionFromBitmap, LongRowAndAllKeyPictures) {
    // 3,000 alternating pixels, key first: 1,500 one-pixel rectangles (more than one
    // batch of 1,023 in a region buffer).
    Bytes row;
    // Even x gets 0, which is the key, and odd x gets 9, so rectangle i covers x = 2i+1 alone.
    for (int x = 0; x < 3000; ++x) {
        const uint8_t v = x % 2 ? 9 : 0;
        row.insert(row.end(), {v, v, v});
    }
    const auto region = CreateRegionFromBitmap(3000, 1, row.data(), 0x000000, 0);
    ASSERT_TRUE(region);
    ASSERT_EQ(region->rects.size(), 1500u);
    for (size_t i = 0; i < region->rects.size(); ++i) {
        const int x = static_cast<int>(2 * i + 1);
        ASSERT_EQ(region->rects[i], (RegionRect{x, 0, x + 1, 1})) << i;
    }

    // A 4x3 picture of 0x7F bytes is key everywhere, so no region is made. With key 0x707070 and
    // tolerance 0x0F, every byte still lies within 0x70..0x7F.
    const Bytes allKey(4 * 3 * 3, 0x7F);
    EXPECT_FALSE(CreateRegionFromBitmap(4, 3, allKey.data(), 0x7F7F7F, 0));
    EXPECT_FALSE(CreateRegionFromBitmap(4, 3, allKey.data(), 0x707070, 0x0F0F0F));
    // A zero width and a null buffer are refused the same way, with no region.
    EXPECT_FALSE(CreateRegionFromBitmap(0, 3, allKey.data(), 0, 0));
    EXPECT_FALSE(CreateRegionFromBitmap(4, 3, nullptr, 0, 0));
}

TEST(DibConversion, FlipsRowsAndSwapsRedAndBlue) {
    // Top-down RGB, 2x2: row 0 = (1,2,3) (4,5,6), row 1 = (7,8,9) (10,11,12).
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The DIB holds the bottom row first and reverses each pixel's bytes, so row 1's (7,8,9) comes
    // first as 9,8,7.
    const Bytes dib = {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4};
    Bytes out(rgb.size());
    RgbToDib24(2, 2, rgb.data(), out.data());
    EXPECT_EQ(out, dib);
    Bytes back(rgb.size());
    DibToRgb24(2, 2, out.data(), back.data());
    EXPECT_EQ(back, rgb);

    // An odd width and height round-trip too (rows are packed, no padding).
    Bytes picture(5 * 3 * 3);
    // i * 37 wraps in uint8_t and makes neighbouring bytes differ, so a swapped or shifted byte
    // shows up.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 37);
    Bytes mid(picture.size()), again(picture.size());
    RgbToDib24(5, 3, picture.data(), mid.data());
    DibToRgb24(5, 3, mid.data(), again.data());
    EXPECT_EQ(again, picture);
}

TEST(DibConversion, EveryPixelOfWideRowsIsConvertedAndNothingPastTheEnd) {
    for (int width : {5, 6, 11, 21, 320}) {
        SCOPED_TRACE(width);
        const int height = 3;
        const size_t bytes = static_cast<size_t>(width) * height * 3;
        Bytes dib(bytes);
        // Each width seeds its own linear congruential sequence, and each byte takes the top byte
        // of the seed.
        uint32_t seed = static_cast<uint32_t>(width);
        for (uint8_t& v : dib) {
            seed = seed * 1103515245u + 12345u;
            v = static_cast<uint8_t>(seed >> 24);
        }
        // Any write past width*height*3 would change these 16 trailing bytes.
        Bytes out(bytes + 16, 0xEE);  // the tail must stay untouched
        DibToRgb24(width, height, dib.data(), out.data());
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    // Output row y comes from DIB row height-1-y, and output byte c comes from
                    // byte 2-c of the same DIB pixel.
                    const uint8_t want = dib[(static_cast<size_t>(height - 1 - y) * width + x) * 3 + (2 - c)];
                    if (out[(static_cast<size_t>(y) * width + x) * 3 + c] != want) ++wrong;
                }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(Bytes(out.begin() + static_cast<ptrdiff_t>(bytes), out.end()), Bytes(16, 0xEE));
    }
}

TEST(DibConversion, BitmapInfoIsABottomUp24BitHeader) {
    BitmapInfo24 info;
    // Filling with 0xAB first makes any byte that InitBitmapInfo24 leaves unwritten show up as a
    // mismatch against the expected zeros.
    std::memset(&info, 0xAB, sizeof info);
    InitBitmapInfo24(&info, 640, 480);
    // Byte offsets as stored in a file.
    const uint8_t expected[44] = {40, 0, 0, 0, 0x80, 2, 0, 0, 0xE0, 1, 0, 0, 1, 0, 24, 0};
    // Little-endian fields: header size 40, width 640 as 0x80,2, height 480 as 0xE0,1, one plane
    // and 24 bits per pixel. The remaining bytes of the 44 compared must be zero.
    EXPECT_EQ(std::memcmp(&info, expected, sizeof expected), 0);
}

TEST(RgbToGrey, WeightedSumOfTheThreeBytes) {
    struct Case {
        std::array<uint8_t, 3> pixel;
        uint8_t grey;
    };
    // The single-channel cases show the weights on a 0..255 scale, 76, 149 and 29. These sum to
    // 254, so white gives 254.
    const Case cases[] = {
        {{0, 0, 0}, 0},         {{255, 255, 255}, 254}, {{255, 0, 0}, 76},
        {{0, 255, 0}, 149},     {{0, 0, 255}, 29},      {{128, 128, 128}, 127},
        {{10, 200, 30}, 123},
    };
    Bytes pixels;
    for (const Case& c : cases) pixels.insert(pixels.end(), c.pixel.begin(), c.pixel.end());
    // One spare byte after the last pixel checks that exactly one grey byte is written per pixel.
    Bytes grey(std::size(cases) + 1, 0xEE);
    RgbToGrey(static_cast<int>(std::size(cases)), 1, pixels.data(), grey.data());
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(grey[i], cases[i].grey) << i;
    EXPECT_EQ(grey.back(), 0xEE) << "one byte per pixel, no more";
}

// Destination pixel (x, y) of a packed picture.
std::array<uint8_t, 3> At(const Bytes& pic, int stride, int x, int y) {
    const uint8_t* p = pic.data() + y * stride + 3 * x;
    return {p[0], p[1], p[2]};
}

TEST(ResizeImageBilinear, UniformPictureStaysUniformExceptTheUntouchedEdge) {
    const Bytes src = [] {
        Bytes s;
        for (int i = 0; i < 7 * 5; ++i) s.insert(s.end(), {10, 200, 30});
        return s;
    }();
    // For 13x9, 3x2 and the unscaled 7x5 alike, the last column and last row of the destination
    // stay unwritten, so they keep their 0xEE fill.
    for (auto [w, h] : {std::pair{13, 9}, std::pair{3, 2}, std::pair{7, 5}}) {
        SCOPED_TRACE(w * 100 + h);
        Bytes dst(static_cast<size_t>(w * h * 3), 0xEE);
        ASSERT_EQ(ResizeImageBilinear(7, 5, 7 * 3, src.data(), w, h, w * 3, dst.data(), nullptr), 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool edge = x == w - 1 || y == h - 1;
                const std::array<uint8_t, 3> want =
                    edge ? std::array<uint8_t, 3>{0xEE, 0xEE, 0xEE} : std::array<uint8_t, 3>{10, 200, 30};
                ASSERT_EQ(At(dst, w * 3, x, y), want) << x << "," << y;
            }
    }
}

TEST(ResizeImageBilinear, InterpolatesWithEightBitFractions) {
    // 2x2 source, first bytes 0, 100 / 200, 255, in rows of 8 bytes (2 bytes of padding).
    const Bytes src = {0, 1, 2, 100, 1, 2, 0, 0, 200, 1, 2, 255, 1, 2, 0, 0};
    struct Spot {
        int x, y;
        uint8_t first;
    };
    const Spot spots[] = {
        {0, 0, 0},    // on the first source pixel
        {1, 1, 138},  // between all four: (0 + 100 + 200 + 255) / 4, rounded down
        {2, 1, 177},  // column 1 (the last: its right neighbour is itself), half a row down
        {1, 2, 227},  // row 1 (the last), half a column right
        {2, 2, 255},
    };
    Bytes dst(4 * 4 * 3, 0xEE);
    // Going from 2x2 to 4x4 moves half a source pixel per destination pixel. Only the first byte
    // varies; the other two bytes are 1 and 2 everywhere.
    ASSERT_EQ(ResizeImageBilinear(2, 2, 8, src.data(), 4, 4, 12, dst.data(), nullptr), 1);
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.x * 10 + s.y);
        EXPECT_EQ(At(dst, 12, s.x, s.y), (std::array<uint8_t, 3>{s.first, 1, 2}));
    }

    // The same picture stored bottom-up, found through the row offset table.
    const Bytes flipped = {200, 1, 2, 255, 1, 2, 0, 0, 0, 1, 2, 100, 1, 2, 0, 0};
    const int offsets[] = {8, 0};
    Bytes viaTable(dst.size(), 0xEE);
    // A stride of 999 would put row 1 far past the 16-byte buffer, so matching dst shows that the
    // rows are found through the offsets 8 and 0 alone.
    ASSERT_EQ(ResizeImageBilinear(2, 2, 999, flipped.data(), 4, 4, 12, viaTable.data(), offsets), 1);
    EXPECT_EQ(viaTable, dst);

    // Fractions of a ratio that is no power of two: 3 columns to 5.
    const Bytes line = {0, 0, 0, 100, 100, 100, 200, 200, 200};
    Bytes wide(5 * 2 * 3, 0xEE);
    ASSERT_EQ(ResizeImageBilinear(3, 1, 9, line.data(), 5, 2, 15, wide.data(), nullptr), 1);
    // Fractions are held in 256ths. At x=1 the position 0.6 is stored as 153, and 100*153/256 =
    // 59.76 truncates to 59, not 60. At x=2 the fraction 51 gives 100+19 = 119.
    const uint8_t row0[] = {0, 59, 119, 179};  // x = 0, 0.6, 1.2, 1.8
    // Column 4 is the last one, which the resize leaves unwritten, so it is not checked.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(At(wide, 15, x, 0)[0], row0[x]) << x;
}

TEST(ResizeImageBilinear, RefusesMissingPictures) {
    Bytes pic(4 * 4 * 3, 0xEE);
    const Bytes before = pic;
    // Each refused call returns 0 and leaves the buffer as it was, which is checked below. The
    // zero-width call passes real buffers, so the width alone makes it refuse.
    EXPECT_EQ(ResizeImageBilinear(2, 2, 6, nullptr, 4, 4, 12, pic.data(), nullptr), 0);
    EXPECT_EQ(ResizeImageBilinear(2, 2, 6, pic.data(), 4, 4, 12, nullptr, nullptr), 0);
    EXPECT_EQ(ResizeImageBilinear(0, 2, 6, pic.data() + 12, 4, 4, 12, pic.data(), nullptr), 0);
    EXPECT_EQ(pic, before);
}

}  // namespace
