// Events: reset kinds, pulses, time-outs, waits on several events and the readable fd.
// Time-outs here only keep a broken build from hanging; no test depends on timing.
#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/event.h"

namespace {

constexpr uint32_t kHangLimitMs = 20000;

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// Blocks until `n` threads wait on `e`, so a pulse reaches all of them.
void AwaitWaiters(const plat::Event& e, int n) {
    while (e.WaitingThreads() < n) std::this_thread::yield();
}

// Starts `n` threads that each wait on `e` once and count a wake in `woken`; returns when
// all of them wait.
std::vector<std::thread> StartWaiters(plat::Event& e, int n, std::atomic<int>& woken) {
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) threads.emplace_back([&e, &woken] { woken += e.Wait(kHangLimitMs) ? 1 : 0; });
    AwaitWaiters(e, n);
    return threads;
}

TEST(EventConcurrency, ManualSetWakesEveryWaiterAndStaysSet) {
    plat::Event e(true, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> threads = StartWaiters(e, 3, woken);
    e.Set();
    for (auto& t : threads) t.join();
    EXPECT_EQ(woken, 3);
    EXPECT_TRUE(e.IsSet());
    EXPECT_TRUE(e.Wait(0));
    e.Reset();
    EXPECT_FALSE(e.Wait(0));
}

TEST(EventConcurrency, AutoSetReleasesOneWaiterAndResets) {
    plat::Event e(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> threads = StartWaiters(e, 2, woken);
    e.Set();
    while (woken.load() < 1) std::this_thread::yield();
    EXPECT_FALSE(e.IsSet());
    EXPECT_EQ(e.WaitingThreads(), 1);
    EXPECT_EQ(woken, 1);
    e.Set();
    for (auto& t : threads) t.join();
    EXPECT_EQ(woken, 2);
    EXPECT_FALSE(e.IsSet());

    e.Set();  // with nobody waiting the set is kept for exactly one later wait
    EXPECT_TRUE(e.Wait(0));
    EXPECT_FALSE(e.Wait(0));
}

TEST(EventConcurrency, ManualPulseWakesAllWaitingNowAndIsNotRemembered) {
    plat::Event e(true, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> threads = StartWaiters(e, 3, woken);
    e.Pulse();
    for (auto& t : threads) t.join();
    EXPECT_EQ(woken, 3);
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.Wait(0));
    EXPECT_FALSE(e.Wait(30));
}

TEST(EventConcurrency, AutoPulseWakesOneWaiterPerPulse) {
    plat::Event e(false, false);
    std::atomic<int> woken{0};
    std::vector<std::thread> threads = StartWaiters(e, 3, woken);
    e.Pulse();
    while (woken.load() < 1) std::this_thread::yield();
    AwaitWaiters(e, 2);
    EXPECT_EQ(e.WaitingThreads(), 2);
    EXPECT_EQ(woken, 1);
    // Two pulses before any waiter runs still release two threads.
    e.Pulse();
    e.Pulse();
    for (auto& t : threads) t.join();
    EXPECT_EQ(woken, 3);
    EXPECT_FALSE(e.IsSet());
}

TEST(EventConcurrency, PulseWithNobodyWaitingLeavesEventReset) {
    for (bool manual : {true, false}) {
        plat::Event e(manual, true);
        e.Pulse();
        EXPECT_FALSE(e.IsSet());
        EXPECT_FALSE(e.Wait(0));
        EXPECT_FALSE(Readable(e.fd()));
    }
}

TEST(EventConcurrency, WaitTimesOutWhenNothingHappens) {
    plat::Event manual(true, false), autoReset(false, false);
    EXPECT_FALSE(manual.Wait(20));
    EXPECT_FALSE(autoReset.Wait(20));
    EXPECT_EQ(manual.WaitingThreads(), 0);
    plat::Event initiallySet(false, true);
    EXPECT_TRUE(initiallySet.Wait(20));
}

TEST(EventConcurrency, WaitAnyReportsIndexAndTakesAutoEvents) {
    plat::Event a(false, false), b(true, false), c(false, false);
    std::vector<plat::Event*> all{&a, &b, &c};
    EXPECT_EQ(plat::Event::WaitAny(all, 20), plat::kWaitTimeout);
    EXPECT_EQ(plat::Event::WaitAny(all, 0), plat::kWaitTimeout);

    c.Set();
    EXPECT_EQ(plat::Event::WaitAny(all, 0), 2);
    EXPECT_FALSE(c.IsSet());  // auto-reset: taken by the wait
    b.Set();
    EXPECT_EQ(plat::Event::WaitAny(all, 0), 1);
    EXPECT_TRUE(b.IsSet());  // manual: stays set
    c.Set();
    EXPECT_EQ(plat::Event::WaitAny(all, 0), 1);  // the first set event in the list wins
    EXPECT_TRUE(c.IsSet());
}

TEST(EventConcurrency, WaitAnyWakesOnSetAndOnPulseFromAnotherThread) {
    plat::Event stop(true, false), work(false, false);
    std::vector<plat::Event*> both{&stop, &work};
    for (int round = 0; round < 2; ++round) {
        std::atomic<int> result{-2};
        std::thread t([&] { result = plat::Event::WaitAny(both, kHangLimitMs); });
        AwaitWaiters(work, 1);
        if (round == 0) work.Set();
        else work.Pulse();
        t.join();
        EXPECT_EQ(result, 1) << "round " << round;
        EXPECT_FALSE(work.IsSet());
    }
    std::atomic<int> result{-2};
    std::thread t([&] { result = plat::Event::WaitAny(both, kHangLimitMs); });
    AwaitWaiters(stop, 1);
    stop.Pulse();
    t.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stop.WaitingThreads(), 0);
    EXPECT_EQ(work.WaitingThreads(), 0);
}

TEST(EventConcurrency, AutoPulseGoesToOneOfMixedWaiters) {
    plat::Event e(false, false), other(true, false);
    std::atomic<int> woken{0};
    std::thread plain([&] { woken += e.Wait(kHangLimitMs) ? 1 : 0; });
    std::thread any([&] {
        std::vector<plat::Event*> v{&other, &e};
        woken += plat::Event::WaitAny(v, kHangLimitMs) == 1 ? 1 : 0;
    });
    AwaitWaiters(e, 2);
    e.Pulse();
    while (woken.load() < 1) std::this_thread::yield();
    AwaitWaiters(e, 1);
    EXPECT_EQ(e.WaitingThreads(), 1);
    EXPECT_EQ(woken, 1);
    e.Pulse();
    plain.join();
    any.join();
    EXPECT_EQ(woken, 2);
}

TEST(EventConcurrency, FdIsReadableExactlyWhileSet) {
    plat::Event manual(true, false);
    EXPECT_FALSE(Readable(manual.fd()));
    manual.Set();
    EXPECT_TRUE(Readable(manual.fd()));
    manual.Set();
    manual.Reset();
    EXPECT_FALSE(Readable(manual.fd()));  // one reset undoes any number of sets

    plat::Event autoReset(false, true);
    EXPECT_TRUE(Readable(autoReset.fd()));
    EXPECT_TRUE(autoReset.Wait(0));
    EXPECT_FALSE(Readable(autoReset.fd()));

    // A thread polling the fd wakes when another thread sets the event.
    std::atomic<bool> saw{false};
    std::thread t([&] {
        pollfd p{manual.fd(), POLLIN, 0};
        saw = poll(&p, 1, static_cast<int>(kHangLimitMs)) == 1;
    });
    manual.Set();
    t.join();
    EXPECT_TRUE(saw);
}

}  // namespace
