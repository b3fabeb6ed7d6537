#include "webcontrol/record/ui/avi_frame_stamp.h"

#include <cstdio>

#include "lib/snapshot/channel_snapshot.h"
#include "platform/draw/dc.h"
#include "platform/draw/surface.h"
#include "webcontrol/record/avi_recorder.h"

namespace okarin {

void StampAviFrame(uint8_t* dib, const AviFrameSource& source) {
    const plat::SYSTEMTIME& t = source.time;
    char time[48];
    std::snprintf(time, sizeof time, "%04u/%02u/%02u %02u:%02u:%02u  ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    plat::Surface surface(kAviWidth, kAviHeight);
    {
        plat::Dc dc(surface);
        dc.StretchDib({0, 0, kAviWidth, kAviHeight}, kAviWidth, kAviHeight, dib);
        dc.SetBkMode(plat::TRANSPARENT);
        plat::Font font;
        font.height = 12;
        dc.SelectFont(font);
        dc.SetTextColor(plat::Rgb(0, 0xFF, 0));
        dc.TextOut(2, 2, source.cameraName);
        const bool playback = source.mode == 3;
        dc.SetTextColor(playback ? plat::Rgb(0xFF, 0, 0) : plat::Rgb(0, 0, 0xFF));
        dc.TextOut(2, 225, time);
        if (playback)
            dc.TextOut(280, 225, "Playback");
        else
            dc.TextOut(300, 225, "Live");
    }
    SurfaceToDib24(surface, dib);
}

}  // namespace okarin
