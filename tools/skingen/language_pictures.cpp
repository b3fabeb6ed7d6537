#include "language_pictures.h"

#include <stdexcept>
#include <string>

#include "canvas.h"
#include "style.h"

namespace skingen {
namespace {

// A camera lens with a recording dot.
void Lens(Canvas& c, double cx, double cy, double r) {
    c.FillEllipse(cx, cy, r, r, {120, 128, 140}, {40, 44, 50});
    c.FillEllipse(cx, cy, r * 0.78, r * 0.78, {20, 22, 26}, {20, 22, 26});
    c.FillEllipse(cx, cy, r * 0.55, r * 0.55, {40, 90, 140}, {20, 40, 70});
    c.FillEllipse(cx - r * 0.18, cy - r * 0.18, r * 0.16, r * 0.16, {200, 230, 250}, {200, 230, 250});
}

Canvas Icon() {
    Canvas c(32, 32, {36, 39, 45});
    c.FillRoundRect(0, 0, 32, 32, 6, palette::kPanelTop, palette::kPanelBottom);
    Lens(c, 16, 16, 12);
    c.FillEllipse(26, 6, 3.5, 3.5, palette::kRed, {170, 40, 36});
    return c;
}

// Text that must be read whole: a picture that would cut it stops the build.
void WholeText(Canvas& c, int x, int y, const std::string& text, Rgb colour, int scale) {
    constexpr int kMargin = 12;
    if (x + Canvas::TextWidth(text, scale) > c.width() - kMargin)
        throw std::runtime_error("text does not fit the picture: " + text);
    c.Text(x, y, text, colour, scale);
}

Canvas Splash() {
    constexpr int kWidth = 440, kHeight = 240;
    Canvas c(kWidth, kHeight, palette::kPanelBottom);
    c.GradientRect(0, 0, kWidth, kHeight, palette::kPanelTop, {22, 24, 28});
    c.FrameRect(0, 0, kWidth, kHeight, {96, 104, 116});
    Lens(c, 80, 110, 48);
    WholeText(c, 150, 70, "KOVA", palette::kAccent, 8);
    WholeText(c, 152, 146, "DIGITAL VIDEO RECORDER", palette::kText, 2);
    c.FillEllipse(158, 200, 4, 4, palette::kRed, {170, 40, 36});
    WholeText(c, 168, 197, "STARTING...", palette::kDimText, 1);
    return c;
}

// The voice clip dialog's button images in one strip of 16-pixel squares: play, stop,
// record, save. Pure red is the transparent colour, so the shapes are drawn with whole
// pixels only (no blended edges that would show as a red fringe).
Canvas ClipButtonStrip() {
    const Rgb transparent{255, 0, 0};
    Canvas c(64, 16, transparent);
    const Rgb green{40, 140, 60}, dark{50, 50, 50}, recordRed{180, 30, 30}, blue{50, 90, 160}, paper{235, 235, 235};
    for (int row = 0; row < 10; ++row) {  // play: a triangle pointing right
        const int half = row < 5 ? row : 9 - row;
        c.FillRect(5, 3 + row, 2 * half + 1, 1, green);
    }
    c.FillRect(16 + 4, 4, 8, 8, dark);  // stop: a square
    for (int row = 0; row < 8; ++row) {  // record: a round dot
        static const int kHalfWidths[8] = {2, 3, 4, 4, 4, 4, 3, 2};
        c.FillRect(32 + 8 - kHalfWidths[row], 4 + row, 2 * kHalfWidths[row], 1, recordRed);
    }
    c.FillRect(48 + 3, 3, 10, 10, blue);  // save: a disk with its label
    c.FillRect(48 + 5, 3, 6, 4, paper);
    c.FillRect(48 + 5, 9, 6, 4, dark);
    return c;
}

}  // namespace

// Small button icons of the setup screens: add (a plus), remove (a minus), edit (a pencil),
// move up and move down (arrows), browse (three dots).
Canvas ButtonIcon(char kind) {
    Canvas c(16, 16, {240, 240, 240});
    const Rgb green{40, 140, 60}, red{190, 50, 40}, blue{50, 90, 160};
    if (kind == '+') {
        c.FillRect(3, 7, 10, 2, green);
        c.FillRect(7, 3, 2, 10, green);
    } else if (kind == '-') {
        c.FillRect(3, 7, 10, 2, red);
    } else if (kind == '^' || kind == 'v') {
        const bool up = kind == '^';
        c.FillRect(7, up ? 6 : 3, 2, 7, blue);
        for (int row = 0; row < 5; ++row) c.FillRect(3 + row, up ? 6 - row : 9 + row, 10 - 2 * row, 1, blue);
    } else if (kind == '.') {
        for (int x : {3, 7, 11}) c.FillRect(x, 10, 2, 2, {40, 40, 40});
    } else {
        c.Line(4, 12, 12, 4, 2.5, blue);
        c.Line(3, 13, 4.5, 11.5, 1.5, {40, 40, 40});
    }
    return c;
}

void WriteLanguagePictures(const std::string& folder) {
    WritePpm(folder + "/icon128.ppm", Icon());
    WritePpm(folder + "/splash101.ppm", Splash());
    WritePpm(folder + "/icon152.ppm", ButtonIcon('-'));
    WritePpm(folder + "/icon153.ppm", ButtonIcon('+'));
    WritePpm(folder + "/icon154.ppm", ButtonIcon('/'));
    WritePpm(folder + "/icon149.ppm", ButtonIcon('v'));
    WritePpm(folder + "/icon150.ppm", ButtonIcon('^'));
    WritePpm(folder + "/icon148.ppm", ButtonIcon('.'));
    WritePpm(folder + "/bitmap129.ppm", ClipButtonStrip());
}

}  // namespace skingen
