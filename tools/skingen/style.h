#pragma once
// The console look shared by every generated skin: colours and the button painter.
#include <functional>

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

}  // namespace skingen
