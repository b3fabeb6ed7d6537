/*
 * Shared painters for every skin. DrawButtonFace builds one state's face and ThreeStates joins the
 * normal, pressed and hover pictures in that order. Recess, ConsoleBackground, SliderTrack and
 * SliderThumb draw the common panel and slider parts. Each canvas they create starts filled with
 * its key colour and is given that colour through SetKey before any drawing.
 */
#include "style.h"

namespace skingen {

Canvas DrawButtonFace(int w, int h, Rgb key, Shape shape, double radius, State state,
                      const std::function<void(Canvas&, const Ink&)>& glyph) {
    Canvas c(w, h, key);
    c.SetKey(key);
    Rgb rimTop, rimBottom, faceTop, faceBottom;
    Ink ink;
    // Normal and hover faces run light to dark with the ink at no offset. Pressed reverses the rim
    // gradient and shifts the ink by (1, 1), so the face looks sunk.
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
        // The rim ellipse touches all four edges; the face is 1.5 pixels smaller on each radius.
        c.FillEllipse(w / 2.0, h / 2.0, w / 2.0, h / 2.0, rimTop, rimBottom);
        c.FillEllipse(w / 2.0, h / 2.0, w / 2.0 - 1.5, h / 2.0 - 1.5, faceTop, faceBottom);
    } else {
        c.FillRoundRect(0, 0, w, h, radius, rimTop, rimBottom);
        // The face's corner radius shrinks with its inset and stops at 0, so a radius of 1.5 or
        // less gives square face corners.
        c.FillRoundRect(1.5, 1.5, w - 3, h - 3, radius > 1.5 ? radius - 1.5 : 0, faceTop, faceBottom);
    }
    glyph(c, ink);
    return c;
}

void Recess(Canvas& c, int x, int y, int w, int h, double radius) {
    // Three layers. The edge colour fills all of it, and the dark layer one pixel narrower and
    // shorter leaves that colour only on the right column and bottom row. The fill then goes one
    // pixel in from every side, so a dark line stays at top and left.
    c.FillRoundRect(x, y, w, h, radius, palette::kRecessEdge, palette::kRecessEdge);
    c.FillRoundRect(x, y, w - 1, h - 1, radius, {16, 17, 20}, {16, 17, 20});
    c.FillRoundRect(x + 1, y + 1, w - 2, h - 2, radius > 1 ? radius - 1 : 0, palette::kRecess, palette::kRecess);
}

std::vector<uint8_t> ThreeStates(const std::function<Canvas(State)>& draw) {
    std::vector<uint8_t> out;
    // Each state's bytes are appended in the order the skin loader expects, so the output is three
    // pictures long.
    for (State s : {State::Normal, State::Pressed, State::Hover}) {
        const auto bytes = draw(s).Bytes();
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::vector<uint8_t> SliderTrack(int w, int h, Rgb key, double margin) {
    std::vector<uint8_t> out;
    // Normal groove first, then hot, each one w x h picture.
    for (bool hot : {false, true}) {
        Canvas c(w, h, key);
        c.SetKey(key);
        const double r = h / 2.0;
        c.FillRoundRect(0, 0, w, h, r, {18, 20, 24}, {70, 76, 86});
        c.FillRoundRect(1, 1, w - 2, h - 2, r - 1, {28, 30, 35}, {40, 43, 49});
        // The groove line runs along the vertical middle from margin to w - margin. For the
        // server's 76-wide track with margin 8, that is x 8 to 68.
        c.Line(margin, r, w - margin, r, 1.5, hot ? palette::kAccent : Rgb{90, 96, 108});
        const auto bytes = c.Bytes();
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

std::vector<uint8_t> SliderThumb(int w, int h) {
    const Rgb none{0, 0, 0};
    Canvas image(w, h, none);
    image.SetKey(none);
    image.FillRoundRect(0, 0, w, h, 3, {220, 226, 234}, {120, 128, 140});
    image.Line(w / 2.0, 2.5, w / 2.0, h - 2.5, 1.2, {70, 76, 86});
    Canvas mask(w, h, {255, 255, 255});
    // A pixel still exactly black after drawing, such as an unpainted rounded corner, stays white
    // in the mask. Every drawn pixel turns black.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!(image.At(x, y) == none)) mask.Set(x, y, {0, 0, 0});
    // Thumb picture first, then its mask, in one buffer.
    auto out = image.Bytes();
    const auto m = mask.Bytes();
    out.insert(out.end(), m.begin(), m.end());
    return out;
}

Canvas ConsoleBackground() {
    const Rgb key{0, 0, 0};
    Canvas c(800, 600, key);
    c.SetKey(key);
    // A 2-pixel graded frame under the panel fill.
    c.FillRoundRect(0, 0, 800, 600, 18, {84, 90, 100}, {30, 32, 37});
    c.FillRoundRect(2, 2, 796, 596, 16, palette::kPanelTop, palette::kPanelBottom);
    // The 648x488 recess at (8, 7) leaves a 4-pixel border round the 640x480 video at (12, 11).
    Recess(c, 8, 7, 648, 488, 3);
    c.FillRect(12, 11, 640, 480, palette::kVideo);
    Recess(c, 664, 7, 128, 488, 8);
    return c;
}

}  // namespace skingen
