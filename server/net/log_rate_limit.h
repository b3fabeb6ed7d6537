#pragma once
// Holds log lines of one kind that a peer can repeat at will (requests that never logged in,
// refused rights, guest logins) to one line per address and interval, so a peer cannot fill
// the disk with them: the first line of an interval is written, the others of that address
// are only counted, and the count is reported once the interval is over. Wrong passwords are
// not passed through here: the login throttle bounds them, and each is written. Ticks are
// the caller's (milliseconds, wrap-safe). Not thread-safe: the owner locks.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/tick.h"

class CLogRateLimit {
public:
    explicit CLogRateLimit(uint32_t intervalMs = 60000) : intervalMs_(intervalMs) {}

    // True when a line about `address` is to be written now.
    bool Allow(const std::string& address, plat::Tick now);
    // The addresses whose interval is over and whose lines were left out, with how many; they
    // start afresh.
    std::vector<std::pair<std::string, int>> TakeLeftOut(plat::Tick now);

private:
    struct Entry {
        plat::Tick since = 0;
        int leftOut = 0;
    };
    uint32_t intervalMs_;
    std::map<std::string, Entry> entries_;
};
