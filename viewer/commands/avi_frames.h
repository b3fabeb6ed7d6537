#pragma once
// The frames of an AVI export: each recorded frame of a range enlarged to 640x480 with its
// date, time and camera at the top left, written to the video writer one after the other.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/systime.h"

class CQd10Reader;
namespace plat {
class VideoWriter;
}

// "2026/12/15 08:05:09  (CH1)": the text on an exported frame.
std::string AviFrameCaption(const plat::SYSTEMTIME& time, const std::string& label);

enum class AviFramesEnd { kDone, kWriteFailed, kStopped };

// Writes frames `first` to `end` - 1 of `reader` (bottom-up 640x480 DIBs). A frame that cannot
// be read or decoded is passed over, so the written frames stay dense. After each frame
// `progress(written)` is asked whether to go on; false stops the export. The writer is left
// open for the caller to close.
AviFramesEnd WriteAviFrames(CQd10Reader& reader, int first, int end, const std::string& label,
                            plat::VideoWriter& writer, const std::function<bool(int written)>& progress);
