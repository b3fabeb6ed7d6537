#pragma once
// Age purges trust the wall clock, which can jump: a wrong time server answer or a mistyped
// date would otherwise make every day file look old at once. The guard compares how far the
// wall clock moved with how far the monotonic clock moved between two looks; a difference
// beyond kToleranceMs is a jump, and until the new time has held for kHoldMs of monotonic
// time ages count by the time before the jump, advanced by the monotonic clock.
//
// What the guard knows must outlive the server: a restart still at the wrong date would
// otherwise start afresh and trust it. So the newest time it trusted is kept in each
// recording folder (kNewestTimeFile), and a wall clock found past it at the first look after
// a start counts as a jump too: files that only the new time makes old wait for its hour.
// A folder without that file takes the newest time its day files hold (their modification
// times and the dates of their names) instead.
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/base/tick.h"

namespace dayfile {

class ClockJumpGuard {
public:
    static constexpr int64_t kToleranceMs = 60 * 1000;
    static constexpr int64_t kHoldMs = 60 * 60 * 1000;

    // One look at both clocks: true when the wall clock can be trusted (no jump, or the new
    // time has held for the hour). `jumpMs` gets the size of a jump seen at this look (wall
    // less monotonic), else 0.
    bool Observe(int64_t wallMs, plat::Tick tick, int64_t* jumpMs);
    // The newest time that can be trusted at the last look: the wall clock when it can be,
    // else the time before the jump advanced by the monotonic time since.
    int64_t TrustedMs();
    void Reset();

private:
    std::mutex lock_;
    bool seen_ = false;
    int64_t lastWallMs_ = 0;
    plat::Tick lastTick_ = 0;
    bool jumped_ = false;
    int64_t heldMs_ = 0;  // monotonic time since the last jump
    int64_t trustedMs_ = 0;
};

// Where a recording folder keeps the newest time the guard trusted (milliseconds since
// 1970 as decimal text).
inline constexpr char kNewestTimeFile[] = ".newest-time";

// Looks at the clocks for an age purge of `folder` and gives the time (seconds since 1970)
// by which ages count there: the wall clock, unless it jumped or stands past the time the
// folder kept from before the start, and has not yet held for the hour; then the trusted
// time. Logs each jump once to "Control.log" and keeps the folder's newest trusted time.
int64_t AgePurgeTime(const std::string& folder);
// Says once per jump (in "Control.log") that files of `folder` that only the wall clock's
// new time makes old are kept for now.
void LogAgePurgeWithheld(const std::string& folder);
// Test seam: the process forgets what it saw (a test that sets its clock to another date
// starts afresh); what folders keep stays.
void ResetClockJumpGuardForTest();

}  // namespace dayfile
