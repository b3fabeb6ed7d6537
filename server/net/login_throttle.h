#pragma once
// Slows down password guessing from one address: after `maxFailures` failed logins within
// `windowMs`, every login from that address is refused for `blockMs` without being checked.
// The wire format is unchanged (a throttled login gets the ordinary refusal). Ticks are
// the caller's (milliseconds, wrap-safe), so tests step time themselves.
#include <cstdint>
#include <map>
#include <string>

#include "platform/base/tick.h"

class CLoginThrottle {
public:
    struct Limits {
        int maxFailures = 5;
        uint32_t windowMs = 60000;
        uint32_t blockMs = 60000;
    };

    CLoginThrottle() = default;
    explicit CLoginThrottle(const Limits& limits) : limits_(limits) {}

    // True while logins from `address` are refused unchecked.
    bool IsBlocked(const std::string& address, plat::Tick now);
    // Counts a failed login; true when this failure starts a block.
    bool RecordFailure(const std::string& address, plat::Tick now);
    // A good login clears the address's count.
    void RecordSuccess(const std::string& address);

private:
    struct Entry {
        int failures = 0;
        plat::Tick firstFailure = 0;
        bool blocked = false;
        plat::Tick blockedAt = 0;
    };
    // Forgets entries whose window and block are over, so the map stays small.
    void Prune(plat::Tick now);

    Limits limits_;
    std::map<std::string, Entry> entries_;
};
