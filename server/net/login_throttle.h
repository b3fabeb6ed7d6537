#pragma once
// Slows down password guessing: after `maxFailures` wrong passwords for one account from one
// address within `windowMs`, logins to that account from that address are refused for
// `blockMs` without being checked. Only a wrong password of an existing account is a guess:
// a refused right, an unknown name or a request that is not a login teach a guesser nothing
// about a password, so they are not counted. A good login clears only its own account's
// count, so one account's logins cannot hide guesses at another's. The wire format is
// unchanged (a throttled login gets the ordinary refusal). Ticks are the caller's
// (milliseconds, wrap-safe), so tests step time themselves.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "platform/base/tick.h"

// What checking a name and password found.
enum class LoginCheck {
    Accepted,       // the password matches and the account has the right asked for
    NoRight,        // the password matches, the account lacks the right
    WrongPassword,  // an account of that name exists and the password does not match
    UnknownName,    // no account (and not the guest) of that name
};

class CUserList;

// Checks `name` and `password` against `users`; `hasRight` tells whether that account has the
// right the port asks for.
LoginCheck CheckAccountLogin(const CUserList& users, const std::string& name, const std::string& password,
                             bool hasRight);

class CLoginThrottle {
public:
    struct Limits {
        int maxFailures = 5;
        uint32_t windowMs = 60000;
        uint32_t blockMs = 60000;
    };

    CLoginThrottle() = default;
    explicit CLoginThrottle(const Limits& limits) : limits_(limits) {}

    // True while logins to `name` from `address` are refused unchecked.
    bool IsBlocked(const std::string& address, const std::string& name, plat::Tick now);
    // Counts a wrong password; true when this failure starts a block.
    bool RecordFailure(const std::string& address, const std::string& name, plat::Tick now);
    // A good login clears that account's count at that address.
    void RecordSuccess(const std::string& address, const std::string& name);

private:
    struct Entry {
        int failures = 0;
        plat::Tick firstFailure = 0;
        bool blocked = false;
        plat::Tick blockedAt = 0;
    };
    using Key = std::pair<std::string, std::string>;  // address, account name
    // Forgets entries whose window and block are over, so the map stays small.
    void Prune(plat::Tick now);

    Limits limits_;
    std::map<Key, Entry> entries_;
};
