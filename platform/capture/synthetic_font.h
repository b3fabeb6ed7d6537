#pragma once
// A tiny 5x7 bitmap font for the synthetic cameras' captions (digits, a few letters and
// the punctuation of dates and times).
#include "platform/capture/synthetic_canvas.h"

namespace plat {

// Draws `text` with its top-left corner at (x, y), each font pixel `scale` pixels square,
// with a dark shadow so it reads on any background. Unknown characters are blank.
void DrawCaption(SyntheticCanvas& canvas, int x, int y, const char* text, int scale, SceneRgb colour);
// Width in pixels of `text` at `scale`.
int CaptionWidth(const char* text, int scale);

}  // namespace plat
