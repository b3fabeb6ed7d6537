#pragma once
// The text on every recorded frame: the camera name in green at the top left, and at the
// bottom the frame time with "Live" in blue, or with "Playback" in red for a playback
// channel.
#include <cstdint>

namespace okarin {

struct AviFrameSource;

// Draws on the 320x240 bottom-up DIB `dib`.
void StampAviFrame(uint8_t* dib, const AviFrameSource& source);

}  // namespace okarin
