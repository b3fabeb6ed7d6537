#include "layout_renderer.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "lib/codec/changed_block_rects.h"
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
    ++clears_;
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

std::vector<CLayoutRenderer::OverText> CLayoutRenderer::CellTexts(CCameraChannel& channel, const plat::Rect& r) {
    std::vector<OverText> texts;
    texts.push_back({CellText(channel), {r.left + 4, r.top + 4, r.right, r.bottom}, plat::DT_LEFT | plat::DT_SINGLELINE,
                     kTextGreen, false, {}});
    if (!channel.HasPicture()) return texts;
    if (channel.aviRecorder().recording()) {
        // The record mark blinks from draw to draw.
        const plat::Rect top{r.left + 4, r.top + 4, r.right, r.bottom};
        texts.push_back({"Rec   ", top, plat::DT_RIGHT | plat::DT_SINGLELINE, kTextRed, false, {}});
        channel.blink ^= 1;
        if (channel.blink)
            texts.push_back({"       \u25CF ", top, plat::DT_RIGHT | plat::DT_SINGLELINE, kTextRed, false, {}});
    }
    const bool playback = channel.mode == CCameraChannel::kPlayback;
    const plat::COLORREF colour = playback ? kTextRed : kTextBlue;
    texts.push_back({playback ? "Playback" : "Live", {r.left + 4, r.bottom - 15, r.right - 3, r.bottom},
                     plat::DT_RIGHT | plat::DT_SINGLELINE, colour, true, {}});
    const plat::SYSTEMTIME& st = channel.GetFrameTime();
    char time[40];
    std::snprintf(time, sizeof time, "%04u/%02u/%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    texts.push_back(
        {time, {r.left + 4, r.bottom - 15, r.right, r.bottom}, plat::DT_LEFT | plat::DT_SINGLELINE, colour, true, {}});
    return texts;
}

bool CLayoutRenderer::PlanCell(plat::Dc& dc, CCameraChannel& channel, const CellShown& shown, const plat::Rect& cell,
                               bool framed, std::vector<OverText>& texts) {
    dirty_.clear();
    redraw_.assign(texts.size(), true);
    uint8_t changed[kBlockMapBytes];
    if (shown.channel != channel.index() || !(shown.rect == cell) || shown.clears != clears_ ||
        !channel.ChangedSince(shown.picture, changed))
        return false;
    // The picture is a bottom-up DIB: its first block row is the cell's bottom one.
    uint8_t fromTop[kBlockMapBytes];
    FlipBlockRows(changed, fromTop);
    if (!ChangedBlockRects(cell, PictureWindow{}, fromTop, &dirty_)) return false;
    if (shown.framed || framed) {
        // The frames' ring, two pixels wide.
        const int l = cell.left, t = cell.top, r = cell.right, b = cell.bottom;
        dirty_.insert(dirty_.end(), {plat::Rect{l, t, r, t + 2}, plat::Rect{l, b - 2, r, b},
                                     plat::Rect{l, t + 2, l + 2, b - 2}, plat::Rect{r - 2, t + 2, r, b - 2}});
    }
    // A text drawn last time the same way may stay; the others' ink goes. Where a new text's
    // ink lands is found without drawing it.
    std::vector<bool> kept(shown.texts.size(), false);
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = 0; j < shown.texts.size() && redraw_[i]; ++j)
            if (!kept[j] && texts[i].Same(shown.texts[j])) {
                kept[j] = true;
                redraw_[i] = false;
                texts[i].inked = shown.texts[j].inked;
            }
        if (redraw_[i]) {
            dc.SelectFont(texts[i].timeLine ? TimeLineFont() : CellFont());
            dc.SetTextColor(texts[i].colour);
            texts[i].inked = dc.FrameTextArea(texts[i].text, texts[i].box, texts[i].flags);
        }
    }
    for (size_t j = 0; j < shown.texts.size(); ++j) {
        const plat::Rect gone = shown.texts[j].inked.Intersect(cell);
        if (!kept[j] && !gone.IsEmpty()) dirty_.push_back(gone);
    }
    // A text that stays is drawn again when what is under or over it is: the picture drawn
    // again, or another text drawn again over it (in the order of drawing).
    const auto meets = [](const plat::Rect& a, const plat::Rect& b) { return !a.Intersect(b).IsEmpty(); };
    for (bool more = true; more;) {
        more = false;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (redraw_[i]) continue;
            const plat::Rect& ink = texts[i].inked;
            bool again = std::any_of(dirty_.begin(), dirty_.end(), [&](const plat::Rect& d) { return meets(d, ink); });
            for (size_t k = 0; k < texts.size() && !again; ++k) again = k != i && redraw_[k] && meets(texts[k].inked, ink);
            if (!again) continue;
            redraw_[i] = true;
            dirty_.push_back(ink.Intersect(cell));
            more = true;
        }
    }
    return true;
}

void CLayoutRenderer::DrawCell(CCameraChannel& channel, int cell, plat::Tick now) {
    LayoutModel& layout = session_.layout();
    const CellRect r = LayoutModel::Cell(layout.GetLayout(), cell);
    const int w = r.width(), h = r.height();
    const plat::Rect area{r.left, r.top, r.right, r.bottom};
    CellShown& shown = shown_[static_cast<size_t>(cell)];
    const bool alarm = channel.HasPicture() && channel.IsAlarmActive(now);
    const bool selected = cell == layout.GetSelectedCell(), hover = cell == layout.GetHoverCell();
    const bool framed = channel.HasPicture() && (alarm || selected || hover);
    std::vector<OverText> texts = CellTexts(channel, area);

    std::lock_guard<std::mutex> hold(buffer_.lock());
    plat::Dc dc(buffer_.surface());
    // Every cell of every frame: the picture and the texts go straight into the buffer (the
    // texts rendered once and kept), so no painter is begun for a cell. Where neither the
    // picture nor the texts over it changed since the cell last showed it, it keeps its
    // pixels.
    dc.SetClipRect(area);
    dc.SetBkMode(plat::TRANSPARENT);
    if (!PlanCell(dc, channel, shown, area, framed, texts)) dirty_.assign(1, area);
    plat::Rect touched;
    for (const plat::Rect& d : dirty_) {
        dc.SetClipRect(d);
        dc.StretchDib(area, 320, 240, channel.GetFrame());
        touched = touched.Union(d);
    }
    dc.SetClipRect(area);
    for (size_t i = 0; i <= texts.size(); ++i) {
        // The frames go over the name and under the other texts.
        if (i == 1 && framed) {
            const int l = r.left, t = r.top;
            if (alarm) {
                Frame(dc, l + 1, t + 1, l + w - 2, t + h - 2, kWhite);
                Frame(dc, l, t, l + w - 1, t + h - 1, AlarmFrameIsRed(now) ? kRed : kGreen);
            } else {
                Frame(dc, l + 1, t + 1, l + w - 2, t + h - 2, kWhite);
                if (hover) Frame(dc, l, t, l + w - 1, t + h - 1, kBlue);
                if (selected) Frame(dc, l, t, l + w - 1, t + h - 1, kGreen);
            }
        }
        if (i == texts.size() || !redraw_[i]) continue;
        OverText& t = texts[i];
        dc.SelectFont(t.timeLine ? TimeLineFont() : CellFont());
        dc.SetTextColor(t.colour);
        t.inked = dc.DrawFrameText(t.text, t.box, t.flags);
        touched = touched.Union(t.inked.Intersect(area));
    }
    shown.channel = channel.index();
    shown.rect = area;
    shown.clears = clears_;
    shown.picture = channel.PictureChanges();
    shown.framed = framed;
    shown.texts = std::move(texts);
    buffer_.MarkDirtyLocked(touched);
}

}  // namespace okarin
