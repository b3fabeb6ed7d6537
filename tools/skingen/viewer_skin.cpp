/*
 * Generates the recording viewer's skin from the viewer_skin layout. It writes a background,
 * three-state pictures for each button under its image id, and track and thumb pictures for the
 * brightness, contrast and position sliders as .rgb files. A 32x32 window icon and a 16x16 browse
 * icon go out as PPM. Each button uses its own key colour and tolerance from the layout.
 * KeepOutOfTolerance runs on every drawn face so painted pixels near the key do not match it.
 * Layout icons draw the panes that LayoutPanes returns.
 */
#include "viewer_skin.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "style.h"
#include "lib/layouts/pane_layouts.h"
#include "viewer/window/viewer_skin_layout.h"

namespace skingen {
namespace {

using Glyph = std::function<void(Canvas&, const Ink&)>;

// Same 0x00BBGGRR order as the tables use: the low byte is red.
Rgb FromColorref(uint32_t c) {
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF), static_cast<uint8_t>((c >> 16) & 0xFF)};
}

// Pixels that are not the key but lie within its tolerance would be cut out of the shape:
// their blue is raised just past the tolerance (every key here leaves blue the smallest room).
void KeepOutOfTolerance(Canvas& c, Rgb key, uint32_t tolerance) {
    // With zero tolerance only exact key pixels match, and those are skipped anyway.
    if (tolerance == 0) return;
    // The tolerance packs its per-channel allowance like a colour: 0x000A0A0A allows 10 either
    // side on each channel.
    const int tol[3] = {int(tolerance & 0xFF), int((tolerance >> 8) & 0xFF), int((tolerance >> 16) & 0xFF)};
    const int k[3] = {key.r, key.g, key.b};
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const Rgb p = c.At(x, y);
            if (p == key) continue;
            const int v[3] = {p.r, p.g, p.b};
            bool inside = true;
            // A pixel counts as inside only when all three channels are within the allowance.
            for (int i = 0; i < 3; ++i) inside = inside && v[i] >= k[i] - tol[i] && v[i] <= k[i] + tol[i];
            // Only blue changes, to just past the range, capped at 255. With key (40, 40, 40) and
            // tolerance 10 each, pixel (45, 38, 42) is inside, and its blue becomes 51, outside
            // the range.
            if (inside) c.Set(x, y, {p.r, p.g, static_cast<uint8_t>(std::min(255, k[2] + tol[2] + 1))});
        }
}

Glyph Label(const std::string& text) {
    // Copies the string, so the label does not depend on the caller's storage.
    return [text](Canvas& c, const Ink& ink) {
        c.TextCentred(c.width() / 2 + ink.dx, c.height() / 2 + ink.dy, text, ink.colour);
    };
}

// A right-pointing triangle of half height `s` centred at (cx, cy); `left` mirrors it.
void Triangle(Canvas& c, double cx, double cy, double s, bool left, Rgb colour) {
    // d mirrors x. The tip lies 0.9 s ahead of the centre and the base 0.8 s behind it.
    const double d = left ? -1 : 1;
    c.FillPolygon({{cx - d * s * 0.8, cy - s}, {cx + d * s * 0.9, cy}, {cx - d * s * 0.8, cy + s}}, colour);
}

Glyph Play() {
    // A large triangle, half height 11, set 2 pixels right of centre.
    return [](Canvas& c, const Ink& ink) { Triangle(c, c.width() / 2.0 + 2 + ink.dx, c.height() / 2.0 + ink.dy, 11, false, ink.colour); };
}

Glyph IconAndText(std::function<void(Canvas&, double, double, const Ink&)> icon, const std::string& text) {
    return [icon, text](Canvas& c, const Ink& ink) {
        // The icon sits at x 15 from the left and the text is centred in the part right of 24
        // pixels. A 100-wide button puts the text centre at 62.
        const double cx = 15 + ink.dx, cy = c.height() / 2.0 + ink.dy;
        icon(c, cx, cy, ink);
        c.TextCentred((c.width() + 24) / 2 + ink.dx, c.height() / 2 + ink.dy, text, ink.colour);
    };
}

// Two 4x12 bars with a 2-pixel gap.
void PauseBars(Canvas& c, double cx, double cy, const Ink& ink) {
    c.FillRect(int(cx - 5), int(cy - 6), 4, 12, ink.colour);
    c.FillRect(int(cx + 1), int(cy - 6), 4, 12, ink.colour);
}

// A 2-pixel bar, then two left-pointing triangles 6 apart.
void ToStart(Canvas& c, double cx, double cy, const Ink& ink) {
    c.FillRect(int(cx - 7), int(cy - 6), 2, 12, ink.colour);
    Triangle(c, cx - 1, cy, 6, true, ink.colour);
    Triangle(c, cx + 5, cy, 6, true, ink.colour);
}

void Clock(Canvas& c, double cx, double cy, const Ink& ink) {
    // A ring with one hand straight up and one pointing right and a little down.
    c.RingEllipse(cx, cy, 7, 7, 1.6, ink.colour);
    c.Line(cx, cy, cx, cy - 5, 1.4, ink.colour);
    c.Line(cx, cy, cx + 4, cy + 1, 1.4, ink.colour);
}

Glyph Folder() {
    return [](Canvas& c, const Ink& ink) {
        const double cx = c.width() / 2.0 + ink.dx, top = 10.0 + ink.dy;
        const Rgb paper{236, 200, 96};
        // The tab, overlapped by the body starting 3 rows lower.
        c.FillRect(int(cx - 16), int(top), 12, 5, paper);
        c.FillRoundRect(cx - 16, top + 3, 32, 21, 2, paper, {200, 160, 64});
        c.Line(cx - 16, top + 9, cx + 16, top + 9, 1, {160, 124, 44});
        c.TextCentred(c.width() / 2 + ink.dx, 46 + ink.dy, "OPEN", ink.colour);
    };
}

// A magnifier with a sign: '+', '-' or '1' (back to the whole picture).
Glyph Magnifier(char sign) {
    return [sign](Canvas& c, const Ink& ink) {
        // The lens centre moves 2 pixels up and left so the handle, reaching 11 beyond it, stays
        // on the face.
        const double cx = c.width() / 2.0 - 2 + ink.dx, cy = c.height() / 2.0 - 2 + ink.dy;
        c.RingEllipse(cx, cy, 8, 8, 2, ink.colour);
        c.Line(cx + 6, cy + 6, cx + 11, cy + 11, 3, ink.colour);
        // '1' draws the digit and stops. '-' gets the horizontal bar only, and '+' adds the
        // vertical one.
        if (sign == '1') {
            c.TextCentred(int(cx), int(cy), "1", ink.colour);
            return;
        }
        c.Line(cx - 4, cy, cx + 4, cy, 2, ink.colour);
        if (sign == '+') c.Line(cx, cy - 4, cx, cy + 4, 2, ink.colour);
    };
}

Glyph Printer() {
    return [](Canvas& c, const Ink& ink) {
        const double cx = c.width() / 2.0 + ink.dx, cy = c.height() / 2.0 + ink.dy;
        c.FillRect(int(cx - 6), int(cy - 10), 12, 7, {240, 242, 246});
        c.FillRoundRect(cx - 11, cy - 4, 22, 10, 2, ink.colour, ink.colour);
        c.FillRect(int(cx - 6), int(cy + 3), 12, 7, {240, 242, 246});
        c.Line(cx - 4, cy + 6, cx + 4, cy + 6, 1, {60, 64, 72});
    };
}

Glyph Cross() {
    return [](Canvas& c, const Ink& ink) {
        const double cx = c.width() / 2.0 + ink.dx, cy = c.height() / 2.0 + ink.dy;
        c.Line(cx - 5, cy - 5, cx + 5, cy + 5, 2.4, ink.colour);
        c.Line(cx - 5, cy + 5, cx + 5, cy - 5, 2.4, ink.colour);
    };
}

Glyph Underscore() {
    return [](Canvas& c, const Ink& ink) {
        const double cx = c.width() / 2.0 + ink.dx, cy = c.height() / 2.0 + ink.dy;
        c.Line(cx - 6, cy + 4, cx + 6, cy + 4, 2.6, ink.colour);
    };
}

// A small screen showing the panes of a layout.
Glyph LayoutIcon(int layoutId) {
    return [layoutId](Canvas& c, const Ink& ink) {
        const int sw = 40, sh = 30;
        const int x0 = (c.width() - sw) / 2 + ink.dx, y0 = (c.height() - sh) / 2 + ink.dy;
        c.FillRect(x0 - 1, y0 - 1, sw + 2, sh + 2, ink.colour);
        for (const PaneRect& p : LayoutPanes(layoutId)) {
            // Pane positions have (14, 12) subtracted before the 640x480 to 40x30 scaling. Each
            // pane is filled one pixel in, so ink lines separate panes.
            const int l = x0 + (p.x - 14) * sw / 640, t = y0 + (p.y - 12) * sh / 480;
            const int r = x0 + (p.x - 14 + p.width) * sw / 640, b = y0 + (p.y - 12 + p.height) * sh / 480;
            c.FillRect(l + 1, t + 1, r - l - 1, b - t - 1, palette::kVideo);
        }
    };
}

Glyph Knob() {
    return [](Canvas& c, const Ink& ink) {
        c.FillEllipse(c.width() / 2.0 + ink.dx, c.height() / 2.0 + ink.dy, 3, 3, ink.colour, ink.colour);
    };
}

Glyph GlyphOf(int id) {
    static const char* const kSpeeds[] = {"1/4", "1/2", "1", "3", "5", "8", "10", "12", "15"};
    // Speed ids 193 to 201 index the table by offset: 195 gives "1".
    if (id >= 193 && id <= 201) return Label(kSpeeds[id - 193]);
    // Camera buttons are numbered by their position in kCameraButtons. Speeds, cameras and layout
    // ids are tested before the switch, so they take precedence over it.
    for (size_t k = 0; k < viewer_skin::kCameraButtons.size(); ++k)
        if (viewer_skin::kCameraButtons[k] == id) return Label(std::to_string(k + 1));
    if (id >= kFirstLayoutId && id <= kLastLayoutId) return LayoutIcon(id);
    switch (id) {
        case 111: return IconAndText(Clock, "GO TO");
        case 118: return IconAndText(PauseBars, "PAUSE");
        case 119: return IconAndText(ToStart, "START");
        case 115: return Play();
        case 191: return Folder();
        case 128: return Magnifier('1');
        case 120: return Underscore();
        case 122: return Printer();
        case 124: return Magnifier('+');
        case 123: return Magnifier('-');
        case 110: return Cross();
        case 32773: return Label("AVI");
        case 32772: return Label("JPG");
        case 32771: return Label("BMP");
        case 203: return Knob();
        default: return Label("?");
    }
}

std::vector<uint8_t> ButtonPictures(const viewer_skin::ButtonSpec& b) {
    const Rgb key = FromColorref(b.key);
    // Only ids 115 and 203 are ellipses.
    const bool round = b.id == 115 || b.id == 203;
    return ThreeStates([&](State s) {
        Canvas face = DrawButtonFace(b.width, b.height, key, round ? Shape::Ellipse : Shape::RoundRect,
                                     b.height <= 17 ? 4 : 7, s, GlyphOf(b.id));
        // Runs after the glyph is drawn, so the face gradients and the glyph pixels are both
        // adjusted.
        KeepOutOfTolerance(face, key, b.tolerance);
        return face;
    });
}

// Area holds edges, so width and height are right - left and bottom - top.
void Fill(Canvas& c, const viewer_skin::Area& a, Rgb colour) { c.FillRect(a.left, a.top, a.right - a.left, a.bottom - a.top, colour); }

// Two arrows on the background: holding the button on them plays in their direction.
void Jog(Canvas& c, const viewer_skin::Area& a, bool left) {
    // Two triangles, 9 pixels above and below the area's centre, point the jog's way.
    Recess(c, a.left, a.top, a.right - a.left, a.bottom - a.top, 6);
    const double cx = (a.left + a.right) / 2.0, cy = (a.top + a.bottom) / 2.0;
    Triangle(c, cx, cy - 9, 7, left, palette::kAccent);
    Triangle(c, cx, cy + 9, 7, left, palette::kAccent);
}

Canvas Background() {
    // The viewer's background uses the layout's own key colour instead of ConsoleBackground's
    // black.
    const Rgb key = FromColorref(viewer_skin::kBackgroundKey);
    Canvas c(viewer_skin::kWidth, viewer_skin::kHeight, key);
    c.SetKey(key);
    // The same frame and panel as ConsoleBackground, drawn here because this window's key and
    // recess positions differ.
    c.FillRoundRect(0, 0, 800, 600, 18, {84, 90, 100}, {30, 32, 37});
    c.FillRoundRect(2, 2, 796, 596, 16, palette::kPanelTop, palette::kPanelBottom);

    // Video area, the position slider's groove under it.
    Recess(c, 10, 8, 648, 488, 3);
    Fill(c, viewer_skin::kVideoArea, {0, 0, 0});
    c.TextCentred(334, 252, "OPEN A RECORDING", {44, 48, 54}, 3);

    // Right column: title buttons, logo, open, transport, status, speeds, zoom and pictures.
    Recess(c, 668, 8, 126, 488, 8);
    Recess(c, 677, 52, 104, 62, 4);
    c.TextCentred(729, 76, "KOVA", palette::kAccent, 3);
    c.TextCentred(729, 98, "VIEWER", palette::kDimText);
    Jog(c, viewer_skin::kBackwardJog, true);
    Jog(c, viewer_skin::kForwardJog, false);
    // A black 116x35 box above the SPEED label.
    Fill(c, {676, 310, 792, 345}, {0, 0, 0});
    c.TextCentred(731, 348, "SPEED", palette::kDimText);

    // Bottom: position, cameras, layouts, contrast and brightness.
    const auto& pos = viewer_skin::kPositionSlider;
    // The recess reaches 4 pixels beyond the slider at the sides and 3 above and below.
    Recess(c, pos.x - 4, pos.y - 3, pos.width + 8, pos.height + 6, 4);
    Recess(c, 20, 508, 520, 26, 5);
    Recess(c, 24, 536, 510, 54, 7);
    c.Text(594, 510, "CONTRAST", palette::kDimText);
    c.Text(594, 547, "BRIGHTNESS", palette::kDimText);
    return c;
}

// The window icon: a film frame with a play triangle.
Canvas Icon() {
    Canvas c(32, 32, palette::kPanelBottom);
    c.FillRoundRect(0, 0, 32, 32, 6, palette::kPanelTop, palette::kPanelBottom);
    c.FillRoundRect(4, 7, 24, 18, 2, {20, 22, 26}, {20, 22, 26});
    // Five sprocket holes along the top and bottom, at x 6, 11, 16, 21 and 26.
    for (int x = 6; x < 27; x += 5) {
        c.FillRect(x, 8, 3, 2, {200, 204, 210});
        c.FillRect(x, 22, 3, 2, {200, 204, 210});
    }
    Triangle(c, 16.5, 16, 5, false, palette::kAccent);
    return c;
}

// The open dialog's browse button: a small folder, as the OPEN button shows it.
Canvas BrowseIcon() {
    Canvas c(16, 16, {240, 240, 240});
    const Rgb paper{236, 200, 96}, edge{160, 124, 44};
    c.FillRect(2, 2, 6, 3, paper);
    c.FrameRect(2, 2, 6, 3, edge);
    // The body overlaps the tab's lower row, and the line at y 7.5 marks the flap.
    c.FillRoundRect(1, 4, 14, 10, 1.5, paper, {200, 160, 64});
    c.FrameRect(1, 4, 14, 10, edge);
    c.Line(1, 7.5, 15, 7.5, 1, edge);
    return c;
}

}  // namespace

void WriteViewerSkin(const std::string& folder) {
    auto path = [&](int id) { return folder + "/" + std::to_string(id) + ".rgb"; };
    WriteFile(path(viewer_skin::kBackgroundId), Background().Bytes());
    // Button pictures are written under each spec's image id, not its button id.
    for (const auto& b : viewer_skin::kButtons) WriteFile(path(b.image), ButtonPictures(b));
    // Each slider gets a track with groove margin 6 on its own key colour, and a thumb written
    // under its thumbImage id.
    for (const auto* s : {&viewer_skin::kBrightnessSlider, &viewer_skin::kContrastSlider, &viewer_skin::kPositionSlider}) {
        WriteFile(path(s->id), SliderTrack(s->width, s->height, FromColorref(s->key), 6));
        WriteFile(path(s->thumbImage), SliderThumb(s->thumbWidth, s->thumbHeight));
    }
    // The icons go out as PPM files, not .rgb.
    WritePpm(folder + "/viewer128.ppm", Icon());
    WritePpm(folder + "/viewer246.ppm", BrowseIcon());
}

}  // namespace skingen
