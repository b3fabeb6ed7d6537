#pragma once
// The server main window's pictures: background 512 and every button and slider picture.
#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace skingen {

// Writes <id>.rgb (raw top-down RGB, button states one after another) into `folder`.
void WriteServerSkin(const std::string& folder);

// The bottom of an 800x600 console: the camera row, the layout row, the pan/tilt/zoom pad
// and its speed slot; the viewer's skin has the same bottom.
void DrawBottomConsole(Canvas& c);

// The speed slider's pictures (key colour 152, 145, 139): the track's normal and hot
// grooves, 76 x 11 each; the 12 x 11 thumb, then its mask. The viewer's slider shares them.
std::vector<uint8_t> SliderTrack();
std::vector<uint8_t> SliderThumb();

}  // namespace skingen
