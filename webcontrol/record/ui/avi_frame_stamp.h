#pragma once
// The text on every recorded frame: the camera name in green at the top left, and at the
// bottom the frame time with "Live" in blue, or with "Playback" in red for a playback
// channel.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/geometry.h"

namespace okarin {

struct AviFrameSource;

// One text of the stamp: where it is drawn and the rectangle its line takes in the frame.
struct AviCaption {
    std::string text;
    plat::COLORREF colour;
    plat::Rect box;
};

// The stamp's texts for `source`, each moved back inside the 320x240 frame where its place
// would let it run over the edge (the 12-pixel face is wider than the labels' places allow).
std::vector<AviCaption> AviCaptions(const AviFrameSource& source);

// Draws on the 320x240 bottom-up DIB `dib`.
void StampAviFrame(uint8_t* dib, const AviFrameSource& source);

}  // namespace okarin
