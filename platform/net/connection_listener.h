#pragma once
// A listening socket and the connections it accepted, owned until they end, on the UI thread:
// the one listener every port uses. Each accept makes a connection (MakeConnection), takes
// the peer into it and asks Admit whether it may stay beside the connections held: a refused
// one is closed at once, so its peer sees the end instead of waiting in the backlog; an
// admitted one may first push out one that is held. Every sweep period, Sweep ends the held
// connections that Expired says are over.
//
// Several ports may share one set of connections (and so one set of limits): another
// listening socket hands its pending connections in through AcceptPending.
//
// `Connection` derives from AsyncSocket. The owner's destructor calls CloseAll, so no
// connection outlives what it refers to.
#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "platform/base/tick.h"
#include "platform/loop/timer_set.h"
#include "platform/net/async_socket.h"

namespace plat {

template <class Connection>
class ConnectionListener : public AsyncSocket {
public:
    using Held = std::list<std::shared_ptr<Connection>>;
    struct Verdict {
        bool admit = false;
        // A held connection to end first so the new one fits (null: none).
        Connection* evict = nullptr;
    };

    ConnectionListener() : timers_([this](uint32_t) { Sweep(TickCount()); }) {}
    ~ConnectionListener() override { CloseAll(); }

    // Sweeps every `periodMs` from now on.
    void StartSweeps(uint32_t periodMs) { timers_.SetTimer(kSweepTimer, periodMs); }
    // Stops the sweeps, stops listening and ends every connection (their peers see the end).
    void CloseAll() {
        timers_.KillAll();
        Close();
        Held ending;
        ending.swap(held_);
        for (const auto& c : ending) c->Close();
    }

    const Held& Connections() const { return held_; }
    size_t ConnectionCount() const { return held_.size(); }

    // Closes `connection` and lets it go, when it is held; the caller returns at once if it
    // may be that connection.
    void Remove(const Connection* connection) {
        auto it = std::find_if(held_.begin(), held_.end(),
                               [connection](const auto& c) { return c.get() == connection; });
        if (it == held_.end()) return;
        const std::shared_ptr<Connection> ending = std::move(*it);
        held_.erase(it);
        ending->Close();
    }

    // Takes one pending connection of `listener` (this object or another port of the same
    // set) into `connection` and keeps it when Admit lets it. False when none was taken
    // (none was pending, or accepting failed).
    bool AcceptFrom(AsyncSocket& listener, std::shared_ptr<Connection> connection) {
        if (!connection || !listener.Accept(*connection)) return false;
        const Verdict verdict = Admit(*connection);
        if (!verdict.admit) return true;  // closed as `connection` goes
        if (verdict.evict) Evict(*verdict.evict);
        held_.push_back(connection);
        Admitted(*connection);
        return true;
    }
    // Takes every connection pending on `listener`, each into a connection `make` gives. The
    // backlog is short: a listener that took one per wake left the rest of a burst (a
    // browser viewer opens sixteen at once) waiting, and a connect that found it full waited
    // a second for the client's retry. At most kAcceptsPerWake, so a flood cannot hold the
    // loop.
    template <class Make>
    void AcceptPending(AsyncSocket& listener, Make make) {
        for (int i = 0; i < kAcceptsPerWake && listener.HasPendingConnection(); ++i)
            if (!AcceptFrom(listener, make())) return;
    }
    static constexpr int kAcceptsPerWake = 64;

protected:
    // A new connection, not open yet, for this object's own port.
    virtual std::shared_ptr<Connection> MakeConnection() = 0;
    // Whether `newcomer`, accepted and not held yet, may be kept beside the held ones.
    virtual Verdict Admit(const Connection& newcomer) = 0;
    // `connection` is held from now on.
    virtual void Admitted(Connection& /*connection*/) {}
    // Whether a held connection is to be ended at `now`.
    virtual bool Expired(const Connection& connection, Tick now) const = 0;
    // Ends a held connection an admission pushes out, or a sweep found expired.
    virtual void Evict(Connection& connection) { Remove(&connection); }
    // Ends the expired connections. They are picked first, and each is ended only while it
    // is still held, for ending one may end others.
    virtual void Sweep(Tick now) {
        std::vector<const Connection*> expired;
        for (const auto& c : held_)
            if (Expired(*c, now)) expired.push_back(c.get());
        for (const Connection* c : expired) {
            auto it = std::find_if(held_.begin(), held_.end(), [c](const auto& h) { return h.get() == c; });
            if (it != held_.end()) Evict(**it);
        }
    }

    void OnAccept() override {
        AcceptPending(*this, [this] { return MakeConnection(); });
    }

private:
    static constexpr uint32_t kSweepTimer = 1;

    Held held_;  // oldest first
    TimerSet timers_;
};

}  // namespace plat
