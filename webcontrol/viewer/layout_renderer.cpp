#include "layout_renderer.h"

#include <cstdio>
#include <mutex>

#include "platform/draw/dc.h"
#include "webcontrol/record/avi_recorder.h"

namespace okarin {

namespace {

constexpr plat::COLORREF kWhite = plat::Rgb(255, 255, 255);
constexpr plat::COLORREF kGreen = plat::Rgb(0x32, 0xFF, 0x32);
constexpr plat::COLORREF kRed = plat::Rgb(0xFF, 0x32, 0x32);
constexpr plat::COLORREF kBlue = plat::Rgb(0x32, 0x32, 0xFF);
constexpr plat::COLORREF kTextGreen = plat::Rgb(0, 0xFF, 0);
constexpr plat::COLORREF kTextRed = plat::Rgb(0xFF, 0, 0);
constexpr plat::COLORREF kTextBlue = plat::Rgb(0, 0, 0xFF);

// A one-pixel frame through the corners (l, t) and (r, b), both included.
void Frame(plat::Dc& dc, int l, int t, int r, int b, plat::COLORREF colour) {
    dc.FrameRect({l, t, r + 1, b + 1}, colour);
}

}  // namespace

// The cells' 13-pixel face averages 5 pixels a character. The face it maps to is wider, so it
// is narrowed to that: otherwise the frame time runs into the "Live" or "Playback" label in
// a 160-pixel cell.
plat::Font CLayoutRenderer::CellFont() { return plat::Font{"Microsoft Sans Serif", 13, 5, 400}; }

// The frame time and the mode label share the cell's bottom line in the same face.
plat::Font CLayoutRenderer::TimeLineFont() { return CellFont(); }

std::string CLayoutRenderer::CellText(CCameraChannel& channel) {
    switch (channel.status) {
    case CCameraChannel::kNoCamera: return "No Camera";
    case CCameraChannel::kLoginRefused: return "Password Error";
    case CCameraChannel::kNoReply: return "Connect Failed";
    default: return channel.GetName();
    }
}

void CLayoutRenderer::Clear() {
    std::lock_guard<std::mutex> hold(buffer_.lock());
    plat::Dc dc(buffer_.surface());
    dc.FillSolidRect({0, 0, 640, 480}, 0);
    buffer_.MarkDirtyLocked({0, 0, 640, 480});
}

void CLayoutRenderer::DrawChannel(int channel) {
    const plat::Tick now = plat::TickCount();
    LayoutModel& layout = session_.layout();
    if (channel >= 0 && channel < CViewerSession::kChannels) {
        CCameraChannel& ch = session_.GetChannel(channel);
        for (int c = 0; c < layout.CellCount(); ++c)
            if (layout.GetCellCamera(c) == channel) DrawCell(ch, c, now);
    }
    layout.StepSequence(now);
}

void CLayoutRenderer::DrawCell(CCameraChannel& channel, int cell, plat::Tick now) {
    LayoutModel& layout = session_.layout();
    const CellRect r = LayoutModel::Cell(layout.GetLayout(), cell);
    const int w = r.width(), h = r.height();
    std::lock_guard<std::mutex> hold(buffer_.lock());
    plat::Dc dc(buffer_.surface());
    // Every cell of every frame: the picture and the texts go straight into the buffer (the
    // texts rendered once and kept), so no painter is begun for a cell.
    dc.SetClipRect({r.left, r.top, r.right, r.bottom});
    dc.StretchDib({r.left, r.top, r.right, r.bottom}, 320, 240, channel.GetFrame());
    dc.SetBkMode(plat::TRANSPARENT);
    dc.SelectFont(CellFont());
    dc.SetTextColor(kTextGreen);
    dc.DrawFrameText(CellText(channel), {r.left + 4, r.top + 4, r.right, r.bottom}, plat::DT_LEFT | plat::DT_SINGLELINE);
    if (channel.HasPicture()) {
        const int l = r.left, t = r.top;
        if (channel.IsAlarmActive(now)) {
            Frame(dc, l + 1, t + 1, l + w - 2, t + h - 2, kWhite);
            Frame(dc, l, t, l + w - 1, t + h - 1, AlarmFrameIsRed(now) ? kRed : kGreen);
        } else if (cell == layout.GetSelectedCell() || cell == layout.GetHoverCell()) {
            Frame(dc, l + 1, t + 1, l + w - 2, t + h - 2, kWhite);
            if (cell == layout.GetHoverCell()) Frame(dc, l, t, l + w - 1, t + h - 1, kBlue);
            if (cell == layout.GetSelectedCell()) Frame(dc, l, t, l + w - 1, t + h - 1, kGreen);
        }
        if (channel.aviRecorder().recording()) {
            // The record mark blinks from draw to draw.
            const plat::Rect top{r.left + 4, r.top + 4, r.right, r.bottom};
            dc.SetTextColor(kTextRed);
            dc.DrawFrameText("Rec   ", top, plat::DT_RIGHT | plat::DT_SINGLELINE);
            channel.blink ^= 1;
            if (channel.blink) dc.DrawFrameText("       \u25CF ", top, plat::DT_RIGHT | plat::DT_SINGLELINE);
        }
        const bool playback = channel.mode == CCameraChannel::kPlayback;
        dc.SelectFont(TimeLineFont());
        dc.SetTextColor(playback ? kTextRed : kTextBlue);
        dc.DrawFrameText(playback ? "Playback" : "Live", {r.left + 4, r.bottom - 15, r.right - 3, r.bottom},
                    plat::DT_RIGHT | plat::DT_SINGLELINE);
        const plat::SYSTEMTIME& st = channel.GetFrameTime();
        char text[40];
        std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                      st.wMinute, st.wSecond);
        dc.DrawFrameText(text, {r.left + 4, r.bottom - 15, r.right, r.bottom}, plat::DT_LEFT | plat::DT_SINGLELINE);
    }
    buffer_.MarkDirtyLocked({r.left, r.top, r.right, r.bottom});
}

}  // namespace okarin
