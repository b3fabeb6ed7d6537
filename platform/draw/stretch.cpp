#include "platform/draw/stretch.h"

#include <QtCore/QRect>
#include <QtGui/QImage>
#include <cstring>
#include <vector>

namespace plat {
namespace {

inline uint32_t Pixel(const uint8_t* bgr) {
    return 0xFF000000u | (uint32_t{bgr[2]} << 16) | (uint32_t{bgr[1]} << 8) | bgr[0];
}

// The average of a 2x2 block whose top-left pixel is `a` on a row and `b` below it.
inline uint32_t Average(const uint8_t* a, const uint8_t* b) {
    const uint32_t blue = (a[0] + a[3] + b[0] + b[3] + 2u) >> 2;
    const uint32_t green = (a[1] + a[4] + b[1] + b[4] + 2u) >> 2;
    const uint32_t red = (a[2] + a[5] + b[2] + b[5] + 2u) >> 2;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

}  // namespace

bool StretchBgrInto(QImage& image, const QRect& dest, const QRect& area, int width, int height, const uint8_t* dib) {
    const QImage::Format f = image.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return false;
    if (area.isEmpty() || dest.isEmpty()) return true;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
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
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const int dy = y - dest.top();
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y)) + area.left();
        if (halving) {
            // Bottom-up rows: source row 2dy lies at height-1-2dy, its pair just below it.
            const uint8_t* top = dib + static_cast<size_t>(height - 1 - 2 * dy) * rowBytes;
            const uint8_t* below = top - rowBytes;
            for (size_t i = 0; i < columns.size(); ++i) out[i] = Average(top + columns[i], below + columns[i]);
        } else {
            const int sy = static_cast<int>(static_cast<int64_t>(dy) * height / dest.height());
            if (sy == previousSource) {
                // An enlarged picture repeats rows: the row above is the same.
                std::memcpy(out, previous, columns.size() * sizeof(uint32_t));
            } else {
                const uint8_t* row = dib + static_cast<size_t>(height - 1 - sy) * rowBytes;
                for (size_t i = 0; i < columns.size(); ++i) out[i] = Pixel(row + columns[i]);
            }
            previousSource = sy;
            previous = out;
        }
    }
    return true;
}

}  // namespace plat
