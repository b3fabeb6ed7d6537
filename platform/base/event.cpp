#include "platform/base/event.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace plat {

// One WaitAny caller. An event that is set wakes it to look again; a pulse hands it the
// index directly, since the pulsed event is already reset when the caller looks.
struct Event::Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool woken = false;
    int pulsedIndex = -1;
    std::vector<std::pair<Event*, int>> registrations;

    void Wake(int pulsed) {
        std::lock_guard<std::mutex> l(m);
        if (pulsed >= 0 && pulsedIndex < 0) pulsedIndex = pulsed;
        woken = true;
        cv.notify_one();
    }
};

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset), set_(initiallySet) {
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0) throw std::runtime_error("eventfd failed");
    std::lock_guard<std::mutex> l(lock_);
    SyncFdLocked();
}

Event::~Event() {
    if (fd_ >= 0) close(fd_);
}

void Event::SyncFdLocked() {
    if (set_ == fdReadable_) return;
    if (set_) {
        uint64_t one = 1;
        ssize_t n = write(fd_, &one, sizeof one);
        (void)n;
    } else {
        uint64_t value = 0;
        ssize_t n = read(fd_, &value, sizeof value);
        (void)n;
    }
    fdReadable_ = set_;
}

bool Event::TakeLocked() {
    if (!set_) return false;
    if (!manual_) {
        set_ = false;
        SyncFdLocked();
    }
    return true;
}

void Event::NotifyLocked() {
    if (manual_) cv_.notify_all();
    else cv_.notify_one();
}

void Event::Set() {
    std::lock_guard<std::mutex> l(lock_);
    set_ = true;
    SyncFdLocked();
    NotifyLocked();
    for (Waiter* w : anyWaiters_) w->Wake(-1);
}

void Event::Reset() {
    std::lock_guard<std::mutex> l(lock_);
    set_ = false;
    SyncFdLocked();
}

void Event::Pulse() {
    std::lock_guard<std::mutex> l(lock_);
    ++pulses_;
    if (manual_) {
        cv_.notify_all();
        for (Waiter* w : anyWaiters_)
            for (auto& r : w->registrations)
                if (r.first == this) w->Wake(r.second);
    } else {
        // Release one waiter: a WaitAny caller first, else one plain waiter.
        bool released = false;
        for (Waiter* w : anyWaiters_) {
            for (auto& r : w->registrations) {
                if (r.first != this) continue;
                std::lock_guard<std::mutex> wl(w->m);
                if (w->pulsedIndex < 0) {
                    w->pulsedIndex = r.second;
                    w->woken = true;
                    w->cv.notify_one();
                    released = true;
                }
                break;
            }
            if (released) break;
        }
        // Pulses that come before the released waiter runs add up, but never to more
        // releases than there are waiters now.
        if (!released && singleWaiters_ > 0) {
            if (tickets_ < singleWaiters_) ++tickets_;
            cv_.notify_all();
        }
    }
    set_ = false;
    SyncFdLocked();
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> l(lock_);
    return set_;
}

int Event::WaitingThreads() const {
    std::lock_guard<std::mutex> l(lock_);
    return singleWaiters_ + static_cast<int>(anyWaiters_.size());
}

bool Event::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> l(lock_);
    if (TakeLocked()) return true;
    if (timeoutMs == 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    uint64_t gen = pulses_;
    ++singleWaiters_;
    bool result = false;
    for (;;) {
        auto ready = [&] { return set_ || pulses_ != gen; };
        if (timeoutMs == kInfinite) {
            cv_.wait(l, ready);
        } else if (!cv_.wait_until(l, deadline, ready)) {
            break;
        }
        if (TakeLocked()) {
            result = true;
            break;
        }
        if (pulses_ != gen) {
            if (manual_) {
                result = true;
                break;
            }
            if (tickets_ > 0) {
                --tickets_;
                result = true;
                break;
            }
            gen = pulses_;  // another waiter took this pulse; keep waiting
        }
    }
    --singleWaiters_;
    if (tickets_ > singleWaiters_) tickets_ = singleWaiters_;
    return result;
}

int Event::WaitAny(const std::vector<Event*>& events, uint32_t timeoutMs) {
    Waiter w;
    for (size_t i = 0; i < events.size(); ++i) w.registrations.emplace_back(events[i], static_cast<int>(i));
    for (Event* e : events) {
        std::lock_guard<std::mutex> l(e->lock_);
        if (std::find(e->anyWaiters_.begin(), e->anyWaiters_.end(), &w) == e->anyWaiters_.end())
            e->anyWaiters_.push_back(&w);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int taken = kWaitTimeout;  // a set event this call took
    for (;;) {
        {
            std::lock_guard<std::mutex> wl(w.m);
            if (w.pulsedIndex >= 0) break;
        }
        for (size_t i = 0; i < events.size() && taken == kWaitTimeout; ++i) {
            std::lock_guard<std::mutex> l(events[i]->lock_);
            if (events[i]->TakeLocked()) taken = static_cast<int>(i);
        }
        if (taken != kWaitTimeout) break;
        std::unique_lock<std::mutex> wl(w.m);
        if (w.pulsedIndex >= 0) break;
        if (w.woken) {
            w.woken = false;
            continue;
        }
        if (timeoutMs == 0) break;
        auto pred = [&] { return w.woken || w.pulsedIndex >= 0; };
        if (timeoutMs == kInfinite) {
            w.cv.wait(wl, pred);
        } else if (!w.cv.wait_until(wl, deadline, pred)) {
            break;
        }
    }
    for (Event* e : events) {
        std::lock_guard<std::mutex> l(e->lock_);
        auto& v = e->anyWaiters_;
        v.erase(std::remove(v.begin(), v.end(), &w), v.end());
    }
    // Once unregistered no pulse can pick this caller any more. A pulse that picked it up to
    // here is its release, even when it also took a set event or timed out meanwhile: the
    // pulse is not lost, and an auto-reset event it took is set again for others.
    int pulsed;
    {
        std::lock_guard<std::mutex> wl(w.m);
        pulsed = w.pulsedIndex;
    }
    if (pulsed >= 0) {
        if (taken != kWaitTimeout && !events[taken]->manual_) events[taken]->Set();
        return pulsed;
    }
    return taken;
}

}  // namespace plat
