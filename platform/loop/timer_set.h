#pragma once
// Timers by the programs' ids on the UI thread: SetTimer replaces a running timer of the
// same id, KillTimer stops it, and every expiry calls the owner's handler with the id.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace plat {

class TimerSet {
public:
    explicit TimerSet(std::function<void(uint32_t id)> onTimer);
    ~TimerSet();
    TimerSet(const TimerSet&) = delete;
    TimerSet& operator=(const TimerSet&) = delete;

    void SetTimer(uint32_t id, uint32_t periodMs);
    bool KillTimer(uint32_t id);
    void KillAll();
    bool IsRunning(uint32_t id) const;

private:
    class Receiver;
    std::unique_ptr<Receiver> receiver_;
};

}  // namespace plat
