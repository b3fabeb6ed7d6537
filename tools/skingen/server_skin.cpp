/*
 * Generates the server main window's skin as <folder>/<id>.rgb files: background 512, slider track
 * 511, thumb 510 and three-state pictures for every button. ServerButtons turns the layout's
 * ButtonSpecs into Button records with a shape, corner radius and Glyph closure. ButtonPictures
 * passes each record to DrawButtonFace once per state through ThreeStates. The Glyph then draws on
 * the face with that state's Ink, offset included. The file also exports DrawBottomConsole and the
 * fixed-size slider pictures, which the browser control skin reuses.
 */
#include "server_skin.h"

#include <cmath>
#include <array>
#include <functional>
#include <vector>

#include "canvas.h"
#include "server/app/server_skin_layout.h"
#include "style.h"

namespace skingen {
namespace {

using Glyph = std::function<void(Canvas&, const Ink&)>;

// Key colour of the slider track only; buttons carry their own key from the layout.
constexpr Rgb kTaupe{152, 145, 139};  // the slider's key colour
constexpr double kPi = 3.14159265358979;

// One button ready to paint: placement and size from the layout spec, its key colour, outline
// shape, corner radius and the closure that draws its label or icon.
struct Button {
    int id, x, y, w, h;
    Rgb key;
    Shape shape;
    double radius;
    Glyph glyph;
};

// Captures the pointer, not a copy of the text, so `text` must outlive the Glyph; every caller
// here passes a string literal.
Glyph Label(const char* text, int scale = 1) {
    return [text, scale](Canvas& c, const Ink& ink) {
        c.TextCentred(c.width() / 2 + ink.dx, c.height() / 2 + ink.dy, text, ink.colour, scale);
    };
}

// Icon above a label, for the big setup buttons.
Glyph IconAndLabel(std::function<void(Canvas&, double cx, double cy, const Ink&)> icon, const char* text) {
    // The icon's centre sits at y 24 and the label at y 49, both fixed, so this suits only buttons
    // tall enough to hold both.
    return [icon, text](Canvas& c, const Ink& ink) {
        icon(c, c.width() / 2.0 + ink.dx, 24.0 + ink.dy, ink);
        c.TextCentred(c.width() / 2 + ink.dx, 49 + ink.dy, text, ink.colour);
    };
}

// Eight teeth at 45 degree steps, each a stroke 4 wide from radius 8 to 13, over a body of radius
// 10. The hole's fixed colour does not follow the state's ink.
void Gear(Canvas& c, double cx, double cy, const Ink& ink) {
    for (int k = 0; k < 8; ++k) {
        double a = k * kPi / 4;
        c.Line(cx + 8 * std::cos(a), cy + 8 * std::sin(a), cx + 13 * std::cos(a), cy + 13 * std::sin(a), 4,
               ink.colour);
    }
    c.FillEllipse(cx, cy, 10, 10, ink.colour, ink.colour);
    c.FillEllipse(cx, cy, 4, 4, {50, 54, 62}, {50, 54, 62});
}

// Only the ring takes the state's ink; the red dot stays the same in all three states.
void RecordDot(Canvas& c, double cx, double cy, const Ink& ink) {
    c.RingEllipse(cx, cy, 12, 12, 2, ink.colour);
    c.FillEllipse(cx, cy, 8, 8, palette::kRed, {170, 40, 36});
}

// A 30x19 frame holding a 24x13 screen, with two 11x6 accent blocks in opposite quarters, over a
// 12x3 foot 9 pixels below centre.
void Monitor(Canvas& c, double cx, double cy, const Ink& ink) {
    c.FillRoundRect(cx - 15, cy - 11, 30, 19, 2, ink.colour, ink.colour);
    c.FillRect(int(cx - 12), int(cy - 8), 24, 13, palette::kVideo);
    c.FillRect(int(cx - 12), int(cy - 8), 11, 6, palette::kAccent);
    c.FillRect(int(cx + 1), int(cy - 1), 11, 6, palette::kAccent);
    c.FillRect(int(cx - 6), int(cy + 9), 12, 3, ink.colour);
}

Glyph Cross() {
    return [](Canvas& c, const Ink& ink) {
        // Half-pixel centre, as a double, so even-width buttons place the strokes symmetrically.
        double cx = c.width() / 2.0 + ink.dx, cy = c.height() / 2.0 + ink.dy;
        c.Line(cx - 5, cy - 5, cx + 5, cy + 5, 2.4, ink.colour);
        c.Line(cx - 5, cy + 5, cx + 5, cy - 5, 2.4, ink.colour);
    };
}

Glyph Underscore() {
    return [](Canvas& c, const Ink& ink) {
        double cx = c.width() / 2.0 + ink.dx, cy = c.height() / 2.0 + ink.dy;
        c.Line(cx - 6, cy + 4, cx + 6, cy + 4, 2.6, ink.colour);
    };
}

// Four corner brackets: full screen.
Glyph Corners() {
    return [](Canvas& c, const Ink& ink) {
        // For each sign pair, two strokes of length l leave the corner point at distance r. For sx
        // = sy = 1 the corner is (cx+7, cy+7), with strokes to (cx+3, cy+7) and (cx+7, cy+3).
        double cx = c.width() / 2.0 + ink.dx, cy = c.height() / 2.0 + ink.dy, r = 7, l = 4;
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                c.Line(cx + sx * r, cy + sy * r, cx + sx * (r - l), cy + sy * r, 2, ink.colour);
                c.Line(cx + sx * r, cy + sy * r, cx + sx * r, cy + sy * (r - l), 2, ink.colour);
            }
    };
}

// A circling arrow: the tour through the cameras.
Glyph Circling() {
    return [](Canvas& c, const Ink& ink) {
        double cx = c.width() / 2.0 + ink.dx, cy = c.height() / 2.0 + ink.dy, r = 6.5;
        // The arc starts straight up and runs 1.6 pi (288 degrees) clockwise, since y points down,
        // as 24 chords of 12 degrees each.
        for (int k = 0; k < 24; ++k) {
            double a0 = -kPi / 2 + k * (1.6 * kPi / 24), a1 = a0 + 1.6 * kPi / 24;
            c.Line(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1), 2,
                   ink.colour);
        }
        // The end angle is 1.1 pi, a point left of and a little above the centre, where the arrow
        // head is placed.
        double a = -kPi / 2 + 1.6 * kPi;
        PointF tip{cx + r * std::cos(a), cy + r * std::sin(a)};
        c.FillPolygon({{tip.x - 4, tip.y - 4}, {tip.x + 4, tip.y - 1}, {tip.x - 1, tip.y + 4}}, ink.colour);
    };
}

// An arrow pointing at angle `a` (0 = right, clockwise, y down).
Glyph Arrow(double a) {
    return [a](Canvas& c, const Ink& ink) {
        double cx = c.width() / 2.0 + ink.dx, cy = c.height() / 2.0 + ink.dy;
        // u is the pointing direction and v is perpendicular to it. The tip lies s along u, and
        // the two base corners lie 0.7 s behind the centre and s to either side. For a = 0 the tip
        // is (cx+6, cy) and the base corners are (cx-4.2, cy-6) and (cx-4.2, cy+6).
        double ux = std::cos(a), uy = std::sin(a), vx = -uy, vy = ux, s = 6;
        c.FillPolygon({{cx + ux * s, cy + uy * s},
                       {cx - ux * s * 0.7 + vx * s, cy - uy * s * 0.7 + vy * s},
                       {cx - ux * s * 0.7 - vx * s, cy - uy * s * 0.7 - vy * s}},
                      ink.colour);
    };
}

Glyph CentreDot() {
    return [](Canvas& c, const Ink& ink) {
        double cx = c.width() / 2.0 + ink.dx, cy = c.height() / 2.0 + ink.dy;
        c.RingEllipse(cx, cy, 9, 9, 2, ink.colour);
        c.FillEllipse(cx, cy, 4, 4, ink.colour, ink.colour);
    };
}

Glyph PortIcon() {
    return [](Canvas& c, const Ink& ink) {
        double cx = c.width() / 2.0 + ink.dx, top = 12.0 + ink.dy;
        c.FillPolygon({{cx - 12, top}, {cx + 12, top}, {cx + 9, top + 12}, {cx - 9, top + 12}}, ink.colour);
        for (int i = 0; i < 5; ++i) c.FillEllipse(cx - 8 + i * 4, top + 4, 1.2, 1.2, {40, 44, 50}, {40, 44, 50});
        for (int i = 0; i < 4; ++i) c.FillEllipse(cx - 6 + i * 4, top + 8, 1.2, 1.2, {40, 44, 50}, {40, 44, 50});
        // The label sits at fixed y 38 under the port shape, which spans y 12 to 24.
        c.TextCentred(c.width() / 2 + ink.dx, 38 + ink.dy, "PORT", ink.colour);
    };
}

// The cell rectangles of layout mode `mode` in a 640x480 area (the live display's layouts).
std::vector<std::array<int, 4>> LayoutCells(int mode) {
    // Each cell is {left, top, right, bottom} in 640x480 units.
    std::vector<std::array<int, 4>> cells;
    // Pairs each neighbouring edge in xs with each in ys, row by row: mode 6 gives four 320x240
    // cells.
    auto grid = [&](std::vector<int> xs, std::vector<int> ys) {
        for (size_t r = 0; r + 1 < ys.size(); ++r)
            for (size_t k = 0; k + 1 < xs.size(); ++k) cells.push_back({xs[k], ys[r], xs[k + 1], ys[r + 1]});
    };
    // Four 160x120 cells side by side starting at height y.
    auto smallRow = [&](int y) {
        for (int x = 0; x < 640; x += 160) cells.push_back({x, y, x + 160, y + 120});
    };
    // Cell counts: mode 0 has 16, mode 1 has 13, mode 2 has 10, mode 3 has 9, mode 4 has 8, mode 5
    // has 6, mode 6 has 4.
    switch (mode) {
        case 0: grid({0, 160, 320, 480, 640}, {0, 120, 240, 360, 480}); break;
        case 1:
            cells = {{0, 0, 320, 240}, {320, 0, 480, 120}, {480, 0, 640, 120}, {320, 120, 480, 240}, {480, 120, 640, 240}};
            smallRow(240);
            smallRow(360);
            break;
        case 2:
            cells = {{0, 0, 320, 240}, {320, 0, 640, 240}};
            smallRow(240);
            smallRow(360);
            break;
        case 3: grid({0, 212, 428, 640}, {0, 160, 320, 480}); break;
        case 4:
            cells = {{0, 0, 480, 360}, {480, 0, 640, 120}, {480, 120, 640, 240}, {480, 240, 640, 360}};
            smallRow(360);
            break;
        case 5:
            cells = {{0, 0, 428, 320}, {428, 0, 640, 160}, {428, 160, 640, 320},
                     {0, 320, 212, 480}, {212, 320, 428, 480}, {428, 320, 640, 480}};
            break;
        case 6: grid({0, 320, 640}, {0, 240, 480}); break;
        // Mode 7, like any other value not listed, is one cell covering the whole area.
        default: cells = {{0, 0, 640, 480}}; break;
    }
    return cells;
}

// A small screen showing the cells of a layout.
Glyph LayoutIcon(int mode) {
    // The 640x480 cells shrink by 16 onto a 40x30 screen framed in ink. Each cell is filled one
    // pixel in, so ink lines stay between cells. Cell {320, 0, 640, 240} maps to x0+20..x0+40 and
    // y0..y0+15, and is filled from (x0+21, y0+1) at 19x14.
    return [mode](Canvas& c, const Ink& ink) {
        const int sw = 40, sh = 30;
        int x0 = (c.width() - sw) / 2 + ink.dx, y0 = (c.height() - sh) / 2 + ink.dy;
        c.FillRect(x0 - 1, y0 - 1, sw + 2, sh + 2, ink.colour);
        for (const auto& r : LayoutCells(mode)) {
            int l = x0 + r[0] * sw / 640, t = y0 + r[1] * sh / 480;
            int rr = x0 + r[2] * sw / 640, b = y0 + r[3] * sh / 480;
            c.FillRect(l + 1, t + 1, rr - l - 1, b - t - 1, palette::kVideo);
        }
    };
}

Glyph GlyphOf(int id) {
    // Ids 501 to 508 point in 45 degree steps clockwise starting straight up, and 509 is the
    // centre of that pad. Any id not listed draws "?".
    switch (id) {
        case 198: return Cross();
        case 204: return Underscore();
        case 206: return Label("PLAYBACK");
        case 201: return IconAndLabel(Gear, "PROGRAM");
        case 203: return IconAndLabel(RecordDot, "RECORD");
        case 200: return IconAndLabel(Monitor, "DISPLAY");
        case 202: return Circling();
        case 238: return Corners();
        case 490: return Label("LENS +");
        case 491: return Label("LENS -");
        case 501: return Arrow(-kPi / 2);
        case 502: return Arrow(-kPi / 4);
        case 503: return Arrow(0);
        case 504: return Arrow(kPi / 4);
        case 505: return Arrow(kPi / 2);
        case 506: return Arrow(3 * kPi / 4);
        case 507: return Arrow(kPi);
        case 508: return Arrow(-3 * kPi / 4);
        case 509: return CentreDot();
        case 492: return PortIcon();
        default: return Label("?");
    }
}

Button Make(const server_skin::ButtonSpec& s, Shape shape, double radius, Glyph glyph) {
    // The key colour is built from the spec's three channels.
    return {s.id, s.x, s.y, s.width, s.height, Rgb{s.keyR, s.keyG, s.keyB}, shape, radius, std::move(glyph)};
}

std::vector<Button> ServerButtons() {
    std::vector<Button> b;
    for (const auto& s : server_skin::kFixedButtons) {
        // Only these ids are ellipses; every other fixed button is a rounded rectangle.
        bool round = s.id == 198 || s.id == 204 || s.id == 202 || s.id == 238 || (s.id >= 501 && s.id <= 509);
        // Buttons 60 or more pixels tall get radius 8, id 492 gets 7 and all others get 9.
        double radius = s.height >= 60 ? 8 : s.id == 492 ? 7 : 9;
        b.push_back(Make(s, round ? Shape::Ellipse : Shape::RoundRect, radius, GlyphOf(s.id)));
    }
    // Button k shows mode 7 - k, so the first layout button shows the single whole-screen cell and
    // the last shows mode 0's 16 cells.
    for (int k = 0; k < 8; ++k) b.push_back(Make(server_skin::LayoutButton(k), Shape::RoundRect, 7, LayoutIcon(7 - k)));
    static const char* const kNumbers[] = {"1", "2", "3",  "4",  "5",  "6",  "7",  "8",
                                           "9", "10", "11", "12", "13", "14", "15", "16"};
    // Camera buttons are numbered "1" to "16" by index, each a rounded rectangle of radius 5.
    for (int c = 0; c < 16; ++c) b.push_back(Make(server_skin::CameraButton(c), Shape::RoundRect, 5, Label(kNumbers[c])));
    return b;
}

// Rows at the top of a button's picture left transparent: the viewer button's rectangle
// begins two rows above the end of the free-space box, which the clock panel holds whole.
int TopInset(int id) { return id == 206 ? server_skin::kPlaybackTopInset : 0; }

std::vector<uint8_t> ButtonPictures(const Button& b) {
    // The inset is non-zero only for id 206. For every other id the face covers the whole picture
    // and the Blit at row 0 copies it unchanged.
    const int inset = TopInset(b.id);
    return ThreeStates([&](State s) {
        // Arrow and round buttons keep a margin so neighbours on the pad do not touch.
        Canvas face = DrawButtonFace(b.w, b.h - inset, b.key, b.shape, b.radius, s, b.glyph);
        // The picture starts filled with the key colour, so the inset rows at the top stay in the
        // key colour.
        Canvas picture(b.w, b.h, b.key);
        picture.Blit(face, 0, inset);
        return picture;
    });
}

Canvas Background() {
    Canvas c = ConsoleBackground();
    // Shown in the video area while there is no picture.
    c.TextCentred(332, 251, "NO VIDEO", {44, 48, 54}, 3);

    // Right column: title bar buttons, logo, setup, clock and disk space.
    Recess(c, 676, 56, 102, 60, 4);
    c.TextCentred(727, 80, "KOVA", palette::kAccent, 3);
    c.TextCentred(727, 101, "VIDEO RECORDER", palette::kDimText);
    c.TextCentred(731, 133, "SETUP", palette::kDimText);
    c.TextCentred(722, 385, "TIME", palette::kDimText);
    // One black panel round the date, the time and the free space, whose boxes are not
    // aligned with one another; it ends above the viewer button's face.
    const auto& p = server_skin::kClockPanel;
    // The recess reaches 4 pixels beyond the panel on the left, top and right, but only 2 below,
    // since the height adds 6 = 4 + 2.
    Recess(c, p.left - 4, p.top - 4, p.right - p.left + 8, p.bottom - p.top + 6, 3);
    // One blue step off the black key that ConsoleBackground sets, so the panel is not the key
    // colour.
    c.FillRect(p.left, p.top, p.right - p.left, p.bottom - p.top, {0, 0, 1});

    DrawBottomConsole(c);
    return c;
}

}  // namespace

// All positions are fixed for the 800x600 console, so every caller gets the same marks at the same
// place.
void DrawBottomConsole(Canvas& c) {
    c.Text(26, 500, "CAMERAS", palette::kDimText);
    Recess(c, 20, 508, 520, 26, 5);
    Recess(c, 19, 536, 526, 54, 7);
    // A dark 50x49 ellipse under a 48x47 graded one leaves a two-pixel dark rim round the pad.
    c.FillEllipse(605, 546, 50, 49, {20, 22, 26}, {20, 22, 26});
    c.FillEllipse(605, 546, 48, 47, {46, 50, 58}, {30, 32, 37});
    Recess(c, 652, 502, 128, 88, 6);
    // This 76x11 slot at (657, 552) matches the track picture's size from SliderTrack.
    c.FillRect(657, 552, 76, 11, {30, 32, 37});
    c.TextCentred(695, 574, "SPEED", palette::kDimText);
}

// Groove line runs from x 8 to x 68 of the 76-pixel track.
std::vector<uint8_t> SliderTrack() { return SliderTrack(76, 11, kTaupe, 8); }

std::vector<uint8_t> SliderThumb() { return SliderThumb(12, 11); }

void WriteServerSkin(const std::string& folder) {
    auto path = [&](int id) { return folder + "/" + std::to_string(id) + ".rgb"; };
    // Background, track and thumb ids are literals here, not taken from the layout.
    WriteFile(path(512), Background().Bytes());
    for (const Button& b : ServerButtons()) WriteFile(path(b.id), ButtonPictures(b));
    WriteFile(path(511), SliderTrack());
    WriteFile(path(510), SliderThumb());
}

}  // namespace skingen
