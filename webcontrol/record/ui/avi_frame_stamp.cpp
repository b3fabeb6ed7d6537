#include "webcontrol/record/ui/avi_frame_stamp.h"

#include <algorithm>
#include <cstdio>

#include "lib/snapshot/channel_snapshot.h"
#include "platform/draw/dc.h"
#include "platform/draw/surface.h"
#include "webcontrol/record/avi_recorder.h"

namespace okarin {

namespace {

// The gap kept between a text and the frame's edge, as the name keeps at the left.
constexpr int kEdgeGap = 2;

plat::Font StampFont() {
    plat::Font font;
    font.height = 12;
    return font;
}

// The texts at their nominal places, measured in `dc`'s font, then moved left or up where
// they would run over the frame's right or bottom edge.
std::vector<AviCaption> PlaceCaptions(plat::Dc& dc, const AviFrameSource& source) {
    const plat::SYSTEMTIME& t = source.time;
    char time[48];
    std::snprintf(time, sizeof time, "%04u/%02u/%02u %02u:%02u:%02u  ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    const bool playback = source.mode == 3;
    const plat::COLORREF modeColour = playback ? plat::Rgb(0xFF, 0, 0) : plat::Rgb(0, 0, 0xFF);
    struct Nominal {
        std::string text;
        plat::COLORREF colour;
        int x, y;
    };
    const Nominal nominal[] = {
        {source.cameraName, plat::Rgb(0, 0xFF, 0), 2, 2},
        {time, modeColour, 2, 225},
        {playback ? "Playback" : "Live", modeColour, playback ? 280 : 300, 225},
    };
    std::vector<AviCaption> captions;
    for (const Nominal& n : nominal) {
        const plat::Size size = dc.GetTextExtent(n.text);
        const int x = std::max(0, std::min(n.x, kAviWidth - kEdgeGap - size.cx));
        const int y = std::max(0, std::min(n.y, kAviHeight - size.cy));
        captions.push_back({n.text, n.colour, {x, y, x + size.cx, y + size.cy}});
    }
    return captions;
}

}  // namespace

std::vector<AviCaption> AviCaptions(const AviFrameSource& source) {
    plat::Surface surface(kAviWidth, kAviHeight);
    plat::Dc dc(surface);
    dc.SelectFont(StampFont());
    return PlaceCaptions(dc, source);
}

void StampAviFrame(uint8_t* dib, const AviFrameSource& source) {
    plat::Surface surface(kAviWidth, kAviHeight);
    {
        plat::Dc dc(surface);
        dc.StretchDib({0, 0, kAviWidth, kAviHeight}, kAviWidth, kAviHeight, dib);
        dc.SetBkMode(plat::TRANSPARENT);
        dc.SelectFont(StampFont());
        for (const AviCaption& c : PlaceCaptions(dc, source)) {
            dc.SetTextColor(c.colour);
            dc.TextOut(c.box.left, c.box.top, c.text);
        }
    }
    SurfaceToDib24(surface, dib);
}

}  // namespace okarin
