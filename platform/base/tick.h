#pragma once
// Millisecond tick counter of the system, as the programs know it: 32 bits that wrap
// after about 49.7 days. Compare ticks only through TickDiff.
#include <cstdint>
#include <functional>

namespace plat {

using Tick = uint32_t;

// Milliseconds of CLOCK_MONOTONIC, cut to 32 bits (or the test clock when one is set).
Tick TickCount();

// Signed distance from `earlier` to `later`, correct across the 2^32 wrap as long as the
// two lie less than 2^31 ms apart.
inline int32_t TickDiff(Tick later, Tick earlier) {
    return static_cast<int32_t>(later - earlier);
}

// Milliseconds elapsed since `since`, never negative.
inline uint32_t TicksSince(Tick now, Tick since) {
    int32_t d = TickDiff(now, since);
    return d < 0 ? 0u : static_cast<uint32_t>(d);
}

// Test seam: replaces the tick source for the whole process; an empty function restores it.
void SetTickSourceForTest(std::function<Tick()> source);

}  // namespace plat
