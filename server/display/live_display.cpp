/*
 * Lays out camera channels in a 640x480 area under eight fixed layouts and draws their frames into
 * a shared back buffer. A static table gives each layout's cell rectangles, and a per-layout cell
 * map says which channel each cell shows. Every method that reads or changes the map, mode,
 * selection or cycle state takes the back buffer's mutex. Drawing reads each camera's look outside
 * that lock, then takes it to stretch the frame, draw borders and outlined texts, and mark the
 * cell dirty. Auto-cycling rides on DrawChannel: each call checks whether the interval has passed
 * and, if so, refills every layout and blacks out empty cells.
 */
#include "server/display/live_display.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "platform/base/text.h"
#include "platform/base/tick.h"
#include "platform/draw/back_buffer.h"
#include "platform/draw/dc.h"
#include "lib/persistence/blob.h"
#include "server/channels/channel_bank.h"

namespace {

// Cells per mode, indexed like the mode: mode 0 has 16, mode 7 the single cell. Each count must
// match the rectangles MakeCellTable fills for that mode. Entries past the count stay empty
// rectangles, and every reader loops only up to the count.
constexpr int kCellCounts[CLiveDisplay::kModes] = {16, 13, 10, 9, 8, 6, 4, 1};

using CellTable = std::array<std::array<plat::Rect, CLiveDisplay::kMaxCells>, CLiveDisplay::kModes>;

// Eight 160x120 cells in two rows from `top`, at x = 0, 160, 320, 480.
void SmallRows(CellTable& t, int mode, int firstCell, int top) {
    for (int k = 0; k < 8; ++k) {
        const int x = (k % 4) * 160, y = top + (k / 4) * 120;
        t[mode][firstCell + k] = {x, y, x + 160, y + 120};
    }
}

// Every mode's rectangles tile the whole 640x480 area. Mode 1, for one, is a 320x240 cell at top
// left, four 160x120 cells beside it and eight more in the two rows from y = 240: 1 + 4 + 8 = 13
// cells. Mode 3 splits the width 212, 216 and 212 so the columns end exactly at 640.
CellTable MakeCellTable() {
    CellTable t{};
    for (int i = 0; i < 16; ++i) t[0][i] = {(i % 4) * 160, (i / 4) * 120, (i % 4) * 160 + 160, (i / 4) * 120 + 120};
    t[1][0] = {0, 0, 320, 240};
    t[1][1] = {320, 0, 480, 120};
    t[1][2] = {480, 0, 640, 120};
    t[1][3] = {320, 120, 480, 240};
    t[1][4] = {480, 120, 640, 240};
    SmallRows(t, 1, 5, 240);
    t[2][0] = {0, 0, 320, 240};
    t[2][1] = {320, 0, 640, 240};
    SmallRows(t, 2, 2, 240);
    const int cols[] = {0, 212, 428, 640}, rows[] = {0, 160, 320, 480};
    for (int i = 0; i < 9; ++i) t[3][i] = {cols[i % 3], rows[i / 3], cols[i % 3 + 1], rows[i / 3 + 1]};
    t[4][0] = {0, 0, 480, 360};
    t[4][1] = {480, 0, 640, 120};
    t[4][2] = {480, 120, 640, 240};
    t[4][3] = {480, 240, 640, 360};
    for (int k = 0; k < 4; ++k) t[4][4 + k] = {k * 160, 360, k * 160 + 160, 480};
    t[5][0] = {0, 0, 428, 320};
    t[5][1] = {428, 0, 640, 160};
    t[5][2] = {428, 160, 640, 320};
    t[5][3] = {0, 320, 212, 480};
    t[5][4] = {212, 320, 428, 480};
    t[5][5] = {428, 320, 640, 480};
    for (int i = 0; i < 4; ++i) t[6][i] = {(i % 2) * 320, (i / 2) * 240, (i % 2) * 320 + 320, (i / 2) * 240 + 240};
    t[7][0] = {0, 0, 640, 480};
    return t;
}

// Built once, on first use; a function-local static is initialised only once even when several
// drawing threads arrive together.
const CellTable& Cells() {
    static const CellTable table = MakeCellTable();
    return table;
}

// Milliseconds from `earlier` to `later`; negative when `later` is the older tick.
int32_t TicksFrom(int earlier, int later) {
    return plat::TickDiff(static_cast<plat::Tick>(later), static_cast<plat::Tick>(earlier));
}

const plat::Font& NameFont() {
    static const plat::Font font{"Microsoft Sans Serif", 13, 0, 400};
    return font;
}

// The recording mark, at the name's size wherever it is drawn.
const plat::Font& RecordingFont() {
    static const plat::Font font{"DejaVu Sans Mono", 13, 0, 400};
    return font;
}

// The recording caption's sizes, largest first: in a small cell it takes a smaller one before
// it takes room from the camera's name.
constexpr int kCaptionSizes[] = {13, 12, 11, 10, 9};
// Index 0 is the largest size; the fonts are built once, on first use.
const plat::Font& CaptionFont(size_t i) {
    static const std::array<plat::Font, std::size(kCaptionSizes)> fonts = [] {
        std::array<plat::Font, std::size(kCaptionSizes)> f;
        for (size_t k = 0; k < f.size(); ++k) f[k] = {"DejaVu Sans", kCaptionSizes[k], 0, 400};
        return f;
    }();
    return fonts[i];
}

// Pixels between the name, the recording caption and the recording mark.
constexpr int kCaptionGap = 4;

// Characters of a camera's name every cell shows whole ("CH12", or "Lobby " of a longer one):
// the one thing that tells the cameras apart.
constexpr size_t kNameKeeps = 6;

// The first `count` characters of UTF-8 `text`.
std::string FirstCharacters(const std::string& text, size_t count) {
    // Each pass steps over one lead byte and then over the continuation bytes (10xxxxxx) after it,
    // so the cut never splits a character. For "Lobby Camera" and 6 it stops after the space and
    // returns "Lobby ". A shorter text comes back whole.
    size_t end = 0;
    for (size_t n = 0; end < text.size() && n < count; ++n)
        do ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);
    return text.substr(0, end);
}

// `text` without the spaces it ends in.
std::string TrimmedRight(const std::string& text) { return text.substr(0, text.find_last_not_of(' ') + 1); }

// The longest start of `text` (whole characters) no wider than `room` in the selected font.
std::string FittedText(plat::Dc& dc, const std::string& text, int room) {
    // Shortens from the end and measures again until the text fits. A room below zero, or one too
    // small for even the first character, leaves an empty string.
    std::string fitted = text;
    while (!fitted.empty() && dc.GetTextExtent(fitted).cx > room)
        fitted.resize(plat::Utf8PrefixLength(fitted, fitted.size() - 1));
    return fitted;
}

}  // namespace

// What a cell shows of its camera besides the picture, read from the camera before the
// display lock is taken.
struct CLiveDisplay::Look {
    // False for a disabled camera; DrawAll then paints the cell black instead of drawing a frame.
    bool valid = false;
    std::string name;
    plat::COLORREF colour = 0;
    // Set only when the alarm is active and the camera asks for a border.
    bool alarm = false;
    const char* recording = nullptr;  // "Full Time Rec   " or "Dyn Rec   ", or none
    // True only in alternate 512 ms halves while the camera records, so the mark blinks.
    bool recordingMark = false;
};

CLiveDisplay::CLiveDisplay(CChannelBank& channels, plat::BackBuffer& buffer)
    : m_channels(channels), m_buffer(buffer), m_lock(buffer.lock()) {
    // The cycle clock starts at construction, so the first auto-cycle step comes a full interval
    // later.
    m_nLastAutoCycle = static_cast<int>(plat::TickCount());
    std::lock_guard<std::mutex> l(m_lock);
    AssignChannelsLocked(0);
}

CLiveDisplay::~CLiveDisplay() = default;

int CLiveDisplay::Load(const uint8_t* data, size_t size) {
    // All six values are read into locals first, so a short or failed blob returns 0 and leaves
    // the display unchanged. The cell map is not in the blob and stays as it was.
    BlobReader r(data, size);
    int cycle = 0, interval = 0, mode = 0, previous = 0, user = 0, zoom = 0;
    r.ReadIntClamped(cycle, 0, 1);
    r.ReadIntClamped(interval, 0, kMaxAutoCycleSeconds);
    r.ReadIntClamped(mode, 0, kModes - 1);
    r.ReadIntClamped(previous, 0, kModes - 1);
    r.ReadIntClamped(user, 0, kModes - 1);
    r.ReadIntClamped(zoom, 0, 1);
    if (!r.ok()) return 0;
    std::lock_guard<std::mutex> l(m_lock);
    m_bAutoCycle = cycle;
    m_nAutoCycleInterval = interval;
    m_nMode = mode;
    m_nPreviousMode = previous;
    m_nUserMode = user;
    m_bZoom = zoom;
    // The selection and the hover cell must lie within the loaded mode. A cell beyond it falls
    // back to cell 0, for example cell 12 when mode 6 has 4 cells.
    if (m_nSelectedCell >= kCellCounts[mode]) m_nSelectedCell = 0;
    if (m_nHoverCell >= kCellCounts[mode]) m_nHoverCell = 0;
    return static_cast<int>(r.offset());
}

int CLiveDisplay::Save(uint8_t* data, size_t capacity) {
    BlobWriter w(data, capacity);
    std::lock_guard<std::mutex> l(m_lock);
    // Writes in the same order that Load reads. Returns 0 when the capacity cannot take all six.
    for (int v : {m_bAutoCycle, m_nAutoCycleInterval, m_nMode, m_nPreviousMode, m_nUserMode, m_bZoom}) w.WriteInt(v);
    return w.ok() ? static_cast<int>(w.offset()) : 0;
}

int CLiveDisplay::CellCount(int mode) { return ValidMode(mode) ? kCellCounts[mode] : 0; }

plat::Rect CLiveDisplay::CellRect(int mode, int cell) {
    if (!ValidMode(mode) || cell < 0 || cell >= kCellCounts[mode]) return {};
    return Cells()[mode][cell];
}

int CLiveDisplay::CellAt(int x, int y) const {
    std::lock_guard<std::mutex> l(m_lock);
    // Scans the current mode's cells in order and returns the first whose rectangle contains the
    // point.
    for (int i = 0; i < kCellCounts[m_nMode]; ++i)
        if (Cells()[m_nMode][i].Contains({x, y})) return i;
    return -1;
}

int CLiveDisplay::GetCellChannel(int cell) const {
    std::lock_guard<std::mutex> l(m_lock);
    return cell >= 0 && cell < kCellCounts[m_nMode] ? m_cellMap[m_nMode][cell] : -1;
}

int CLiveDisplay::AssignCell(int cell, int channel) {
    std::lock_guard<std::mutex> l(m_lock);
    // A channel of -1 is allowed and empties the cell; any other value must name one of the bank's
    // cameras.
    if (cell < 0 || cell >= kCellCounts[m_nMode] || channel < -1 || channel >= CChannelBank::kCameras) return 0;
    int old = 0;
    // Marking a new channel shown returns that channel's previous flag. Emptying a cell unmarks
    // the channel it held and returns that channel's flag. Emptying an already empty cell returns
    // 0.
    if (channel >= 0)
        old = m_channels.SetChannelShown(channel, 1);
    else if (m_cellMap[m_nMode][cell] >= 0)
        old = m_channels.SetChannelShown(m_cellMap[m_nMode][cell], 0);
    m_cellMap[m_nMode][cell] = channel;
    return old;
}

bool CLiveDisplay::SwapCells(int a, int b) {
    std::lock_guard<std::mutex> l(m_lock);
    const int n = kCellCounts[m_nMode];
    if (a < 0 || a >= n || b < 0 || b >= n) return false;
    auto& map = m_cellMap[m_nMode];
    // Both cells must show a channel. A swap involving an empty cell is refused, returns false and
    // leaves the map unchanged.
    if (map[a] < 0 || map[b] < 0) return false;
    std::swap(map[a], map[b]);
    return true;
}

int CLiveDisplay::SetSelectedCell(int cell) {
    std::lock_guard<std::mutex> l(m_lock);
    // Stores the cell as given and returns the previous one. SetMode and Load pull it back to 0
    // when a mode has fewer cells.
    return std::exchange(m_nSelectedCell, cell);
}

int CLiveDisplay::GetSelectedCell() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_nSelectedCell;
}

int CLiveDisplay::SetHoverCell(int cell) {
    std::lock_guard<std::mutex> l(m_lock);
    // Works like SetSelectedCell, for the cell under the pointer.
    return std::exchange(m_nHoverCell, cell);
}

int CLiveDisplay::GetHoverCell() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_nHoverCell;
}

int CLiveDisplay::GetMode() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_nMode;
}

int CLiveDisplay::GetPreviousMode() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_nPreviousMode;
}

void CLiveDisplay::SetMode(int mode) {
    if (!ValidMode(mode)) return;
    std::lock_guard<std::mutex> l(m_lock);
    if (mode != m_nMode) m_nPreviousMode = m_nMode;
    if (mode == m_nPreviousMode) return;
    // The mode being left is kept because the one-cell switch below reads the selected cell's
    // channel from it.
    const int old = m_nMode;
    m_nMode = mode;
    // When going to the one-cell mode, the selection is kept for now: it still indexes the old
    // mode's cells and picks the channel below.
    if (mode != kOneCellMode && m_nSelectedCell >= kCellCounts[mode]) m_nSelectedCell = 0;
    if (m_nHoverCell >= kCellCounts[mode]) m_nHoverCell = 0;
    if (mode == kOneCellMode) {
        // Example: leaving mode 0 with cell 5 selected and showing channel 9 puts channel 9 in the
        // single cell. An empty selected cell gives channel 0. The selection then becomes that
        // single cell.
        const int selected = m_nSelectedCell >= 0 && m_nSelectedCell < kCellCounts[old] ? m_nSelectedCell : 0;
        const int channel = m_cellMap[old][selected];
        m_cellMap[kOneCellMode][0] = channel >= 0 ? channel : 0;
        m_nSelectedCell = 0;
    }
}

void CLiveDisplay::ResetCellChannels() {
    std::lock_guard<std::mutex> l(m_lock);
    // A cell that shows a channel keeps a picture only while that channel is marked shown; it
    // then returns to its own channel, as does an empty cell whose channel is marked shown.
    auto shown = [this](int channel) {
        // A negative channel, or one for which the bank returns no camera, counts as not shown.
        const CCamera* camera = channel >= 0 ? m_channels.GetCamera(channel) : nullptr;
        return camera && camera->IsShown();
    };
    for (int i = 0; i < kCellCounts[m_nMode]; ++i) {
        int& cell = m_cellMap[m_nMode][i];
        // An empty cell is judged by its own number. Example: cell 2 showing channel 7, with 7
        // marked shown, now shows channel 2. Cell 3, empty and with channel 3 not shown, stays
        // empty.
        const int judged = cell >= 0 ? cell : i;
        cell = shown(judged) ? i : -1;
    }
}

void CLiveDisplay::AssignChannels(int first) {
    std::lock_guard<std::mutex> l(m_lock);
    AssignChannelsLocked(first);
}

CLiveDisplay::CellMap CLiveDisplay::GetCellMap() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_cellMap;
}

void CLiveDisplay::SetCellMap(const CellMap& map) {
    std::lock_guard<std::mutex> l(m_lock);
    for (int m = 0; m < kModes; ++m)
        for (int cell = 0; cell < kMaxCells; ++cell) {
            const int channel = map[m][cell];
            m_cellMap[m][cell] = channel >= 0 && channel < CChannelBank::kCameras ? channel : -1;
        }
}

void CLiveDisplay::AssignChannelsLocked(int first) {
    // A start outside 0-15 wraps to 0. StepAutoCycleLocked passes 16 after cell 0 showed channel
    // 15, and a cell may show a camera above 15.
    if (first < 0 || first >= kFirstCycledChannels) first = 0;
    bool enabled[kFirstCycledChannels];
    int count = 0;
    for (int i = 0; i < kFirstCycledChannels; ++i) {
        // Each of channels 0-15 is dereferenced, so the bank must hold a camera for each of them.
        enabled[i] = m_channels.GetCamera(i)->IsEnabled() != 0;
        if (enabled[i]) ++count;
    }
    for (int m = 0; m < kModes; ++m) {
        // No mode gets more cells than there are enabled cameras. As a result, no channel repeats
        // within a mode and the search below always finds an enabled one; with none enabled, every
        // cell stays empty. Example: with channels 0-15 enabled except 2 and first 1, mode 6 gets
        // 1, 3, 4, 5, and mode 7 gets 1.
        const int n = std::min(kCellCounts[m], count);
        for (int& c : m_cellMap[m]) c = -1;
        int channel = first;
        for (int cell = 0; cell < n; ++cell) {
            while (!enabled[channel]) channel = (channel + 1) % kFirstCycledChannels;
            m_cellMap[m][cell] = channel;
            channel = (channel + 1) % kFirstCycledChannels;
        }
    }
}

// Looks only at the current mode; the other modes' maps play no part in drawing.
bool CLiveDisplay::ShowsChannelLocked(int channel) const {
    for (int i = 0; i < kCellCounts[m_nMode]; ++i)
        if (m_cellMap[m_nMode][i] == channel) return true;
    return false;
}

CLiveDisplay::Look CLiveDisplay::LookOf(CCamera& camera, int tick) const {
    Look look;
    if (!camera.IsEnabled()) return look;
    look.valid = true;
    look.name = camera.GetName();
    look.colour = camera.GetColor();
    look.alarm = camera.IsAlarmActive(tick) && camera.GetAlarmBorder();
    // The published flags: drawing never waits for the recorder's lock.
    const CRecorder& recorder = camera.GetRecorder();
    if (recorder.IsEnabled()) {
        look.recording = recorder.IsContinuous() ? "Full Time Rec   " : "Dyn Rec   ";
        // (tick >> 9) & 1 flips every 512 ms. Tick 1000 gives 1 and shows the mark; tick 1100
        // gives 2, whose low bit is 0, and hides it.
        look.recordingMark = ((tick >> 9) & 1) && camera.IsRecordingActive(tick);
    }
    return look;
}

void CLiveDisplay::DrawChannel(CCamera& camera, int channel, int tick) {
    // A disabled camera draws nothing and does not step the auto-cycle either.
    if (!camera.IsEnabled()) return;
    {
        std::lock_guard<std::mutex> l(m_lock);
        // When the frame will not be drawn (drawing paused, or the channel in no cell of the
        // current mode), the call still serves as the auto-cycle's clock.
        if (IsDrawingPaused() || !ShowsChannelLocked(channel)) {
            if (AutoCycleDueLocked(tick)) {
                plat::Dc dc(m_buffer.surface());
                StepAutoCycleLocked(dc, tick);
            }
            return;
        }
    }
    // The lock is dropped while the look is read and then taken again. The layout may change in
    // between, so the loop below reads the map afresh and draws only the cells that still show the
    // channel, which may be several.
    const Look look = LookOf(camera, tick);
    std::lock_guard<std::mutex> l(m_lock);
    plat::Dc dc(m_buffer.surface());
    const CCamera::FrameView frame = camera.GetFrame();
    for (int i = 0; i < kCellCounts[m_nMode]; ++i)
        if (m_cellMap[m_nMode][i] == channel) DrawCellLocked(dc, i, frame.data(), look, tick);
    // The step comes after drawing. It refills the map and blacks out cells left empty; cells
    // given a new channel keep the old picture until that channel's next frame.
    if (AutoCycleDueLocked(tick)) StepAutoCycleLocked(dc, tick);
}

void CLiveDisplay::DrawAll(int tick) {
    Look looks[CChannelBank::kCameras];
    // Looks for all cameras are read before the lock is taken, as in DrawChannel.
    for (int c = 0; c < CChannelBank::kCameras; ++c) looks[c] = LookOf(*m_channels.GetCamera(c), tick);
    std::lock_guard<std::mutex> l(m_lock);
    plat::Dc dc(m_buffer.surface());
    // Empty cells are blacked first. In the loop, cells whose channel is out of range are skipped,
    // and a disabled camera's cell is painted black.
    ClearEmptyCellsLocked(dc);
    for (int i = 0; i < kCellCounts[m_nMode]; ++i) {
        const int channel = m_cellMap[m_nMode][i];
        if (channel < 0 || channel >= CChannelBank::kCameras) continue;
        CCamera* camera = m_channels.GetCamera(channel);
        if (!looks[channel].valid) {
            dc.FillSolidRect(Cells()[m_nMode][i], 0);
            continue;
        }
        const CCamera::FrameView frame = camera->GetFrame();
        DrawCellLocked(dc, i, frame.data(), looks[channel], tick);
    }
    // The whole area is marked dirty once, on top of the rectangle each DrawCellLocked marks.
    m_buffer.MarkDirtyLocked({0, 0, kWidth, kHeight});
}

void CLiveDisplay::ClearEmptyCellsLocked(plat::Dc& dc) {
    for (int i = 0; i < kCellCounts[m_nMode]; ++i)
        if (m_cellMap[m_nMode][i] < 0) dc.FillSolidRect(Cells()[m_nMode][i], 0);
}

// With an interval of 5, a step is due 5000 ms after the last one. An interval of 0 makes a step
// due on every call whose tick is not older than the last step.
bool CLiveDisplay::AutoCycleDueLocked(int tick) const {
    // Ticks come from several threads: one taken before the last step (by a thread that
    // waited for the lock) is older, not later, and must not step the cycle again.
    return m_bAutoCycle && TicksFrom(m_nLastAutoCycle, tick) >= m_nAutoCycleInterval * 1000;
}

void CLiveDisplay::StepAutoCycleLocked(plat::Dc& dc, int tick) {
    // The next layout starts after the channel in cell 0: cell 0 showing 4 refills from 5, an
    // empty cell 0 refills from 0, and 15 gives 16, which AssignChannelsLocked wraps to 0.
    const int shown = m_cellMap[m_nMode][0];
    AssignChannelsLocked(shown < 0 ? 0 : shown + 1);
    // Cells left without a channel would keep an old picture.
    ClearEmptyCellsLocked(dc);
    m_buffer.MarkDirtyLocked({0, 0, kWidth, kHeight});
    // The step's own tick becomes the reference, so later ticks are measured from it and an older
    // tick from another thread is not due.
    m_nLastAutoCycle = tick;
}

void CLiveDisplay::DrawCellLocked(plat::Dc& dc, int cell, const uint8_t* frame, const Look& look, int tick) {
    const plat::Rect r = Cells()[m_nMode][cell];
    // Drawing is clipped to the cell, so the stretched frame, the borders and the texts cannot
    // reach neighbouring cells.
    dc.SetClipRect(r);
    // The frame is scaled from CCamera::kWidth by CCamera::kHeight to the cell's size, for example
    // 160x120 in mode 0 or the full area in mode 7.
    dc.StretchDib(r, CCamera::kWidth, CCamera::kHeight, frame);
    const bool blink = (tick >> 9) & 1;
    const plat::Rect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    // An active alarm outranks selection: its outer border alternates red and green with the
    // blink, inside a white line. Otherwise the selected cell gets green and the hovered one blue,
    // and a cell that is both shows green.
    if (look.alarm) {
        dc.FrameRect(inner, kWhite);
        dc.FrameRect(r, blink ? kRed : kGreen);
    } else if (cell == m_nSelectedCell || cell == m_nHoverCell) {
        dc.FrameRect(inner, kWhite);
        dc.FrameRect(r, cell == m_nSelectedCell ? kGreen : kBlue);
    }
    // Texts over the picture get a dark outline: the names' light colours alone vanish on a
    // bright scene. The right-aligned texts end inside the cell's frame with their outline.
    const plat::Rect text{r.left + 4, r.top + 4, r.right - 2, r.bottom};
    // Without a recording caption, the name may use the whole text width; with one, it gets what
    // DrawRecordingLocked leaves.
    int nameRoom = text.Width();
    if (look.recording) nameRoom = DrawRecordingLocked(dc, text, look);
    dc.SelectFont(NameFont());
    dc.SetTextColor(look.colour);
    dc.DrawOutlinedText(FittedText(dc, look.name, nameRoom), text, plat::DT_LEFT, kTextOutline);
    dc.SetClipRect({});
    // Only the cell's rectangle is marked dirty.
    m_buffer.MarkDirtyLocked(r);
}

int CLiveDisplay::DrawRecordingLocked(plat::Dc& dc, const plat::Rect& text, const Look& look) {
    // The mark keeps its own place at the right end, blinking or not, so nothing moves and it
    // never reads as part of the caption. The name keeps its first characters whole; the
    // caption takes a smaller size, then only the room left, before the name gives more.
    dc.SelectFont(RecordingFont());
    // An empty mark string takes no room at all. Otherwise its width plus the gap is reserved at
    // the right end, whether or not the mark shows in this half-second.
    const int markWidth = m_recordingMark.empty() ? 0 : dc.GetTextExtent(m_recordingMark).cx + kCaptionGap;
    plat::Rect captionBox = text;
    captionBox.right -= markWidth;
    dc.SelectFont(NameFont());
    // Room is measured against only the name's first six characters, so the caption never squeezes
    // them. Example in mode 0: text 154 wide, mark 10 plus 4, name start 40, gives room = 140 - 40
    // - 4 = 96.
    const plat::Size name = dc.GetTextExtent(FirstCharacters(look.name, kNameKeeps));
    const int room = captionBox.Width() - name.cx - kCaptionGap;
    const std::string caption = TrimmedRight(look.recording);
    std::string shown;
    // Tries sizes 13 down to 9 and stops at the first where the whole caption fits. If none fits,
    // the shortened caption at size 9 is used, possibly empty.
    for (size_t i = 0; i < std::size(kCaptionSizes); ++i) {
        dc.SelectFont(CaptionFont(i));
        shown = FittedText(dc, caption, room);
        if (shown == caption) break;
    }
    dc.SetTextColor(kRecordingText);
    int width = 0;
    if (!shown.empty()) {
        width = dc.GetTextExtent(shown).cx;
        // On the name's line, the smaller sizes centred on it.
        const int lift = std::max(0, name.cy - dc.GetTextExtent(shown).cy) / 2;
        captionBox.top += lift;
        dc.DrawOutlinedText(shown, captionBox, plat::DT_RIGHT, kTextOutline);
    }
    if (look.recordingMark && markWidth > 0) {
        dc.SelectFont(RecordingFont());
        // Right-aligned in the full text rectangle, so it lands in the slot the caption box left
        // free.
        dc.DrawOutlinedText(m_recordingMark, text, plat::DT_RIGHT, kTextOutline);
    }
    // The room left for the name is the caption box less the caption and a gap. With the numbers
    // above and a 60-pixel caption, that is 140 - 64 = 76; with no caption shown, all 140.
    return captionBox.Width() - (width > 0 ? width + kCaptionGap : 0);
}

int CLiveDisplay::GetAutoCycle() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_bAutoCycle;
}

void CLiveDisplay::SetAutoCycle(int flag) {
    std::lock_guard<std::mutex> l(m_lock);
    m_bAutoCycle = flag != 0;
}

int CLiveDisplay::GetAutoCycleInterval() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_nAutoCycleInterval;
}

void CLiveDisplay::SetAutoCycleInterval(int seconds) {
    std::lock_guard<std::mutex> l(m_lock);
    // An interval of 0 makes every DrawChannel call that is not older than the last step take a
    // cycle step.
    m_nAutoCycleInterval = std::clamp(seconds, 0, kMaxAutoCycleSeconds);
}

int CLiveDisplay::GetLastAutoCycleTick() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_nLastAutoCycle;
}

int CLiveDisplay::GetUserMode() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_nUserMode;
}

void CLiveDisplay::SetUserMode(int mode) {
    if (!ValidMode(mode)) return;
    std::lock_guard<std::mutex> l(m_lock);
    m_nUserMode = mode;
}

int CLiveDisplay::GetZoom() const {
    std::lock_guard<std::mutex> l(m_lock);
    return m_bZoom;
}

void CLiveDisplay::SetZoom(int flag) {
    std::lock_guard<std::mutex> l(m_lock);
    m_bZoom = flag != 0;
}

void CLiveDisplay::SetRecordingMark(const std::string& text) {
    std::lock_guard<std::mutex> l(m_lock);
    m_recordingMark = text;
}
