#include "platform/draw/stretch.h"

#include <QtCore/QRect>
#include <QtGui/QImage>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KOVA_STRETCH_SSSE3 1
#endif

namespace plat {
namespace {

// Byte offsets of red and blue in a source pixel; green is always the middle byte.
template <bool Rgb>
constexpr int kRed = Rgb ? 0 : 2;
template <bool Rgb>
constexpr int kBlue = Rgb ? 2 : 0;

template <bool Rgb>
inline uint32_t Pixel(const uint8_t* p) {
    return 0xFF000000u | (uint32_t{p[kRed<Rgb>]} << 16) | (uint32_t{p[1]} << 8) | p[kBlue<Rgb>];
}

// The average of a 2x2 block whose top-left pixel is `a` on a row and `b` below it.
template <bool Rgb>
inline uint32_t Average(const uint8_t* a, const uint8_t* b) {
    constexpr int r = kRed<Rgb>, bl = kBlue<Rgb>;
    const uint32_t blue = (a[bl] + a[bl + 3] + b[bl] + b[bl + 3] + 2u) >> 2;
    const uint32_t green = (a[1] + a[4] + b[1] + b[4] + 2u) >> 2;
    const uint32_t red = (a[r] + a[r + 3] + b[r] + b[r + 3] + 2u) >> 2;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// One output row of a halving: pixel i averages source pixels 2i and 2i + 1 of rows `a`
// and `b`.
template <bool Rgb>
void HalveRowPlain(const uint8_t* a, const uint8_t* b, uint32_t* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = Average<Rgb>(a + 6 * i, b + 6 * i);
}

#ifdef KOVA_STRETCH_SSSE3
// The same, four pixels at a time: the byte shuffle puts the two blues, greens and reds of
// each output pixel side by side, a multiply-add by one sums each pair, and the two rows are
// added before rounding; the result is bit for bit that of HalveRowPlain. Every group reads
// 28 bytes from its first source pixel, so the last pixels (whose group would read past the
// row) are left to the plain loop.
// Blue, green and red sums of source pixels 0 + 1 and 2 + 3 at `p`, as eight 16-bit lanes.
template <bool Rgb>
__attribute__((target("ssse3"))) inline __m128i PairSums(const uint8_t* p) {
    const __m128i pairs = Rgb ? _mm_setr_epi8(2, 5, 1, 4, 0, 3, -1, -1, 8, 11, 7, 10, 6, 9, -1, -1)
                              : _mm_setr_epi8(0, 3, 1, 4, 2, 5, -1, -1, 6, 9, 7, 10, 8, 11, -1, -1);
    const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pairs);
    return _mm_maddubs_epi16(v, _mm_set1_epi8(1));
}

template <bool Rgb>
__attribute__((target("ssse3"))) void HalveRowSsse3(const uint8_t* a, const uint8_t* b, uint32_t* out,
                                                   int count) {
    const __m128i two = _mm_set1_epi16(2);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto sums = PairSums<Rgb>;
    int i = 0;
    for (; i + 5 <= count; i += 4) {
        const uint8_t* pa = a + 6 * i;
        const uint8_t* pb = b + 6 * i;
        const __m128i first = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sums(pa), sums(pb)), two), 2);
        const __m128i second = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sums(pa + 12), sums(pb + 12)), two), 2);
        const __m128i pixels = _mm_or_si128(_mm_packus_epi16(first, second), opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pixels);
    }
    HalveRowPlain<Rgb>(a + 6 * i, b + 6 * i, out + i, count - i);
}

// The same, eight pixels at a time: each 128-bit half of the registers does what the SSSE3
// step does for four. Packing interleaves the halves' pixels (0 1 4 5 2 3 6 7), which one
// permutation puts back in order. Each group reads 52 bytes from its first source pixel; the
// pixels left go to the SSSE3 step.
template <bool Rgb>
__attribute__((target("avx2"))) inline __m256i PairSums8(const uint8_t* p) {
    const __m128i pairs = Rgb ? _mm_setr_epi8(2, 5, 1, 4, 0, 3, -1, -1, 8, 11, 7, 10, 6, 9, -1, -1)
                              : _mm_setr_epi8(0, 3, 1, 4, 2, 5, -1, -1, 6, 9, 7, 10, 8, 11, -1, -1);
    const __m256i v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
    const __m256i shuffled = _mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(pairs));
    return _mm256_maddubs_epi16(shuffled, _mm256_set1_epi8(1));
}

template <bool Rgb>
__attribute__((target("avx2"))) void HalveRowAvx2(const uint8_t* a, const uint8_t* b, uint32_t* out, int count) {
    const __m256i two = _mm256_set1_epi16(2);
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 9 <= count; i += 8) {
        const uint8_t* pa = a + 6 * i;
        const uint8_t* pb = b + 6 * i;
        const __m256i first =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(PairSums8<Rgb>(pa), PairSums8<Rgb>(pb)), two), 2);
        const __m256i second = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_add_epi16(PairSums8<Rgb>(pa + 24), PairSums8<Rgb>(pb + 24)), two), 2);
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(packed, opaque));
    }
    // The compiler may jump to the SSSE3 step without clearing the upper register halves,
    // and older instructions with those halves dirty run many times slower.
    _mm256_zeroupper();
    HalveRowSsse3<Rgb>(a + 6 * i, b + 6 * i, out + i, count - i);
}
#endif

template <bool Rgb>
void HalveRow(const uint8_t* a, const uint8_t* b, uint32_t* out, int count) {
#ifdef KOVA_STRETCH_SSSE3
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        HalveRowAvx2<Rgb>(a, b, out, count);
        return;
    }
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) {
        HalveRowSsse3<Rgb>(a, b, out, count);
        return;
    }
#endif
    HalveRowPlain<Rgb>(a, b, out, count);
}

template <bool Rgb>
void Stretch(QImage& image, const QRect& dest, const QRect& area, const Picture24& picture) {
    const int width = picture.width, height = picture.height;
    const bool halving = dest.width() * 2 == width && dest.height() * 2 == height;
    // Source byte offset of each destination column.
    thread_local std::vector<size_t> columns;
    columns.resize(static_cast<size_t>(area.width()));
    for (int i = 0; i < area.width(); ++i) {
        const int dx = area.left() + i - dest.left();
        const int sx = halving ? dx * 2 : static_cast<int>(static_cast<int64_t>(dx) * width / dest.width());
        columns[static_cast<size_t>(i)] = static_cast<size_t>(sx) * 3;
    }
    int previousSource = -1;
    const uint32_t* previous = nullptr;
    // The rows through one pointer: each scanLine call would check again whether the
    // picture is shared.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int dy = y - dest.top();
        auto* out = reinterpret_cast<uint32_t*>(bits + y * stride) + area.left();
        if (halving) {
            // Source row 2dy and the one after it.
            const uint8_t* top = picture.top + 2 * dy * picture.stride;
            const uint8_t* below = top + picture.stride;
            HalveRow<Rgb>(top + columns[0], below + columns[0], out, area.width());
        } else {
            const int sy = static_cast<int>(static_cast<int64_t>(dy) * height / dest.height());
            if (sy == previousSource) {
                // An enlarged picture repeats rows: the row above is the same.
                std::memcpy(out, previous, columns.size() * sizeof(uint32_t));
            } else {
                const uint8_t* row = picture.top + sy * picture.stride;
                for (size_t i = 0; i < columns.size(); ++i) out[i] = Pixel<Rgb>(row + columns[i]);
            }
            previousSource = sy;
            previous = out;
        }
    }
}

}  // namespace

bool StretchBgrInto(QImage& image, const QRect& dest, const QRect& area, int width, int height, const uint8_t* dib) {
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * 3;
    return StretchInto(image, dest, area, {dib + (height - 1) * rowBytes, -rowBytes, width, height, false});
}

bool StretchInto(QImage& image, const QRect& dest, const QRect& area, const Picture24& picture) {
    const QImage::Format f = image.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (area.isEmpty() || dest.isEmpty()) return true;
    if (picture.rgb)
        Stretch<true>(image, dest, area, picture);
    else
        Stretch<false>(image, dest, area, picture);
    return true;
}

}  // namespace plat
