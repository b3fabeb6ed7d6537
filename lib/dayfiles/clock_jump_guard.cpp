#include "lib/dayfiles/clock_jump_guard.h"

#include <string>

#include "lib/persistence/log_writer.h"
#include "platform/base/systime.h"

namespace dayfile {

bool ClockJumpGuard::Observe(int64_t wallMs, plat::Tick tick, int64_t* jumpMs) {
    std::lock_guard<std::mutex> hold(lock_);
    *jumpMs = 0;
    if (seen_) {
        const int64_t monotonic = plat::TickDiff(tick, lastTick_);
        const int64_t wall = wallMs - lastWallMs_;
        if (wall - monotonic > kToleranceMs || monotonic - wall > kToleranceMs) {
            *jumpMs = wall - monotonic;
            jumped_ = true;
            heldMs_ = 0;
        } else if (monotonic > 0) {
            heldMs_ += monotonic;
        }
    }
    seen_ = true;
    lastWallMs_ = wallMs;
    lastTick_ = tick;
    return !jumped_ || heldMs_ >= kHoldMs;
}

void ClockJumpGuard::Reset() {
    std::lock_guard<std::mutex> hold(lock_);
    seen_ = false;
    jumped_ = false;
    heldMs_ = 0;
}

namespace {
ClockJumpGuard g_guard;
}  // namespace

void ResetClockJumpGuardForTest() { g_guard.Reset(); }

bool AgePurgesAllowed() {
    ClockJumpGuard& guard = g_guard;
    const plat::WallTime now = plat::Now();
    int64_t jumpMs = 0;
    const bool allowed = guard.Observe(now.seconds * 1000 + now.milliseconds, plat::TickCount(), &jumpMs);
    if (jumpMs != 0) {
        const std::string line = "The clock jumped by " + std::to_string(jumpMs / 1000) +
                                 " s: day files are not purged by age until the new time has held for an hour";
        AppendLogLine("Control.log", line.c_str());
    }
    return allowed;
}

}  // namespace dayfile
