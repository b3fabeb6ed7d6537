#pragma once
// The console look shared by every generated skin: colours and the button painter.
#include <cstdint>
#include <functional>
#include <vector>

#include "canvas.h"

namespace skingen {

namespace palette {
constexpr Rgb kPanelTop{60, 64, 72};
constexpr Rgb kPanelBottom{36, 39, 45};
constexpr Rgb kRecess{24, 26, 30};
constexpr Rgb kRecessEdge{82, 88, 98};
constexpr Rgb kVideo{14, 15, 18};
constexpr Rgb kText{206, 210, 216};
constexpr Rgb kDimText{140, 146, 156};
constexpr Rgb kAccent{96, 178, 236};
constexpr Rgb kRed{222, 64, 58};
}  // namespace palette

enum class State { Normal, Pressed, Hover };

enum class Shape { RoundRect, Ellipse };

// Colour of a glyph or label in a state, and the offset that makes a pressed face look sunk.
struct Ink {
    Rgb colour;
    int dx = 0, dy = 0;
};

// Draws one button face of `w` x `h` on a canvas filled with `key`, then calls `glyph` to
// draw its label or icon.
Canvas DrawButtonFace(int w, int h, Rgb key, Shape shape, double radius, State state,
                      const std::function<void(Canvas&, const Ink&)>& glyph);

// A sunk panel area with a light lower-right edge.
void Recess(Canvas& c, int x, int y, int w, int h, double radius);

// A button's pictures as the skin loader reads them: normal, pressed and hover, one after
// another, each drawn by `draw`.
std::vector<uint8_t> ThreeStates(const std::function<Canvas(State)>& draw);

// The 800x600 console the main windows share, keyed on black: the rounded frame, the sunk
// 640x480 video area at (12, 11) and the sunk right-hand column. Each program draws its own
// marks on top.
Canvas ConsoleBackground();

// A slider's pictures. The track: its normal and hot grooves of `w` x `h` on `key`, the groove
// line `margin` pixels in from either end. The thumb: its picture, then its mask (black where
// it shows).
std::vector<uint8_t> SliderTrack(int w, int h, Rgb key, double margin);
std::vector<uint8_t> SliderThumb(int w, int h);

}  // namespace skingen
