/*
 * Turns a frame range of a recording into video frames. Each frame is read into a pane-sized
 * buffer, enlarged and captioned by RenderPanePicture, and handed to the writer bottom-up.
 */
#include "viewer/commands/avi_frames.h"

#include <cstdio>
#include <vector>

#include "lib/dayfiles/qd10_reader.h"
#include "platform/video/video_writer.h"
#include "viewer/commands/pane_snapshot.h"

std::string AviFrameCaption(const plat::SYSTEMTIME& time, const std::string& label) {
    char text[64];
    // Each modulo keeps its field within its printed width, so the date part always fits the
    // buffer; for example, year 12026 prints as 2026.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d  ", time.wYear % 10000, time.wMonth % 100,
                  time.wDay % 100, time.wHour % 100, time.wMinute % 100, time.wSecond % 100);
    return std::string(text) + "(" + label + ")";
}

AviFramesEnd WriteAviFrames(CQd10Reader& reader, int first, int end, const std::string& label,
                            plat::VideoWriter& writer, const std::function<bool(int written)>& progress) {
    // One pane's 320x240 RGB picture is 230400 bytes, and it is reused for every frame.
    std::vector<uint8_t> picture(320 * 240 * 3);
    int written = 0;
    for (int t = first; t < end; ++t) {
        FrameInfo info{};
        if (reader.ReadFrame(t, &info, picture.data()) && reader.PictureDecoded()) {
            const std::vector<uint8_t> frame =
                RenderPanePicture(picture.data(), info.width, info.height, AviFrameCaption(info.time, label));
            if (!writer.WriteFrame(frame.data(), frame.size(), plat::RowOrder::BottomUp)) return AviFramesEnd::kWriteFailed;
            ++written;
        }
        // Progress is asked after every index, even a skipped one, so an export of unreadable
        // frames can still be stopped.
        if (progress && !progress(written)) return AviFramesEnd::kStopped;
    }
    return AviFramesEnd::kDone;
}
