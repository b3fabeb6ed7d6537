/*
 * Moves the playback clock one step per Tick. Forward play steps every open entry one frame on and
 * lets the clock follow the latest header time of the frames drawn last. Backward play steps them
 * back and lets the clock follow the earliest header. The slider gets the clock's seconds from the
 * range start, held within an int.
 */
#include "viewer/playback/playback_clock.h"

#include <algorithm>
#include <climits>

#include "lib/dayfiles/qd10_reader.h"
#include "platform/base/systime.h"

bool CPlaybackClock::HeaderTime(int entry, const PlaybackEntry& e, int64_t* time) {
    KnownTime& known = m_known[entry];
    const plat::SYSTEMTIME& t = e.header.time;
    const plat::SYSTEMTIME& k = known.fields;
    // Within the hour of the time converted last the offset from UTC is the same: only the
    // minutes and seconds move it (both already checked to be a time).
    if (known.seconds >= 0 && t.wYear == k.wYear && t.wMonth == k.wMonth && t.wDay == k.wDay &&
        t.wHour == k.wHour && t.wMinute <= 59 && t.wSecond <= 60) {
        *time = known.seconds + (t.wMinute - k.wMinute) * 60 + (t.wSecond - k.wSecond);
        return true;
    }
    // Another hour, or a conversion that failed (negative seconds), converts through the platform
    // again.
    known.fields = t;
    known.seconds = plat::SystemTimeToTime(t);
    *time = known.seconds;
    return *time >= 0;
}

void CPlaybackClock::SetRange(int64_t start, int64_t end, uint32_t span) {
    m_rangeStart = start;
    m_rangeEnd = end;
    m_span = span;
    m_clock = start;
    m_slider = 0;
    m_playing = false;
}

int CPlaybackClock::Elapsed() const {
    // A clock before the range start gives a negative result; the clamp keeps a clock far outside
    // the range from wrapping the int.
    const int64_t elapsed = m_clock - m_rangeStart;
    return static_cast<int>(std::clamp<int64_t>(elapsed, INT_MIN, INT_MAX));
}

void CPlaybackClock::Tick(CPlaybackManager& manager, IPaneDrawer& drawer) {
    // A span of 0 means no range is set, so ticks do nothing.
    if (!m_playing || m_span == 0) return;
    if (m_direction == kForward)
        Forward(manager, drawer);
    else
        Backward(manager, drawer);
}

void CPlaybackClock::Forward(CPlaybackManager& manager, IPaneDrawer& drawer) {
    const int elapsed = Elapsed();
    if (elapsed >= static_cast<int64_t>(m_span)) {
        m_playing = false;
        m_slider = elapsed;
        return;
    }
    m_slider = elapsed;
    bool anyLeft = false;
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
        const PlaybackEntry& e = manager.Entry(i);
        if (!e.reader) continue;
        int64_t t;
        // The clock only moves on here: a file behind the others never pulls it back.
        if (HeaderTime(i, e, &t)) m_clock = std::max(m_clock, t);
        // An entry without frames never counts as having one left.
        if (e.currentFrame + 1 < static_cast<int64_t>(e.frameCount)) anyLeft = true;
    }
    drawer.DrawStatus();
    // Where every pane already shows its file's last frame, the clock cannot move again (a
    // range widened to a whole day ends long after the files do): the play ends here.
    if (!anyLeft) {
        m_playing = false;
        m_slider = Elapsed();
        return;
    }
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
        PlaybackEntry& e = manager.Entry(i);
        if (!e.reader) continue;
        const int64_t last = static_cast<int64_t>(e.frameCount) - 1;
        // last is -1 for a file without frames, and the max keeps it at 0; a file on its last
        // frame stays there while the others move.
        e.currentFrame = static_cast<int>(std::min<int64_t>(e.currentFrame + 1, std::max<int64_t>(last, 0)));
    }
    drawer.DrawPanes();
}

void CPlaybackClock::Backward(CPlaybackManager& manager, IPaneDrawer& drawer) {
    const int elapsed = Elapsed();
    // At or before the start, play stops with the slider at 0, and the current frames are drawn
    // once more.
    if (elapsed <= 0) {
        m_playing = false;
        m_slider = 0;
        drawer.DrawStatus();
        drawer.DrawPanes();
        return;
    }
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
        PlaybackEntry& e = manager.Entry(i);
        // A pane at -1 comes to 0 here.
        if (e.reader) e.currentFrame = std::max(e.currentFrame - 1, 0);
    }
    drawer.DrawPanes();
    // Drawing first has read the new frames' headers, so unlike Forward the clock falls to the
    // earliest time among the frames now shown.
    for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
        const PlaybackEntry& e = manager.Entry(i);
        int64_t t;
        if (e.reader && HeaderTime(i, e, &t)) m_clock = std::min(m_clock, t);
    }
    drawer.DrawStatus();
    m_slider = elapsed;
}
