#pragma once
// The caption colour of the two rename editors: its sample line and the colour choice, which
// always starts from the same light green.
#include "platform/draw/geometry.h"

namespace plat {
class Dc;
class Wnd;
}

// A solid horizontal line 10 pixels wide from `from` to `to` (client coordinates).
void DrawColourSample(plat::Dc& dc, plat::Point from, plat::Point to, plat::COLORREF colour);
// The colour dialog; true with `colour` changed when a colour was chosen.
bool ChooseCaptionColour(plat::COLORREF& colour);
