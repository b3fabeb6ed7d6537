#include "viewer/playback/playback_manager.h"


#include <algorithm>
#include <cstdio>

#include "lib/dayfiles/day_file_head.h"
#include "lib/dayfiles/day_file_io.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd10_reader.h"
#include "lib/dayfiles/qd20_reader.h"
#include "lib/dayfiles/record_file.h"
#include "platform/base/systime.h"
#include "viewer/playback/pane_label.h"

namespace {

// A frame's local date and time as seconds on a clock without time zones: ordered as the
// times are, and made without the C library's time-zone work, which would cost a seek more
// than its reads.
int64_t LocalFieldSeconds(const plat::SYSTEMTIME& t) {
    if (t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 || t.wDay > 31 || t.wHour > 23 || t.wMinute > 59 ||
        t.wSecond > 60)
        return -1;
    return dayfile::CivilDayNumber(t.wYear, t.wMonth, t.wDay) * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond;
}

// Why a file the readers refused cannot be played: what stands at the name, else its bytes.
std::string OpenRefusal(const std::string& path) {
    // Only the recording itself is opened, never a name that leads elsewhere.
    if (plat::KindOfPath(path) == plat::PathKind::kLink)
        return "is a symbolic link, which the viewer does not follow: open the file it links to";
    dayfile::OpenResult opened = dayfile::OpenRegular(path, plat::FileAccess::kRead);
    if (!opened.fd) return opened.why;
    return "is no recording this viewer can read (damaged, or a file of another kind)";
}

}  // namespace

CPlaybackManager::CPlaybackManager() { Reset(); }

CPlaybackManager::~CPlaybackManager() { CloseAll(); }

void CPlaybackManager::Reset() {
    for (PlaybackEntry& e : m_entries) {
        e.reader.reset();
        e.readerPicture = nullptr;
        e.frameBuffer = nullptr;
        e.shown = false;
        e.kind = 0;
        e.frameCount = 0;
        e.currentFrame = 0;
        e.pictureWidth = e.pictureHeight = 0;
        e.zoomX = e.zoomY = 0;
        e.zoomWidth = kPanePictureWidth;
        e.zoomHeight = kPanePictureHeight;
    }
}

int CPlaybackManager::FindFreeEntry(const std::string& path) { return FreeEntryFor(IsQd10File(path) != 0); }

int CPlaybackManager::FreeEntryFor(bool qd10) {
    for (int i = 0; i < kEntries; ++i) {
        PlaybackEntry& e = m_entries[i];
        if (e.reader) continue;
        if (qd10) {
            e.reader = std::make_unique<CQd10Reader>();
            e.kind = kQd10ReaderKind;
        } else {
            e.reader = std::make_unique<CQd20Reader>();
            e.kind = kQd20ReaderKind;
        }
        return i;
    }
    return -1;
}

int CPlaybackManager::OpenFile(const std::string& path) {
    // Opened once, its head read once: the magic picks the reader, which goes on with the
    // same descriptor and head.
    dayfile::OpenedDataFile data = dayfile::OpenDataFile(path);
    const int i = FreeEntryFor(data.head.Is(dayfile::DayFileFormat::kQd10));
    if (i < 0) return -1;
    PlaybackEntry& e = m_entries[i];
    e.readerPicture = nullptr;
    if (!e.reader->Open(std::move(data), path)) {
        e.reader.reset();
        e.kind = 0;
        if (m_onOpenError) m_onOpenError(path, OpenRefusal(path));
        return -1;
    }
    PaneLabel label = LabelFromPath(path);
    e.label = std::move(label.label);
    e.channel = label.channel;

    // Only frames whose headers read give the file's times: a file without one leaves the
    // range as the other files made it. The frames are counted as the open found them.
    const int frames = e.reader->GetIndexedFrameCountAtOpen();
    int64_t first = 0, last = 0;

    e.frameCount = static_cast<uint32_t>(frames);
    e.currentFrame = 0;
    e.pictureWidth = e.pictureHeight = 0;
    // The first frame is read before anything else: the reader's open read the start of the
    // file, where its record is. Its time comes from the header read with its picture, not
    // from a read of its own.
    const bool firstRead = ReadCurrentFrame(i, true);
    if (firstRead && e.reader->PictureDecoded()) {
        e.pictureWidth = e.header.width;
        e.pictureHeight = e.header.height;
    }
    const bool hasFirst = frames > 0 && firstRead && (first = plat::SystemTimeToTime(e.header.time)) >= 0;
    // The last frame's time is read through the pane's header, which stays the shown frame's.
    const FrameInfo shown = e.header;
    const bool hasLast = frames > 0 && FrameTime(i, frames - 1, &last);
    e.header = shown;
    if (i == 0) m_rangeSet = false;
    if (hasFirst || hasLast) WidenRange(!m_rangeSet, hasFirst ? first : last, hasLast ? last : first);
    return i;
}

void CPlaybackManager::WidenRange(bool first, int64_t from, int64_t to) {
    if (to < from) std::swap(from, to);
    if (first) {
        m_rangeStart = from;
        m_rangeEnd = to;
        m_rangeSet = true;
    } else {
        m_rangeStart = std::min(m_rangeStart, from);
        m_rangeEnd = std::max(m_rangeEnd, to);
    }
    const int64_t span = m_rangeEnd - m_rangeStart;
    if (span < kShortestSpan) {
        m_rangeEnd = m_rangeStart + kDaySpan;
        m_rangeSpan = kDaySpan;
    } else {
        m_rangeSpan = span > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(span);
    }
}

int CPlaybackManager::CountOpen() const {
    return static_cast<int>(std::count_if(std::begin(m_entries), std::end(m_entries),
                                          [](const PlaybackEntry& e) { return e.reader != nullptr; }));
}

bool CPlaybackManager::AnyOpen() const { return CountOpen() > 0; }

int CPlaybackManager::UsableFrames(int entry) {
    CQd10Reader* reader = m_entries[entry].reader.get();
    return reader ? reader->GetIndexedFrameCount() : 0;
}

bool CPlaybackManager::FrameTime(int entry, int k, int64_t* time) {
    PlaybackEntry& e = m_entries[entry];
    if (!e.reader->ReadFrame(k, &e.header, nullptr)) return false;
    *time = plat::SystemTimeToTime(e.header.time);
    return *time >= 0;
}

int CPlaybackManager::FindFrameByTime(int entry, int64_t time) {
    if (entry < 0 || entry >= kEntries || !m_entries[entry].reader) return -1;
    const int n = UsableFrames(entry);
    if (n <= 0) return -1;
    int steps = 1;
    if (n > 4) {
        steps = 2;
        while ((int64_t{1} << (steps + 1)) < n) ++steps;
    }
    const int64_t sought = LocalFieldSeconds(plat::LocalSystemTime(time));
    int64_t t = 0;
    FrameFieldTime(entry, n / 2, &t);  // primes the reader's cache round the middle

    int lo = 0, hi = n;
    for (int s = 0; s < steps && lo < hi; ++s) {
        const int mid = lo + (hi - lo) / 2;
        if (!FrameFieldTime(entry, mid, &t)) break;
        if (sought < t)
            hi = mid;
        else
            lo = mid;
    }
    for (int i = std::min(lo, hi); i < n; ++i) {
        if (!FrameFieldTime(entry, i, &t)) continue;
        if (t > sought) return i - 1;
    }
    return std::min(lo, hi) >= n ? -1 : n - 1;
}

bool CPlaybackManager::FrameFieldTime(int entry, int k, int64_t* time) {
    PlaybackEntry& e = m_entries[entry];
    if (!e.reader->ReadFrame(k, &e.header, nullptr)) return false;
    *time = LocalFieldSeconds(e.header.time);
    return *time >= 0;
}

int CPlaybackManager::SetLayout(int layoutId) {
    const auto panes = LayoutPanes(layoutId);
    if (panes.empty()) return layoutId;
    for (int i = 0; i < kEntries; ++i) {
        PlaybackEntry& e = m_entries[i];
        if (static_cast<size_t>(i) < panes.size()) {
            e.paneX = panes[i].x;
            e.paneY = panes[i].y;
            e.paneWidth = panes[i].width;
            e.paneHeight = panes[i].height;
            e.shown = e.reader != nullptr;
        } else {
            e.shown = false;
        }
    }
    return static_cast<int>(panes.size());
}

void CPlaybackManager::CloseAll() {
    for (PlaybackEntry& e : m_entries) {
        if (!e.reader) continue;
        e.reader->Close();
        e.reader.reset();
        e.readerPicture = nullptr;
    }
}

bool CPlaybackManager::ReadCurrentFrame(int entry, bool picture) {
    PlaybackEntry& e = m_entries[entry];
    if (!e.reader) return false;
    // Old-format records say their own picture size: only a 320x240 one may be decoded into
    // the pane's buffer, which every drawing step reads as 320x240.
    if (picture && e.kind == kQd10ReaderKind) {
        FrameInfo probe{};
        if (!e.reader->ReadFrame(e.currentFrame, &probe, nullptr)) return false;
        e.header = probe;
        if (probe.width != kPanePictureWidth || probe.height != kPanePictureHeight) return true;
    }
    if (!picture) return e.reader->ReadFrame(e.currentFrame, &e.header, nullptr) != 0;
    // A picture the reader rebuilds stays in its own buffer; one that does not decode leaves
    // the last picture where it was.
    const uint8_t* where = nullptr;
    const bool read = e.reader->ReadFramePicture(e.currentFrame, &e.header, e.frameBuffer, &where) != 0;
    if (where) e.readerPicture = where == e.frameBuffer ? nullptr : where;
    return read;
}

void CPlaybackManager::SwapFiles(int a, int b) {
    if (a == b) return;
    PlaybackEntry& x = m_entries[a];
    PlaybackEntry& y = m_entries[b];
    std::swap(x.reader, y.reader);
    std::swap(x.header, y.header);
    std::swap(x.frameBuffer, y.frameBuffer);
    std::swap(x.readerPicture, y.readerPicture);
    std::swap(x.label, y.label);
    std::swap(x.overlayText, y.overlayText);
    std::swap(x.channel, y.channel);
    std::swap(x.kind, y.kind);
    std::swap(x.frameCount, y.frameCount);
    std::swap(x.currentFrame, y.currentFrame);
    std::swap(x.pictureWidth, y.pictureWidth);
    std::swap(x.pictureHeight, y.pictureHeight);
}

int CPlaybackManager::EntryAt(int x, int y) const {
    for (int i = 0; i < kEntries; ++i) {
        const PlaybackEntry& e = m_entries[i];
        if (e.reader && e.shown && e.Contains(x, y)) return i;
    }
    return -1;
}

std::string PositionText(int currentFrame, uint32_t frameCount) {
    const double percent = frameCount == 0 ? 0.0 : static_cast<double>(currentFrame) / frameCount * 100.0;
    char text[64];
    std::snprintf(text, sizeof text, "%f", percent);
    return std::string(text).substr(0, 5) + "%";
}

std::string FrameTimeText(const FrameInfo& header) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d:%02d", header.time.wMonth, header.time.wDay,
                  header.time.wHour, header.time.wMinute, header.time.wSecond);
    return text;
}
