#include "server/net/log_rate_limit.h"

bool CLogRateLimit::Allow(const std::string& address, plat::Tick now) {
    auto it = entries_.find(address);
    if (it == entries_.end() || plat::TicksSince(now, it->second.since) >= intervalMs_) {
        // A count still held for an interval that is over is reported by TakeLeftOut first;
        // a new line of the address starts a new interval.
        if (it != entries_.end() && it->second.leftOut > 0) {
            ++it->second.leftOut;
            return false;
        }
        entries_[address] = Entry{now, 0};
        return true;
    }
    ++it->second.leftOut;
    return false;
}

std::vector<std::pair<std::string, int>> CLogRateLimit::TakeLeftOut(plat::Tick now) {
    std::vector<std::pair<std::string, int>> out;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (plat::TicksSince(now, it->second.since) < intervalMs_) {
            ++it;
            continue;
        }
        if (it->second.leftOut > 0) out.emplace_back(it->first, it->second.leftOut);
        it = entries_.erase(it);
    }
    return out;
}
