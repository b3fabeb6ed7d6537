// The periodic timer thread: stop joins, deadlines stay on their grid, and missed
// deadlines are skipped rather than caught up in a burst.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/base/event.h"
#include "platform/base/periodic_timer.h"

namespace {

using namespace std::chrono_literals;
using Clock = plat::PeriodicTimer::Clock;
constexpr uint32_t kTimerHangLimitMs = 20000;

TEST(PeriodicTimer, NextDeadlineSkipsWholePeriodsThatPassed) {
    const Clock::time_point t0{};
    struct Case {
        Clock::duration now;  // after t0, the last deadline
        Clock::duration next;
    } cases[] = {
        {0ms, 10ms},        // on time
        {9ms, 10ms},        // late but before the next deadline
        {10ms, 20ms},       // exactly on the next one: it has passed
        {35ms, 40ms},       // three deadlines missed
        {1000005us, 1010ms},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::NextDeadline(t0, t0 + c.now, 10ms) - t0, c.next)
            << std::chrono::duration_cast<std::chrono::microseconds>(c.now).count() << " us";
}

TEST(PeriodicTimer, SkippedDeadlinesStayOnTheGridAndNeverPassTheTarget) {
    const Clock::time_point next{10ms};
    struct Case {
        Clock::duration until;
        Clock::duration result;
    } cases[] = {
        {0ms, 10ms},       // nothing to skip: no target, or one already behind
        {10ms, 10ms},      // the target is the next deadline itself
        {19999us, 10ms},   // short of the following one
        {20ms, 20ms},
        {125ms, 120ms},    // between grid points: the one before
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::SkipDeadlines(next, Clock::time_point{c.until}, 10ms).time_since_epoch(), c.result)
            << std::chrono::duration_cast<std::chrono::microseconds>(c.until).count() << " us";
}

TEST(PeriodicTimerConcurrency, NoCallbackAfterStopReturns) {
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    plat::Event ran(true, false);
    plat::PeriodicTimer timer;  // last: its thread ends before what the callback uses
    ASSERT_TRUE(timer.Start(1ms, [&] {
        inside = true;
        if (++calls >= 3) ran.Set();
        std::this_thread::sleep_for(100us);
        inside = false;
    }));
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_FALSE(timer.Start(1ms, [] {}));  // already running
    ASSERT_TRUE(ran.Wait(kTimerHangLimitMs));
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(inside);
    const int after = calls;
    std::this_thread::sleep_for(20ms);  // room for a stray call to show up
    EXPECT_EQ(calls, after);
    timer.Stop();  // second stop is harmless

    // It can be started again after a stop.
    ran.Reset();
    calls = 0;
    ASSERT_TRUE(timer.Start(1ms, [&] {
        if (++calls >= 3) ran.Set();
    }));
    EXPECT_TRUE(ran.Wait(kTimerHangLimitMs));
}

TEST(PeriodicTimerConcurrency, StopInsideCallbackEndsTheThreadWithoutSelfJoin) {
    std::atomic<int> calls{0};
    plat::Event stopped(true, false);
    plat::PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(1ms, [&] {
        ++calls;
        timer.Stop();  // must return: a thread cannot join itself
        timer.Stop();
        stopped.Set();
    }));
    ASSERT_TRUE(stopped.Wait(kTimerHangLimitMs));
    EXPECT_FALSE(timer.IsRunning());
    timer.Stop();  // joins the thread that ended by itself
    EXPECT_EQ(calls, 1);
}

// A callback that stalls for several periods: the deadline of the call after it must lie
// ahead of the moment the stalled call returned, and on the original grid.
TEST(PeriodicTimerConcurrency, StallSkipsMissedDeadlines) {
    constexpr auto kPeriod = 2ms;
    plat::Event release(true, false), done(true, false);
    struct Call {
        Clock::time_point deadline, returned;
    };
    std::vector<Call> calls;  // touched by the timer thread only until `done`
    plat::PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(kPeriod, [&] {
        Call c{timer.CurrentDeadline(), {}};
        if (calls.empty()) {
            // The stall: at least ten periods, as long as the test thread takes.
            auto until = Clock::now() + 10 * kPeriod;
            while (Clock::now() < until) std::this_thread::sleep_for(kPeriod);
            release.Wait(kTimerHangLimitMs);
        }
        c.returned = Clock::now();
        calls.push_back(c);
        if (calls.size() == 6) done.Set();
    }));
    release.Set();
    ASSERT_TRUE(done.Wait(kTimerHangLimitMs));
    timer.Stop();
    ASSERT_GE(calls.size(), 6u);
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_GT(calls[i].deadline, calls[i - 1].returned) << "call " << i << " was caught up";
        EXPECT_EQ((calls[i].deadline - calls[0].deadline) % kPeriod, Clock::duration::zero());
    }
    EXPECT_GE(calls[1].deadline - calls[0].deadline, 10 * kPeriod);
}

}  // namespace
