/*
 * Two helpers for the capture device: one maps a 0..10000 level onto a driver control's range, the
 * other copies a driver frame into a bottom-up blue-green-red buffer.
 */
#include "platform/capture/v4l2_convert.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>

namespace plat {

int32_t ScaleLevelToControl(int level, const V4l2ControlRange& range) {
    level = std::clamp(level, 0, 10000);
    const int64_t span = static_cast<int64_t>(range.maximum) - range.minimum;
    if (span <= 0) return range.minimum;
    // Rounded to nearest; for a range of -128..127 (span 255) and level 5000,
    // (255*5000+5000)/10000 = 128, giving control value 0.
    int64_t offset = (span * level + 5000) / 10000;
    const int64_t step = range.step > 0 ? range.step : 1;
    // Snaps to the nearest step: with step 16, an offset of 120 becomes (120+8)/16*16 = 128.
    offset = (offset + step / 2) / step * step;
    // Rounding up to a step can pass the maximum, hence the min.
    return static_cast<int32_t>(std::min<int64_t>(range.minimum + offset, range.maximum));
}

bool CopyFrameToDib(const uint8_t* src, size_t srcBytes, const V4l2Format& format, uint8_t* dib) {
    const bool bgr = format.pixelFormat == V4L2_PIX_FMT_BGR24;
    if (!bgr && format.pixelFormat != V4L2_PIX_FMT_RGB24) return false;
    if (format.width <= 0 || format.height <= 0) return false;
    const size_t rowBytes = static_cast<size_t>(format.width) * 3;
    const size_t stride = std::max<size_t>(static_cast<size_t>(format.bytesPerLine), rowBytes);
    // The last row needs only rowBytes, not a full stride, so a buffer without trailing padding is
    // accepted.
    if (srcBytes < stride * (format.height - 1) + rowBytes) return false;
    for (int y = 0; y < format.height; ++y) {
        const uint8_t* in = src + stride * y;
        // Source row y lands at row height-1-y, turning top-down into bottom-up.
        uint8_t* out = dib + rowBytes * (format.height - 1 - y);
        if (bgr) {
            std::memcpy(out, in, rowBytes);
        } else {
            // RGB24 is reordered byte by byte into blue-green-red.
            for (size_t x = 0; x < rowBytes; x += 3) {
                out[x] = in[x + 2];
                out[x + 1] = in[x + 1];
                out[x + 2] = in[x];
            }
        }
    }
    return true;
}

}  // namespace plat
