#include "notice_pictures.h"

#include "canvas.h"
#include "style.h"

namespace skingen {
namespace {

// A bell on a rounded panel; `ringing` turns the panel red and adds the swing lines, so the
// two icons differ at a glance even at 16 pixels.
Canvas Bell(bool ringing) {
    Canvas c(32, 32, palette::kPanelBottom);
    const Rgb top = ringing ? palette::kRed : palette::kPanelTop;
    const Rgb bottom = ringing ? Rgb{150, 36, 32} : palette::kPanelBottom;
    c.FillRoundRect(0, 0, 32, 32, 6, top, bottom);
    const Rgb gold{238, 196, 74}, shade{176, 132, 40};
    c.FillPolygon({{16, 6}, {22, 10}, {23, 20}, {26, 23}, {6, 23}, {9, 20}, {10, 10}}, shade);
    c.FillPolygon({{16, 7}, {21, 11}, {22, 20}, {24, 22}, {8, 22}, {10, 20}, {11, 11}}, gold);
    c.FillEllipse(16, 5, 2, 2, gold, shade);
    c.FillEllipse(16, 25.5, 2.5, 2.5, gold, shade);
    if (ringing) {
        const Rgb white{250, 250, 250};
        c.Line(4, 9, 7, 13, 1.5, white);
        c.Line(28, 9, 25, 13, 1.5, white);
        c.Line(3, 15, 6, 17, 1.5, white);
        c.Line(29, 15, 26, 17, 1.5, white);
    }
    return c;
}

}  // namespace

void WriteNoticePictures(const std::string& folder) {
    WritePpm(folder + "/notice128.ppm", Bell(false));
    WritePpm(folder + "/notice130.ppm", Bell(true));
}

}  // namespace skingen
