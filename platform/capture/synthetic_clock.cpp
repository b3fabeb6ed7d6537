#include "platform/capture/synthetic_clock.h"

#include <algorithm>

namespace plat {

SyntheticClock& SyntheticClock::Instance() {
    // Never destroyed: a device still running at exit must not meet a destroyed clock.
    static SyntheticClock* clock = new SyntheticClock;
    return *clock;
}

SyntheticClock::~SyntheticClock() {
    std::unique_lock<std::mutex> l(lock_);
    ++generation_;
    std::thread t = std::move(thread_);
    wake_.notify_all();
    l.unlock();
    if (t.joinable()) t.join();
}

int SyntheticClock::Join(std::chrono::nanoseconds period, Produce produce) {
    std::lock_guard<std::mutex> l(lock_);
    auto member = std::make_unique<Member>(Member{nextId_++, period, Clock::now(), std::move(produce)});
    // In step with the members of its rate, so they share their wake-ups.
    for (const auto& m : members_)
        if (m->period == period) {
            member->next = m->next;
            break;
        }
    const int id = member->id;
    members_.push_back(std::move(member));
    if (!thread_.joinable()) thread_ = std::thread(&SyntheticClock::Run, this, generation_);
    wake_.notify_all();
    return id;
}

void SyntheticClock::Leave(int id) {
    std::unique_lock<std::mutex> l(lock_);
    idle_.wait(l, [&] { return busy_ != id; });
    members_.erase(std::remove_if(members_.begin(), members_.end(), [id](const auto& m) { return m->id == id; }),
                   members_.end());
    if (!members_.empty() || !thread_.joinable()) return;
    // The last member went: the thread ends. A member joining meanwhile starts a new one.
    ++generation_;
    std::thread t = std::move(thread_);
    wake_.notify_all();
    l.unlock();
    t.join();
}

void SyntheticClock::Run(uint64_t generation) {
    std::unique_lock<std::mutex> l(lock_);
    while (generation_ == generation) {
        const Clock::time_point now = Clock::now();
        // Members may join or leave while one produces, without the lock; one that moved
        // in the list meanwhile is served on the next round, which comes at once.
        for (size_t i = 0; i < members_.size(); ++i) {
            Member& m = *members_[i];
            if (m.next > now) continue;
            // After a stall, go on from now instead of catching up in a burst.
            if (now - m.next > 4 * m.period) m.next = now;
            m.next += m.period;
            busy_ = m.id;  // Leave waits for it, so the member stays
            l.unlock();
            m.produce();
            l.lock();
            busy_ = 0;
            idle_.notify_all();
            if (generation_ != generation) return;
        }
        if (members_.empty()) {
            wake_.wait(l);
            continue;
        }
        Clock::time_point earliest = Clock::time_point::max();
        for (const auto& m : members_) earliest = std::min(earliest, m->next);
        wake_.wait_until(l, earliest);
    }
}

}  // namespace plat
