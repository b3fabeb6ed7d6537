#include "server/net/connection_limits.h"

#include <map>

namespace connection_limits {

namespace {

// The oldest connection of the busiest address that holds more than `more` connections, of
// those `eligible` lets give way; null when there is none.
template <class Eligible>
const Held* Busiest(const std::vector<Held>& held, std::map<std::string, int>& perAddress, int more,
                    Eligible eligible) {
    const Held* victim = nullptr;
    int victimCount = 0;
    for (const Held& h : held) {
        const int count = perAddress[h.address];
        if (!eligible(h) || count <= more) continue;
        const bool older = victim && plat::TickDiff(h.accepted, victim->accepted) < 0;
        if (!victim || count > victimCount || (count == victimCount && older)) {
            victim = &h;
            victimCount = count;
        }
    }
    return victim;
}

}  // namespace

Verdict Admit(const std::vector<Held>& held, const std::string& address, int kind, const Limits& limits,
              bool newcomerLoggedIn) {
    int sameKindFromAddress = 0;
    std::map<std::string, int> perAddress;
    for (const Held& h : held) {
        ++perAddress[h.address];
        if (h.kind == kind && h.address == address) ++sameKindFromAddress;
    }
    if (sameKindFromAddress >= limits.perAddress) return {};
    if (static_cast<int>(held.size()) < limits.total) return {true, nullptr};
    // Full: the busiest address that holds a connection not logged in gives up its oldest
    // one, when it holds more than the newcomer's address.
    const int mine = perAddress[address];
    const Held* victim = Busiest(held, perAddress, mine, [](const Held& h) { return !h.loggedIn; });
    // Two more, not one: otherwise the address that gave way would take its slot back, and
    // the two would push each other out for ever.
    if (!victim && limits.shareLoggedIn && newcomerLoggedIn)
        victim = Busiest(held, perAddress, mine + 1, [](const Held&) { return true; });
    if (!victim) return {};
    return {true, victim->id};
}

bool IsOverdue(bool loggedIn, plat::Tick now, plat::Tick requestClock, plat::Tick lastActivity, uint32_t deadlineMs,
               uint32_t idleMs) {
    if (!loggedIn) return plat::TicksSince(now, requestClock) >= deadlineMs;
    return plat::TicksSince(now, lastActivity) >= idleMs;
}

}  // namespace connection_limits
