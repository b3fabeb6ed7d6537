#pragma once
// The pace of the synthetic devices: one thread calls every running device when its next
// frames are due, instead of a thread of its own per device. Devices of one rate are served
// in the same wake-up, so eight devices cost one wake-up of a thread per period, not eight.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

class SyntheticClock {
public:
    using Produce = std::function<void()>;

    // The clock of the process; its thread runs while it has members.
    static SyntheticClock& Instance();

    SyntheticClock() = default;
    ~SyntheticClock();
    SyntheticClock(const SyntheticClock&) = delete;
    SyntheticClock& operator=(const SyntheticClock&) = delete;

    // Calls `produce` on the clock's thread every `period`, the first time at once (or with
    // the members of the same period already there). Returns the member's id for Leave.
    // Never from a `produce` call.
    int Join(std::chrono::nanoseconds period, Produce produce);
    // Once it returns, this member's `produce` neither runs nor runs again. Never from a
    // `produce` call of the same member.
    void Leave(int id);

private:
    using Clock = std::chrono::steady_clock;
    struct Member {
        int id;
        std::chrono::nanoseconds period;
        Clock::time_point next;
        Produce produce;
    };

    void Run(uint64_t generation);

    std::mutex lock_;
    std::condition_variable wake_;  // a member joined, or the thread is to end
    std::condition_variable idle_;  // a produce call ended
    std::vector<std::unique_ptr<Member>> members_;
    int nextId_ = 1;
    int busy_ = 0;             // the member whose produce runs now, 0 for none
    uint64_t generation_ = 0;  // a thread runs while this is the generation it started with
    std::thread thread_;
};

}  // namespace plat
