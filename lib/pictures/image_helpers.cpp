/*
 * Does pixel work on packed 24-bit pictures. Converting between top-down RGB and bottom-up DIB is
 * one row flip plus a swap of each pixel's first and third byte. The swap uses an SSSE3 byte
 * shuffle where the processor has it and a plain loop otherwise. The other functions build a
 * window region from the pixels that differ from a key colour, fill a bitmap header, compute grey
 * bytes with the shared weight table and resize bilinearly in integer arithmetic.
 */
#include "lib/pictures/image_helpers.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "lib/pictures/grey_weights.h"

namespace {

constexpr size_t RowBytes(int width) { return static_cast<size_t>(width) * 3; }

// Flips the row order and swaps the first and third byte of every pixel.
// From byte `x` of a row on: the first and third byte of every pixel swapped.
void SwapRedBluePlain(const uint8_t* s, uint8_t* d, size_t x, size_t row) {
    for (; x < row; x += 3) {
        d[x] = s[x + 2];
        d[x + 1] = s[x + 1];
        d[x + 2] = s[x];
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Five pixels (15 bytes) a step with one byte shuffle; each step also writes one byte past
// its pixels, which the next step (or the plain loop at the end) writes again, so no step
// writes past the row.
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(const uint8_t* s, uint8_t* d, size_t row) {
    const __m128i swap = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    size_t x = 0;
    // Each step needs 16 readable bytes, so the loop stops early: a 10-pixel row of 30 bytes takes
    // one step for bytes 0-14 and leaves bytes 15-29 to the plain loop.
    for (; x + 16 <= row; x += 15) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_shuffle_epi8(v, swap));
    }
    SwapRedBluePlain(s, d, x, row);
}
#endif

void FlipRowsSwapRedBlue(int width, int height, const uint8_t* src, uint8_t* dst) {
    if (width <= 0 || height <= 0 || !src || !dst) return;
    const size_t row = RowBytes(width);
#if defined(__x86_64__) || defined(__i386__)
    // Static, so the processor is queried once, on the first call.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
#else
    constexpr bool ssse3 = false;
#endif
    for (int y = 0; y < height; ++y) {
        // Destination row y comes from source row height - 1 - y; with 3 rows, row 0 comes from
        // row 2.
        const uint8_t* s = src + static_cast<size_t>(height - 1 - y) * row;
        uint8_t* d = dst + static_cast<size_t>(y) * row;
#if defined(__x86_64__) || defined(__i386__)
        if (ssse3) {
            SwapRedBlueSsse3(s, d, row);
            continue;
        }
#endif
        SwapRedBluePlain(s, d, 0, row);
    }
}

}  // namespace

std::optional<RegionRects> CreateRegionFromBitmap(int width, int height, const uint8_t* pixels,
                                                  uint32_t keyColor, uint32_t tolerance) {
    if (width <= 0 || height <= 0 || !pixels) return std::nullopt;
    uint8_t lo[3], hi[3];
    // Each bound is worked out in int before narrowing, so it cannot wrap: key 10 with tolerance
    // 20 gives 0..30, and key 250 with tolerance 20 gives 230..255.
    for (int i = 0; i < 3; ++i) {
        const int k = static_cast<int>(keyColor >> (8 * i) & 0xFF);
        const int t = static_cast<int>(tolerance >> (8 * i) & 0xFF);
        lo[i] = static_cast<uint8_t>(std::max(0, k - t));
        hi[i] = static_cast<uint8_t>(std::min(255, k + t));
    }
    auto matches = [&](const uint8_t* p) {
        return p[0] >= lo[0] && p[0] <= hi[0] && p[1] >= lo[1] && p[1] <= hi[1] &&
               p[2] >= lo[2] && p[2] <= hi[2];
    };

    RegionRects region;
    const size_t row = RowBytes(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = pixels + static_cast<size_t>(y) * row;
        // Matching pixels are skipped and each non-matching run becomes one rectangle: a row M N N
        // M N yields (1, y, 3, y + 1) and (4, y, 5, y + 1).
        for (int x = 0; x < width;) {
            if (matches(line + 3 * static_cast<size_t>(x))) {
                ++x;
                continue;
            }
            int x2 = x + 1;
            while (x2 < width && !matches(line + 3 * static_cast<size_t>(x2))) ++x2;
            region.rects.push_back(RegionRect{x, y, x2, y + 1});
            x = x2;
        }
    }
    if (region.rects.empty()) return std::nullopt;
    return region;
}

void RgbToDib24(int width, int height, const uint8_t* src, uint8_t* dst) {
    FlipRowsSwapRedBlue(width, height, src, dst);
}

void DibToRgb24(int width, int height, const uint8_t* src, uint8_t* dst) {
    FlipRowsSwapRedBlue(width, height, src, dst);
}

void InitBitmapInfo24(BitmapInfo24* info, int width, int height) {
    // Zeroing leaves sizeImage, the resolutions, the colour counts and the colour entry at 0.
    std::memset(info, 0, sizeof *info);
    info->header.size = sizeof(BitmapInfoHeader);
    info->header.width = width;
    info->header.height = height;
    info->header.planes = 1;
    info->header.bitCount = 24;
    info->header.compression = 0;
}

void RgbToGrey(int width, int height, const uint8_t* pixels, uint8_t* grey) {
    if (width <= 0 || height <= 0 || !pixels || !grey) return;
    // Counted in size_t so that width x height cannot overflow int.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i, pixels += 3) grey[i] = GreyOfPixel(pixels);
}

int ResizeImageBilinear(int srcWidth, int srcHeight, int srcStride, const uint8_t* src,
                        int dstWidth, int dstHeight, int dstStride, uint8_t* dst,
                        const int* srcRowOffsets) {
    if (!src || !dst || srcWidth <= 0 || srcHeight <= 0) return 0;
    // i + 1 < dstHeight skips the last row, and the loop runs only when dstHeight is at least 2,
    // so the divisions below never meet zero; the column loop works the same way.
    for (int i = 0; i + 1 < dstHeight; ++i) {
        // Position i x srcHeight / dstHeight: whole part and 8-bit fraction. Exact integer
        // arithmetic gives the same values as the computation in extended precision.
        const int64_t ys = int64_t{i} * srcHeight;
        const int row = static_cast<int>(ys / dstHeight);
        // Example with a source of 3 rows, a destination of 2 and i = 1: ys = 3, row = 1, and fy =
        // 1 x 256 / 2 = 128, halfway to row 2.
        const int fy = static_cast<int>(ys % dstHeight * 256 / dstHeight);
        // Held to the last row, so the bottom pair never reads past the picture.
        const int row2 = std::min(row + 1, srcHeight - 1);
        auto rowStart = [&](int r) {
            // srcRowOffsets must then have an entry for every source row used.
            return src + (srcRowOffsets ? static_cast<ptrdiff_t>(srcRowOffsets[r])
                                        : static_cast<ptrdiff_t>(r) * srcStride);
        };
        const uint8_t* top = rowStart(row);
        const uint8_t* bottom = rowStart(row2);
        uint8_t* out = dst + static_cast<ptrdiff_t>(i) * dstStride;
        for (int j = 0; j + 1 < dstWidth; ++j, out += 3) {
            const int64_t xs = int64_t{j} * srcWidth;
            const int col = static_cast<int>(xs / dstWidth);
            const int fx = static_cast<int>(xs % dstWidth * 256 / dstWidth);
            const int col2 = std::min(col + 1, srcWidth - 1);
            // The four weights always sum to 65536, so the division below gives a weighted mean
            // within 0..255; 255 x 65536 still fits in an int.
            const int w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy);
            const int w01 = (256 - fx) * fy, w11 = fx * fy;
            const uint8_t* p00 = top + 3 * col;
            const uint8_t* p10 = top + 3 * col2;
            const uint8_t* p01 = bottom + 3 * col;
            const uint8_t* p11 = bottom + 3 * col2;
            for (int b = 0; b < 3; ++b)
                out[b] = static_cast<uint8_t>(
                    (p00[b] * w00 + p10[b] * w10 + p01[b] * w01 + p11[b] * w11) / 65536);
        }
    }
    return 1;
}
