/*
 * Runs the callback on its own thread at grid deadlines computed by NextDeadline and
 * SkipDeadlines. Start and Stop share stopping_ and thread_ under lock_; Run holds that lock while
 * it waits and drops it for each callback.
 */
#include "platform/base/periodic_timer.h"

namespace plat {

PeriodicTimer::Clock::time_point NextDeadline(PeriodicTimer::Clock::time_point last,
                                              PeriodicTimer::Clock::time_point now,
                                              std::chrono::milliseconds period) {
    auto next = last + period;
    if (next > now) return next;
    auto behind = now - next;
    // Example: last 100 ms, period 10, now 125: next 110, behind 15, skipped 2, result 130; now
    // exactly 130 gives 140, since the result must lie after now.
    auto skipped = behind / period + 1;
    return next + skipped * std::chrono::duration_cast<PeriodicTimer::Clock::duration>(period);
}

PeriodicTimer::Clock::time_point SkipDeadlines(PeriodicTimer::Clock::time_point next,
                                               PeriodicTimer::Clock::time_point until,
                                               std::chrono::milliseconds period) {
    if (until <= next) return next;
    const auto step = std::chrono::duration_cast<PeriodicTimer::Clock::duration>(period);
    // Example: next 130, until 157, period 10: 27 / 10 = 2 whole steps, result 150.
    return next + ((until - next) / step) * step;
}

PeriodicTimer::~PeriodicTimer() { Stop(); }

bool PeriodicTimer::Start(std::chrono::milliseconds period, std::function<void()> callback) {
    if (period.count() <= 0 || !callback) return false;
    {
        std::lock_guard<std::mutex> l(lock_);
        if (thread_.joinable() && !stopping_) return false;
    }
    // Here the thread is absent or already told to end; Stop joins it so a new one can be made.
    Stop();  // joins a thread that was told to end from inside its callback
    std::lock_guard<std::mutex> l(lock_);
    if (thread_.joinable()) return false;  // Start from inside the callback of a stopped timer
    stopping_ = false;
    callback_ = std::move(callback);
    thread_ = std::thread([this, period] { Run(period); });
    return true;
}

void PeriodicTimer::Stop() {
    std::thread finished;
    {
        std::lock_guard<std::mutex> l(lock_);
        stopping_ = true;
        wake_.notify_all();
        if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
        // Joined outside the lock, since Run must take the lock to see stopping_.
        finished = std::move(thread_);
    }
    finished.join();
}

bool PeriodicTimer::IsRunning() const {
    std::lock_guard<std::mutex> l(lock_);
    return thread_.joinable() && !stopping_;
}

PeriodicTimer::Clock::time_point PeriodicTimer::CurrentDeadline() const { return deadline_; }

void PeriodicTimer::SkipUntil(Clock::time_point t) { skipUntil_ = t; }

void PeriodicTimer::Run(std::chrono::milliseconds period) {
    std::unique_lock<std::mutex> l(lock_);
    deadline_ = Clock::now() + period;
    for (;;) {
        if (wake_.wait_until(l, deadline_, [this] { return stopping_; })) return;
        l.unlock();
        // Cleared before each call, so a SkipUntil counts only for the call that made it.
        skipUntil_ = {};
        callback_();  // only this thread touches callback_ while it runs
        l.lock();
        deadline_ = SkipDeadlines(NextDeadline(deadline_, Clock::now(), period), skipUntil_, period);
    }
}

}  // namespace plat
