/*
 * Generates the monitoring client's main-window skin as <folder>/<id>.rgb files. It writes an
 * 800x600 background built on the shared console, a text banner of the layout's banner size, and
 * three-state pictures for each fixed button and for sixteen channel buttons. Ids and sizes come
 * from the remote_skin layout. The single key colour kKey sits behind every button.
 */
#include "remote_skin.h"

#include <string>
#include <vector>

#include "canvas.h"
#include "monitor/remote_skin_layout.h"
#include "style.h"

namespace skingen {
namespace {

// One key colour for all buttons, taken from the layout's three channels.
const Rgb kKey{remote_skin::kKeyR, remote_skin::kKeyG, remote_skin::kKeyB};

// An empty string tells ButtonPictures to draw a bar instead of text. Any id not listed gets "?".
const char* TextOf(int id) {
    switch (id) {
        case 130: return "X";
        case 141: return "";  // drawn as a bar
        case 135: return "CONNECT";
        case 133: return "DISCONNECT";
        case 132: return "SITE";
        case 240: return "4";
        case 241: return "8";
        case 242: return "13";
        case 243: return "16";
        default: return "?";
    }
}

std::vector<uint8_t> ButtonPictures(const remote_skin::ButtonSpec& b, const std::string& text) {
    // Ids 130 and 141 are ellipses and all others are rounded rectangles of radius 7. Ids 240 to
    // 243 draw their number at scale 2.
    const bool round = b.id == 130 || b.id == 141;
    const int scale = b.id >= 240 && b.id <= 243 ? 2 : 1;
    return ThreeStates([&](State s) {
        return DrawButtonFace(b.width, b.height, kKey, round ? Shape::Ellipse : Shape::RoundRect, 7, s,
                              [&text, scale](Canvas& c, const Ink& ink) {
                                  const double cx = c.width() / 2.0 + ink.dx, cy = c.height() / 2.0 + ink.dy;
                                  // The bar is 12 pixels wide and 4 below centre, the same as the
                                  // server skin's Underscore glyph.
                                  if (text.empty())
                                      c.Line(cx - 6, cy + 4, cx + 6, cy + 4, 2.6, ink.colour);
                                  else
                                      c.TextCentred(static_cast<int>(cx), static_cast<int>(cy), text, ink.colour, scale);
                              });
    });
}

Canvas Background() {
    // The literal coordinates below assume an 800x600 window.
    static_assert(remote_skin::kWidth == 800 && remote_skin::kHeight == 600);
    Canvas c = ConsoleBackground();
    c.TextCentred(332, 251, "NOT CONNECTED", {44, 48, 54}, 3);
    Recess(c, 683, 67, 104, 62, 4);
    c.TextCentred(735, 92, "ZELT", palette::kAccent, 3);
    c.TextCentred(735, 114, "REMOTE", palette::kDimText);
    Recess(c, 675, 430, 99, 70, 3);
    c.FillRect(679, 434, 91, 62, {0, 0, 0});
    c.Text(26, 500, "CHANNELS", palette::kDimText);
    Recess(c, 20, 508, 520, 26, 5);
    Recess(c, 19, 535, 256, 56, 7);
    return c;
}

// The start colour is fully covered by the FillRect that follows, so the whole banner ends up {20,
// 22, 26} with the text centred on it.
Canvas Banner() {
    Canvas c(remote_skin::kBannerWidth, remote_skin::kBannerHeight, {0, 0, 0});
    c.FillRect(0, 0, remote_skin::kBannerWidth, remote_skin::kBannerHeight, {20, 22, 26});
    c.TextCentred(remote_skin::kBannerWidth / 2, remote_skin::kBannerHeight / 2, "MONITORING STATION",
                  palette::kDimText);
    return c;
}

}  // namespace

void WriteRemoteSkin(const std::string& folder) {
    auto path = [&](int id) { return folder + "/" + std::to_string(id) + ".rgb"; };
    WriteFile(path(remote_skin::kBackgroundId), Background().Bytes());
    WriteFile(path(remote_skin::kBannerId), Banner().Bytes());
    for (const auto& b : remote_skin::kFixedButtons) WriteFile(path(b.id), ButtonPictures(b, TextOf(b.id)));
    // Channel buttons are labelled "1" to "16" from their index i, not through TextOf.
    for (int i = 0; i < 16; ++i)
        WriteFile(path(remote_skin::ChannelButton(i).id), ButtonPictures(remote_skin::ChannelButton(i), std::to_string(i + 1)));
}

}  // namespace skingen
