#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/capture/synthetic_clock.h"
#include "platform/capture/synthetic_device.h"

namespace {

using namespace std::chrono_literals;

void WaitFor(const std::function<bool()>& done) {
    while (!done()) std::this_thread::sleep_for(1ms);
}

TEST(SyntheticClockConcurrency, EveryMemberIsCalledOnTheClocksOneThread) {
    plat::SyntheticClock clock;
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::atomic<int> calls[3] = {0, 0, 0};
    std::vector<int> ids;
    for (int m = 0; m < 3; ++m)
        ids.push_back(clock.Join(m == 2 ? 3ms : 2ms, [&, m] {
            std::lock_guard<std::mutex> hold(lock);
            threads.insert(std::this_thread::get_id());
            ++calls[m];
        }));
    WaitFor([&] { return calls[0] >= 5 && calls[1] >= 5 && calls[2] >= 5; });
    for (int id : ids) clock.Leave(id);
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

// Members join and leave from several threads while others are called: once Leave has
// returned, the member is never called again, and the clock's thread comes and goes with
// its members.
TEST(SyntheticClockConcurrency, NoCallAfterLeave) {
    plat::SyntheticClock clock;
    std::atomic<int> lateCalls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&clock, &lateCalls] {
            for (int round = 0; round < 15; ++round) {
                std::atomic<bool> left{false};
                std::atomic<int> calls{0};
                const int id = clock.Join(1ms, [&] {
                    if (left) ++lateCalls;
                    ++calls;
                    std::this_thread::sleep_for(50us);
                });
                WaitFor([&] { return calls >= 2; });
                clock.Leave(id);
                left = true;
                std::this_thread::sleep_for(2ms);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(lateCalls, 0);
}

// A device stopped from its own frame callback, and one stopped from the callback of
// another device: both run on the clock's thread, and neither may wait for it.
TEST(SyntheticClockConcurrency, DevicesStopFromCallbacks) {
    setenv("KOVA_SYNTHETIC_FPS", "500", 1);
    plat::SyntheticCaptureDevice first(0, 2), second(1, 2);
    struct Context {
        plat::CaptureDevice* self;
        plat::CaptureDevice* other;
        std::atomic<int> frames{0};
    };
    Context a{&first, &second}, b{nullptr, nullptr};  // the second only counts
    const auto onFrame = [](const uint8_t*, const uint8_t*, void* user) {
        auto* c = static_cast<Context*>(user);
        if (++c->frames == 3) {
            if (c->other) c->other->Stop();
            if (c->self) c->self->Stop();
        }
        return 0;
    };
    ASSERT_TRUE(second.Start(onFrame, &b));
    WaitFor([&] { return b.frames >= 1; });
    ASSERT_TRUE(first.Start(onFrame, &a));
    WaitFor([&] { return a.frames >= 3; });
    WaitFor([&] { return !first.IsRunning(); });
    EXPECT_FALSE(second.IsRunning());
    first.Stop();
    second.Stop();
    const int framesA = a.frames, framesB = b.frames;
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(a.frames, framesA);
    EXPECT_EQ(b.frames, framesB);
    // Both start again after such a stop.
    a.frames = 0;
    a.other = nullptr;
    ASSERT_TRUE(first.Start(onFrame, &a));
    WaitFor([&] { return a.frames >= 3; });
    first.Stop();
    unsetenv("KOVA_SYNTHETIC_FPS");
}

}  // namespace
