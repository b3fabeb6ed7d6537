#pragma once
// Conversions between what a V4L2 device gives and what the programs expect.
#include <cstdint>

#include "platform/capture/v4l2_io.h"

namespace plat {

// Level 0..10000 onto a control's range: minimum at 0, maximum at 10000, rounded to the
// nearest step and clamped to the range.
int32_t ScaleLevelToControl(int level, const V4l2ControlRange& range);

// One top-down frame of `format` (BGR24 or RGB24, `bytesPerLine` per row) into a bottom-up
// blue-green-red picture of the same size (3 * width bytes per row). False when the format
// is neither or the source is shorter than the frame.
bool CopyFrameToDib(const uint8_t* src, size_t srcBytes, const V4l2Format& format, uint8_t* dib);

}  // namespace plat
