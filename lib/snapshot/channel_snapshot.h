#pragma once
// The picture of a channel snapshot: the camera's 320x240 frame enlarged bilinearly to 640x480,
// with a line of text at the top left in the drawing context's default font and colours.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class Surface;
}

inline constexpr int kSnapshotWidth = 640;
inline constexpr int kSnapshotHeight = 480;

// `frame` is a 320x240 bottom-up DIB; the result is a 640x480 bottom-up DIB.
std::vector<uint8_t> RenderChannelSnapshot(const uint8_t* frame, const std::string& text);
// The same from a bottom-up DIB of `width` x `height` (rows of width x 3 bytes), enlarged or
// reduced to 640x480.
std::vector<uint8_t> RenderChannelSnapshot(const uint8_t* frame, int width, int height, const std::string& text);
// The surface's pixels as a bottom-up DIB of its size (rows of width x 3 bytes) at `dib`.
void SurfaceToDib24(const plat::Surface& surface, uint8_t* dib);
