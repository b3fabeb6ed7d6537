/*
 * Classifies a login attempt and counts wrong passwords per address and account, blocking that
 * pair once the count reaches the limit within the window.
 */
#include "server/net/login_throttle.h"

#include "lib/models/user_list.h"

LoginCheck CheckAccountLogin(const CUserList& users, const std::string& name, const std::string& password,
                             bool hasRight) {
    // A nonzero CheckLogin means the password matched; only then does the right decide.
    if (users.CheckLogin(name, password) != 0) return hasRight ? LoginCheck::Accepted : LoginCheck::NoRight;
    return users.FindUser(name) ? LoginCheck::WrongPassword : LoginCheck::UnknownName;
}

bool CLoginThrottle::IsBlocked(const std::string& address, const std::string& name, plat::Tick now) {
    auto it = entries_.find(Key(address, name));
    if (it == entries_.end() || !it->second.blocked) return false;
    if (plat::TicksSince(now, it->second.blockedAt) < limits_.blockMs) return true;
    // An expired block is forgotten here, so the next failure starts a fresh count.
    entries_.erase(it);
    return false;
}

bool CLoginThrottle::RecordFailure(const std::string& address, const std::string& name, plat::Tick now) {
    Prune(now);
    Entry& e = entries_[Key(address, name)];
    if (e.blocked) return false;
    // Example with 5 failures in 60 s: failures at 0, 10, 20, 30 and 40 s block at the fifth; a
    // second failure at 70 s restarts the count at one.
    if (e.failures == 0 || plat::TicksSince(now, e.firstFailure) >= limits_.windowMs) {
        e.failures = 0;
        e.firstFailure = now;
    }
    if (++e.failures < limits_.maxFailures) return false;
    e.blocked = true;
    e.blockedAt = now;
    return true;
}

void CLoginThrottle::RecordSuccess(const std::string& address, const std::string& name) {
    entries_.erase(Key(address, name));
}

void CLoginThrottle::Prune(plat::Tick now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& e = it->second;
        const bool over = e.blocked ? plat::TicksSince(now, e.blockedAt) >= limits_.blockMs
                                    : plat::TicksSince(now, e.firstFailure) >= limits_.windowMs;
        it = over ? entries_.erase(it) : std::next(it);
    }
}
