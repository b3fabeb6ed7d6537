/*
 * Computes the brightness of rows of 3-byte pixels so that it matches GreyOfPixel's table look-ups
 * exactly. On x86 builds the processor is checked once at run time, and the 32-pixel vector path
 * is used when AVX2 is present. BlockRowLuma fills eight picture rows through RowLuma and then
 * hands out 8x8 blocks. BlockLumaDifference compares two such blocks.
 */
#include "lib/codec/block_luma.h"

#include <cstdlib>
#include <cstring>

#include "lib/pictures/grey_weights.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KOVA_LUMA_X86 1
#endif

namespace {

void RowLumaByTables(const uint8_t* row, int pixels, uint8_t* luma) {
    for (int x = 0; x < pixels; ++x, row += kFramePixelBytes) luma[x] = GreyOfPixel(row);
}

#if KOVA_LUMA_X86
// Each weight table holds floor(v x W / 1000). With W / 8 = 125 x whole + fraction, that is
// whole x v + floor(fraction x v / 125), and floor(x / 125) for x below 59,074 is
// (x x 33,555) >> 22: the high half of a 16-bit multiply shifted by 6. A test checks every
// colour against the tables.
constexpr int kWhole[3] = {612, 1202, 233};
constexpr int kFraction[3] = {44, 22, 59};
constexpr int kReciprocal125 = 33555;

struct ShuffleMasks {
    // [channel][chunk]: gathers byte `channel` of 16 pixels from three 16-byte chunks.
    alignas(16) int8_t mask[3][3][16];
};

constexpr ShuffleMasks MakeShuffleMasks() {
    ShuffleMasks m{};
    for (int c = 0; c < 3; ++c)
        for (int chunk = 0; chunk < 3; ++chunk)
            for (int p = 0; p < 16; ++p) {
                const int source = 3 * p + c;
                // Set the high bit (-128) where a byte comes from another chunk, so that the
                // shuffle writes zero there and the three shuffles can be ORed together. For
                // example, channel 1 of pixel 5 is source byte 16, which is index 0 of chunk 1.
                m.mask[c][chunk][p] = source / 16 == chunk ? static_cast<int8_t>(source % 16) : int8_t{-128};
            }
    return m;
}

constexpr ShuffleMasks kMasks = MakeShuffleMasks();

// 32 pixels a step: each 128-bit half of a register takes 16 pixels (byte shuffles work
// within halves), the low half pixels 0-15 and the high half 16-31.
__attribute__((target("avx2"))) __m256i BothHalves(const int8_t* bytes) {
    // The same mask goes into both halves, because each half holds 16 pixels laid out alike.
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

__attribute__((target("avx2"))) __m256i Gather32(__m256i x0, __m256i x1, __m256i x2, int channel) {
    const auto* m = kMasks.mask[channel];
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_shuffle_epi8(x0, BothHalves(m[0])), _mm256_shuffle_epi8(x1, BothHalves(m[1]))),
        _mm256_shuffle_epi8(x2, BothHalves(m[2])));
}

// Pixels `low` into the low half and `high` into the high half.
__attribute__((target("avx2"))) __m256i LoadHalves(const uint8_t* low, const uint8_t* high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

__attribute__((target("avx2"))) __m256i FractionPart32(__m256i v, int fraction) {
    // v is at most 255 and the fraction at most 59, so x is at most 15,045. That is below 59,074,
    // and it fits an unsigned 16-bit lane. mulhi gives (x x 33,555) >> 16, and the further shift
    // by 6 makes it >> 22.
    const __m256i x = _mm256_mullo_epi16(v, _mm256_set1_epi16(static_cast<int16_t>(fraction)));
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<int16_t>(kReciprocal125))), 6);
}

__attribute__((target("avx2"))) __m256i SixteenLuma(__m256i first, __m256i second, __m256i third) {
    const __m256i fractions = _mm256_add_epi16(
        _mm256_add_epi16(FractionPart32(first, kFraction[0]), FractionPart32(second, kFraction[1])),
        FractionPart32(third, kFraction[2]));
    const __m256i wholeFirstSecond = _mm256_set1_epi32(kWhole[0] | (kWhole[1] << 16));
    const __m256i wholeThirdOne = _mm256_set1_epi32(kWhole[2] | (1 << 16));
    // madd pairs first with whole[0] and second with whole[1], and third with whole[2] and the
    // summed fractions with 1. Adding the two results gives each pixel's full sum in one 32-bit
    // lane.
    const __m256i lo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(first, second), wholeFirstSecond),
                                        _mm256_madd_epi16(_mm256_unpacklo_epi16(third, fractions), wholeThirdOne));
    const __m256i hi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(first, second), wholeFirstSecond),
                                        _mm256_madd_epi16(_mm256_unpackhi_epi16(third, fractions), wholeThirdOne));
    return _mm256_packs_epi32(_mm256_srli_epi32(lo, 11), _mm256_srli_epi32(hi, 11));
}

__attribute__((target("avx2"))) void RowLumaBy32(const uint8_t* row, int pixels, uint8_t* luma) {
    const __m256i zero = _mm256_setzero_si256();
    int x = 0;
    for (; x + 32 <= pixels; x += 32, row += 96, luma += 32) {
        // Pixel 16 starts at byte 48, so the high half begins its three chunks there.
        const __m256i x0 = LoadHalves(row, row + 48);
        const __m256i x1 = LoadHalves(row + 16, row + 64);
        const __m256i x2 = LoadHalves(row + 32, row + 80);
        const __m256i first = Gather32(x0, x1, x2, 0);
        const __m256i second = Gather32(x0, x1, x2, 1);
        const __m256i third = Gather32(x0, x1, x2, 2);
        // Unpacking and packing both work within halves, so the pixels come back in order.
        const __m256i lo = SixteenLuma(_mm256_unpacklo_epi8(first, zero), _mm256_unpacklo_epi8(second, zero),
                                       _mm256_unpacklo_epi8(third, zero));
        const __m256i hi = SixteenLuma(_mm256_unpackhi_epi8(first, zero), _mm256_unpackhi_epi8(second, zero),
                                       _mm256_unpackhi_epi8(third, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(luma), _mm256_packus_epi16(lo, hi));
    }
    // A 320-pixel row is 10 steps of 32 with no pixels left over. Other widths finish their
    // remaining pixels through the tables.
    RowLumaByTables(row, pixels - x, luma);
}
#endif

LumaPath FastestPath() {
#if KOVA_LUMA_X86
    // The function-local static makes the CPU check run once per process.
    static const LumaPath fastest = __builtin_cpu_supports("avx2") ? LumaPath::By32 : LumaPath::Tables;
    return fastest;
#else
    return LumaPath::Tables;
#endif
}

}  // namespace

// The tables work everywhere, while By32 counts only when this processor chose it.
bool HasLumaPath(LumaPath path) { return path == LumaPath::Tables || FastestPath() == path; }

void RowLumaBy(LumaPath path, const uint8_t* row, int pixels, uint8_t* luma) {
#if KOVA_LUMA_X86
    // If By32 is asked for where AVX2 is missing, the table path runs instead.
    if (path == LumaPath::By32 && HasLumaPath(path)) return RowLumaBy32(row, pixels, luma);
#else
    (void)path;
#endif
    RowLumaByTables(row, pixels, luma);
}

void RowLuma(const uint8_t* row, int pixels, uint8_t* luma) { RowLumaBy(FastestPath(), row, pixels, luma); }

void BlockRowLuma::Compute(const uint8_t* picture, int blockRow) {
    // For example, block row 3 starts at byte 3 x 8 x 960 = 23,040.
    const uint8_t* row = picture + static_cast<size_t>(blockRow) * kBlockSize * kFrameRowBytes;
    for (int y = 0; y < kBlockSize; ++y, row += kFrameRowBytes) RowLuma(row, kFrameWidth, rows[y]);
}

void BlockRowLuma::CopyBlock(int column, uint8_t out[64]) const {
    // Column 5 takes bytes 40 to 47 of each of the eight rows.
    for (int y = 0; y < kBlockSize; ++y) std::memcpy(out + y * kBlockSize, rows[y] + column * kBlockSize, kBlockSize);
}

int BlockLumaDifference(const uint8_t a[64], const uint8_t b[64]) {
#if KOVA_LUMA_X86
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Each SAD puts one sum in 16-bit element 0 and one in element 4, each for 8 bytes. Over
        // four loads, each sum stays at most 4 x 8 x 255 = 8,160.
        sum = _mm_add_epi64(sum, _mm_sad_epu8(x, y));
    }
    // Adding the low and high sums gives a total of at most 64 x 255 = 16,320, the same as the
    // scalar loop.
    return _mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4);
#else
    int sum = 0;
    for (int i = 0; i < 64; ++i) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return sum;
#endif
}
