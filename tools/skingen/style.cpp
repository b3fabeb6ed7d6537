#include "style.h"

namespace skingen {

Canvas DrawButtonFace(int w, int h, Rgb key, Shape shape, double radius, State state,
                      const std::function<void(Canvas&, const Ink&)>& glyph) {
    Canvas c(w, h, key);
    c.SetKey(key);
    Rgb rimTop, rimBottom, faceTop, faceBottom;
    Ink ink;
    switch (state) {
        case State::Normal:
            rimTop = {120, 128, 140};
            rimBottom = {28, 30, 35};
            faceTop = {86, 92, 104};
            faceBottom = {50, 54, 62};
            ink = {palette::kText, 0, 0};
            break;
        case State::Pressed:
            rimTop = {20, 22, 26};
            rimBottom = {96, 104, 116};
            faceTop = {34, 37, 43};
            faceBottom = {56, 60, 68};
            ink = {palette::kAccent, 1, 1};
            break;
        case State::Hover:
            rimTop = {150, 200, 240};
            rimBottom = {40, 80, 120};
            faceTop = {104, 112, 126};
            faceBottom = {62, 68, 80};
            ink = {{240, 246, 252}, 0, 0};
            break;
    }
    // The rim is the shape itself; the face is the same shape one pixel in.
    if (shape == Shape::Ellipse) {
        c.FillEllipse(w / 2.0, h / 2.0, w / 2.0, h / 2.0, rimTop, rimBottom);
        c.FillEllipse(w / 2.0, h / 2.0, w / 2.0 - 1.5, h / 2.0 - 1.5, faceTop, faceBottom);
    } else {
        c.FillRoundRect(0, 0, w, h, radius, rimTop, rimBottom);
        c.FillRoundRect(1.5, 1.5, w - 3, h - 3, radius > 1.5 ? radius - 1.5 : 0, faceTop, faceBottom);
    }
    glyph(c, ink);
    return c;
}

void Recess(Canvas& c, int x, int y, int w, int h, double radius) {
    c.FillRoundRect(x, y, w, h, radius, palette::kRecessEdge, palette::kRecessEdge);
    c.FillRoundRect(x, y, w - 1, h - 1, radius, {16, 17, 20}, {16, 17, 20});
    c.FillRoundRect(x + 1, y + 1, w - 2, h - 2, radius > 1 ? radius - 1 : 0, palette::kRecess, palette::kRecess);
}

}  // namespace skingen
