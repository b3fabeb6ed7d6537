#pragma once
// The viewer's playback clock: the time of the pictures shown, moved one frame of every pane
// per tick, forward or backward, and the position it gives the position slider. The window
// draws; this decides. Qt-free.
#include <cstdint>

#include "platform/base/systime.h"

#include "viewer/playback/playback_manager.h"

// Draws the shown panes, reading each one's current frame (and so its header).
class IPaneDrawer {
public:
    virtual ~IPaneDrawer() = default;
    virtual void DrawPanes() = 0;
    virtual void DrawStatus() = 0;
};

class CPlaybackClock {
public:
    enum Direction { kBackward = 0, kForward = 1 };

    // Takes the manager's range (the open command does), clock at its start, stopped.
    void SetRange(int64_t start, int64_t end, uint32_t span);
    void SetClock(int64_t clock) { m_clock = clock; }

    // One tick of the clock: nothing while stopped or without a range. Forward play stops
    // when the clock reaches or passes the range end, or when no pane has a frame left to
    // show; backward play when the clock is at or before the range start.
    void Tick(CPlaybackManager& manager, IPaneDrawer& drawer);

    int64_t Clock() const { return m_clock; }
    int64_t RangeStart() const { return m_rangeStart; }
    int64_t RangeEnd() const { return m_rangeEnd; }
    uint32_t Span() const { return m_span; }
    // Seconds from the range start, as the position slider shows them.
    int SliderPosition() const { return m_slider; }
    void SetSliderPosition(int position) { m_slider = position; }
    bool Playing() const { return m_playing; }
    void SetPlaying(bool playing) { m_playing = playing; }
    int GetDirection() const { return m_direction; }
    void SetDirection(int direction) { m_direction = direction; }

private:
    void Forward(CPlaybackManager& manager, IPaneDrawer& drawer);
    void Backward(CPlaybackManager& manager, IPaneDrawer& drawer);
    int Elapsed() const;
    // The time in the entry's last read header; false when it is no date. The last
    // conversion from local time fields is kept per entry: the clock ticks fifteen times a
    // second, and converting through the C library reads the time zone file each time.
    bool HeaderTime(int entry, const PlaybackEntry& e, int64_t* time);

    int64_t m_rangeStart = 0;
    int64_t m_rangeEnd = 0;
    uint32_t m_span = 0;
    int64_t m_clock = 0;
    int m_slider = 0;
    bool m_playing = false;
    int m_direction = kForward;
    struct KnownTime {
        plat::SYSTEMTIME fields{};
        int64_t seconds = -1;
    };
    KnownTime m_known[CPlaybackManager::kEntries];
};
