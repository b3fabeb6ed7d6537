#pragma once
// Age purges trust the wall clock, which can jump: a wrong time server answer or a mistyped
// date would otherwise make every day file look old at once. The guard compares how far the
// wall clock moved with how far the monotonic clock moved between two looks; a difference
// beyond kToleranceMs is a jump, and age purges then wait until the new time has held for
// kHoldMs of monotonic time. The first look has nothing to compare with and allows them.
#include <cstdint>
#include <mutex>

#include "platform/base/tick.h"

namespace dayfile {

class ClockJumpGuard {
public:
    static constexpr int64_t kToleranceMs = 60 * 1000;
    static constexpr int64_t kHoldMs = 60 * 60 * 1000;

    // One look at both clocks: true when age purges may run. `jumpMs` gets the size of a
    // jump seen at this look (wall less monotonic), else 0.
    bool Observe(int64_t wallMs, plat::Tick tick, int64_t* jumpMs);
    void Reset();

private:
    std::mutex lock_;
    bool seen_ = false;
    int64_t lastWallMs_ = 0;
    plat::Tick lastTick_ = 0;
    bool jumped_ = false;
    int64_t heldMs_ = 0;  // monotonic time since the last jump
};

// The process's guard, looked at with the current clocks; logs each jump once to
// "Control.log". True when age purges may run.
bool AgePurgesAllowed();
// Test seam: the process's guard forgets what it saw (a test that sets its clock to another
// date starts afresh).
void ResetClockJumpGuardForTest();

}  // namespace dayfile
