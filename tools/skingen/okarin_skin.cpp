/*
 * Generates the browser control viewer's skin as <folder>/<id>.rgb files: one 800x600 background
 * and, for each button, its three state pictures drawn by the shared style painter. Button ids,
 * sizes and key colours come from the okarin_skin layout tables. The static_assert in Background
 * ties the literal coordinates drawn here to that layout. Buttons get a text label picked by id or
 * a camera number. The speed slider's pictures are the server skin's, taken unchanged.
 */
#include "okarin_skin.h"

#include <string>
#include <vector>

#include "canvas.h"
#include "server_skin.h"
#include "style.h"
#include "webcontrol/viewer/viewer_skin_layout.h"

namespace skingen {
namespace {

// The table's key colours are as the buttons take them: 0x00BBGGRR.
Rgb KeyOf(uint32_t colour) {
    // The low byte is red and the top byte is ignored: 0x00203040 gives r 0x40, g 0x30, b 0x20.
    return {static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
            static_cast<uint8_t>((colour >> 16) & 0xFF)};
}

// Ids that share a meaning share a label: 250 and 258 give "?", 252 and 260 "REC", 256 and 259
// "HLD". Any id not listed also falls back to "?", so an unexpected button still gets a face
// instead of failing.
const char* LabelOf(int id) {
    switch (id) {
        case 219: return "1";
        case 220: return "4";
        case 221: return "6";
        case 222: return "8";
        case 223: return "9";
        case 224: return "10";
        case 225: return "13";
        case 226: return "16";
        case 227: return "FS";
        case 228: return "SEQ";
        case 245: return "X";
        case 246: return "MIN";
        case 247: return "STOP";
        case 248: return "RUN";
        case 249: return "AUD";
        case 250: case 258: return "?";
        case 251: return "SRV";
        case 252: case 260: return "REC";
        case 255: return "REV";
        case 256: case 259: return "HLD";
        case 257: return "FWD";
        case 261: return "PLAY";
        case 237: return "UL";
        case 241: return "UP";
        case 242: return "UR";
        case 235: return "L";
        case 238: return "O";
        case 239: return "R";
        case 236: return "DL";
        case 234: return "DN";
        case 240: return "DR";
        case 243: return "ZOOM +";
        case 244: return "ZOOM -";
        case 233: return "CAM";
        case 290: return "ADDRESS";
        default: return "?";
    }
}

// A button is an ellipse when its key equals kPad or its id is 238; every other button is a
// rounded rectangle of radius 6. The label is centred and shifted by the ink offset, so the
// pressed face's text moves by one pixel.
std::vector<uint8_t> Pictures(const okarin_skin::ButtonSpec& b, const std::string& label) {
    const bool pad = b.key == okarin_skin::kPad || b.id == 238;
    return ThreeStates([&](State s) {
        return DrawButtonFace(b.width, b.height, KeyOf(b.key), pad ? Shape::Ellipse : Shape::RoundRect, 6, s,
                              [&label](Canvas& c, const Ink& ink) {
                                  c.TextCentred(c.width() / 2 + ink.dx, c.height() / 2 + ink.dy, label, ink.colour);
                              });
    });
}

Canvas Background() {
    // Every literal position below assumes this window size and video origin, so a layout change
    // stops compilation here instead of writing misplaced marks.
    static_assert(okarin_skin::kWidth == 800 && okarin_skin::kHeight == 600 && okarin_skin::kVideoX == 12 &&
                  okarin_skin::kVideoY == 11);
    Canvas c = ConsoleBackground();
    // The About area: a click there shows the control's About box.
    Recess(c, 679, 59, 96, 54, 4);
    c.TextCentred(727, 80, "OKARIN", palette::kAccent, 2);
    c.TextCentred(727, 101, "WEB VIEWER", palette::kDimText);
    c.TextCentred(731, 150, "LIVE", palette::kDimText);
    c.TextCentred(731, 268, "PLAYBACK", palette::kDimText);
    // The clock's date and time boxes.
    Recess(c, 678, 406, 100, 55, 3);
    // The fill differs by one blue step from the black key that ConsoleBackground sets, so the
    // clock box is not painted in the key colour.
    c.FillRect(682, 410, 91, 47, {0, 0, 1});
    // The camera row, layout row, pad and speed slot come from the server skin's painter, so both
    // consoles share the same bottom.
    DrawBottomConsole(c);
    return c;
}

}  // namespace

void WriteOkarinSkin(const std::string& folder) {
    // Each picture goes to <folder>/<id>.rgb, with the id written in decimal.
    auto path = [&](int id) { return folder + "/" + std::to_string(id) + ".rgb"; };
    WriteFile(path(okarin_skin::kBackgroundId), Background().Bytes());
    for (const auto& b : okarin_skin::kFixedButtons) WriteFile(path(b.id), Pictures(b, LabelOf(b.id)));
    // The 16 camera buttons are labelled "1" to "16" from their index n, not through LabelOf.
    for (int n = 0; n < 16; ++n)
        WriteFile(path(okarin_skin::CameraButton(n).id), Pictures(okarin_skin::CameraButton(n), std::to_string(n + 1)));
    // The eight layout buttons are labelled by id through LabelOf.
    for (int n = 0; n < 8; ++n) {
        const auto b = okarin_skin::LayoutButton(n);
        WriteFile(path(b.id), Pictures(b, LabelOf(b.id)));
    }
    // Track and thumb are the server's fixed 76x11 and 12x11 pictures on its slider key colour.
    WriteFile(path(okarin_skin::kTrackId), SliderTrack());
    WriteFile(path(okarin_skin::kThumbId), SliderThumb());
}

}  // namespace skingen
