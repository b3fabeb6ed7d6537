#pragma once
// What the recording readers tell about a frame besides its picture. The layout is that of
// the first 32 bytes of an old-format record header.
#include <cstddef>
#include <cstdint>

#include "platform/base/systime.h"

struct FrameInfo {
    int32_t width;
    int32_t height;
    int32_t quality;   // JPEG quality of the record's data
    int32_t dataSize;  // bytes of the record's data
    plat::SYSTEMTIME time;  // local time the frame was coded
};
static_assert(sizeof(FrameInfo) == 32);
static_assert(offsetof(FrameInfo, time) == 16);

// Kind numbers under which owners keep the reader they made.
inline constexpr int kQd10ReaderKind = 20;
inline constexpr int kQd20ReaderKind = 25;
