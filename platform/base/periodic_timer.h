#pragma once
// A periodic timer on a thread of its own, standing in for the 1 ms multimedia timer.
// Deadlines are absolute (start + k * period), so calls do not drift. Deadlines that have
// passed while a call ran long are skipped: after a stall the next call comes at the next
// deadline still ahead, never as a burst of catch-up calls.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

class PeriodicTimer {
public:
    using Clock = std::chrono::steady_clock;

    PeriodicTimer() = default;
    // Stops and joins. Must not run on the timer's own thread (from inside the callback).
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    // Calls `callback` every `period` on the timer thread, the first time one period from
    // now. False when the timer runs already, the period is not positive or the call comes
    // from the timer's own thread after a Stop there.
    bool Start(std::chrono::milliseconds period, std::function<void()> callback);

    // After Stop returns no callback runs and none will. Safe to call twice and when never
    // started. Called from inside the callback, it only asks the thread to end once the
    // callback returns (a thread cannot join itself); the next Stop from another thread,
    // or the destructor, then joins it.
    void Stop();

    bool IsRunning() const;

    // The deadline the running callback was scheduled for; meaningful only inside it.
    Clock::time_point CurrentDeadline() const;
    // Called inside the callback: the calls due before `t` have nothing to do, so the timer
    // sleeps through them; the next call comes at the last deadline not after `t` (or later,
    // when that has passed already). The grid of deadlines stays as it was.
    void SkipUntil(Clock::time_point t);

private:
    void Run(std::chrono::milliseconds period);

    mutable std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::function<void()> callback_;
    std::thread thread_;
    Clock::time_point deadline_{};  // written and read on the timer thread only
    Clock::time_point skipUntil_{};  // likewise
};

// The first deadline after `now` on the grid `last + k * period` (k >= 1); the grid points
// in between are the ones skipped.
PeriodicTimer::Clock::time_point NextDeadline(PeriodicTimer::Clock::time_point last,
                                              PeriodicTimer::Clock::time_point now,
                                              std::chrono::milliseconds period);

// `next` moved on by whole periods to the last grid point not after `until` (`next` itself
// when `until` is not later).
PeriodicTimer::Clock::time_point SkipDeadlines(PeriodicTimer::Clock::time_point next,
                                               PeriodicTimer::Clock::time_point until,
                                               std::chrono::milliseconds period);

}  // namespace plat
