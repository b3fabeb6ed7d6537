#pragma once
// The limits every listening port of the remote servers applies to the connections it holds,
// in one place so each port keeps the same rules:
// - at most `perAddress` connections from one address (of one kind, where a port holds
//   several kinds), so one address cannot take every slot;
// - at most `total` in all; when all are taken, a new connection from an address that holds
//   fewer than the busiest address takes the slot of that address's oldest connection that
//   has not logged in, so a crowd of connections that never log in cannot shut out a viewer
//   of another address;
// - before a login, a connection must send a whole request within the request deadline of
//   its accept or of its previous whole request (stray bytes do not count); after a login it
//   stays until it has been idle for the idle time.
// Qt-free and socket-free: each server describes what it holds.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/tick.h"

namespace connection_limits {

struct Limits {
    int total = 128;
    int perAddress = 32;
    // When full and no connection without a login is there to give way, a newcomer that is
    // logged in already (its address holds a logged-in viewer) takes the slot of the oldest
    // connection of the busiest address, logged in or not, while that address holds at
    // least two more than the newcomer's: the slots are shared out between the addresses
    // instead of staying with the first one that took them all.
    bool shareLoggedIn = false;
};

// One connection a port holds.
struct Held {
    const void* id = nullptr;
    std::string address;
    int kind = 0;
    bool loggedIn = false;
    plat::Tick accepted = 0;
};

struct Verdict {
    bool admit = false;
    // A connection to close first so the new one fits (null: none).
    const void* evict = nullptr;
};

// Whether a new connection of `kind` from `address` may be kept beside `held`;
// `newcomerLoggedIn` tells whether it holds a login already (see Limits::shareLoggedIn).
Verdict Admit(const std::vector<Held>& held, const std::string& address, int kind, const Limits& limits,
              bool newcomerLoggedIn = false);

// Admit for a port whose connections are of one kind: `held` holds smart pointers to
// connections with PeerAddress() and Accepted(), `loggedIn(connection)` says whether one has
// logged in. The connection to close first, if any, is one of `held`.
template <class List, class Connection, class LoggedIn>
std::pair<bool, Connection*> AdmitAmong(const List& held, const Connection& newcomer, const Limits& limits,
                                        LoggedIn loggedIn) {
    std::vector<Held> described;
    for (const auto& c : held) described.push_back({c.get(), c->PeerAddress(), 0, loggedIn(*c), c->Accepted()});
    const Verdict verdict = Admit(described, newcomer.PeerAddress(), 0, limits);
    return {verdict.admit, static_cast<Connection*>(const_cast<void*>(verdict.evict))};
}

// True when a connection is to be closed at `now`: before its login when `deadlineMs` have
// passed since `requestClock` (its accept or its last whole request), after it when nothing
// came or went for `idleMs` since `lastActivity`.
bool IsOverdue(bool loggedIn, plat::Tick now, plat::Tick requestClock, plat::Tick lastActivity, uint32_t deadlineMs,
               uint32_t idleMs);

}  // namespace connection_limits
