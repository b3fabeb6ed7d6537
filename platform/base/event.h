#pragma once
// Events as the programs use them: manual or auto reset, Set / Reset / Pulse, waits with a
// time-out and waits on several events at once. Each event also owns an eventfd that is
// readable exactly while the event is set, so a thread can poll a socket and a stop event
// together.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace plat {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr int kWaitTimeout = -1;

class Event {
public:
    explicit Event(bool manualReset = true, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // Releases the threads waiting now (all of them for a manual event, one for an auto
    // event) and leaves the event reset; nothing is remembered for later waiters.
    void Pulse();

    // True when the event was (or became) set within `timeoutMs`; kInfinite waits forever.
    // An auto-reset event is reset by the wait that takes it.
    bool Wait(uint32_t timeoutMs = kInfinite);
    bool IsSet() const;
    // Threads blocked in Wait or WaitAny on this event now; lets a test pulse only once its
    // waiters are really waiting.
    int WaitingThreads() const;

    // Readable while the event is set. Owned by the event; never read from it directly.
    int fd() const { return fd_; }

    // Index of the first event that is set (taking it, for an auto-reset event), or
    // kWaitTimeout after `timeoutMs`.
    static int WaitAny(const std::vector<Event*>& events, uint32_t timeoutMs);

private:
    struct Waiter;
    bool TakeLocked();
    void SyncFdLocked();
    void NotifyLocked();

    const bool manual_;
    bool set_;
    uint64_t pulses_ = 0;      // generation count of pulses
    int singleWaiters_ = 0;    // threads blocked in Wait
    int tickets_ = 0;          // releases an auto-reset pulse left for one of them
    int fd_ = -1;
    bool fdReadable_ = false;
    mutable std::mutex lock_;
    std::condition_variable cv_;
    std::vector<Waiter*> anyWaiters_;  // WaitAny callers blocked on this event
};

}  // namespace plat
