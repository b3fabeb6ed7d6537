/*
 * Maps program timer ids to Qt timer ids on one hidden QObject: SetTimer restarts, KillTimer and
 * KillAll stop, and each Qt timer event is traced back to its program id and passed to the
 * handler.
 */
#include "platform/loop/timer_set.h"

#include <QtCore/QObject>
#include <QtCore/QTimerEvent>

namespace plat {

class TimerSet::Receiver : public QObject {
public:
    explicit Receiver(std::function<void(uint32_t)> fn) : onTimer(std::move(fn)) {}
    std::function<void(uint32_t)> onTimer;
    std::map<uint32_t, int> qtIds;  // program id -> Qt timer id

protected:
    void timerEvent(QTimerEvent* e) override {
        // Linear search by Qt id; an event whose timer is no longer mapped is ignored.
        for (const auto& [id, qt] : qtIds)
            if (qt == e->timerId()) {
                onTimer(id);  // may kill or reset timers, so the loop ends here
                return;
            }
    }
};

TimerSet::TimerSet(std::function<void(uint32_t)> onTimer)
    : receiver_(std::make_unique<Receiver>(std::move(onTimer))) {}

// Stops every Qt timer before the receiver that owns them is destroyed.
TimerSet::~TimerSet() { KillAll(); }

void TimerSet::SetTimer(uint32_t id, uint32_t periodMs) {
    // Killing first makes SetTimer a restart, so the old timer never fires under this id again.
    KillTimer(id);
    int qt = receiver_->startTimer(static_cast<int>(periodMs), Qt::PreciseTimer);
    // startTimer returns 0 on failure; the id then stays unmapped and IsRunning reports false.
    if (qt != 0) receiver_->qtIds[id] = qt;
}

bool TimerSet::KillTimer(uint32_t id) {
    auto it = receiver_->qtIds.find(id);
    if (it == receiver_->qtIds.end()) return false;
    receiver_->killTimer(it->second);
    receiver_->qtIds.erase(it);
    return true;
}

void TimerSet::KillAll() {
    for (const auto& [id, qt] : receiver_->qtIds) receiver_->killTimer(qt);
    receiver_->qtIds.clear();
}

bool TimerSet::IsRunning(uint32_t id) const { return receiver_->qtIds.count(id) != 0; }

}  // namespace plat
