// Password guessing is slowed down per address and account without touching other
// addresses or other accounts; lines about requests without a login are held per address.
#include <gtest/gtest.h>

#include "lib/models/user_list.h"
#include "server/net/log_rate_limit.h"
#include "server/net/login_throttle.h"

TEST(LoginThrottleTest, FiveFailuresWithinTheWindowBlockThatAccountAtThatAddressForTheBlockTime) {
    CLoginThrottle t;  // 5 failures in 60 s block for 60 s
    const plat::Tick t0 = 0xFFFFF000u;  // across the tick counter's wrap
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(t.RecordFailure("10.0.0.1", "admin", t0 + i * 1000));
    EXPECT_FALSE(t.IsBlocked("10.0.0.1", "admin", t0 + 4000));
    EXPECT_TRUE(t.RecordFailure("10.0.0.1", "admin", t0 + 5000));
    EXPECT_TRUE(t.IsBlocked("10.0.0.1", "admin", t0 + 5000));
    EXPECT_TRUE(t.IsBlocked("10.0.0.1", "admin", t0 + 64999));
    EXPECT_FALSE(t.IsBlocked("10.0.0.2", "admin", t0 + 6000));
    // Another account of the same address is not shut out by guesses at this one.
    EXPECT_FALSE(t.IsBlocked("10.0.0.1", "alice", t0 + 6000));
    EXPECT_FALSE(t.IsBlocked("10.0.0.1", "admin", t0 + 65000));
    // After the block the count starts again.
    EXPECT_FALSE(t.RecordFailure("10.0.0.1", "admin", t0 + 65001));
}

TEST(LoginThrottleTest, AGoodLoginClearsOnlyItsOwnAccountsCount) {
    CLoginThrottle t;
    // Spread beyond the window: never a block.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(t.RecordFailure("a", "admin", static_cast<plat::Tick>(i) * 15000)) << i;
    // Guesses at one account interleaved with good logins of another still block.
    bool blocked = false;
    for (int i = 0; i < 5; ++i) {
        blocked = t.RecordFailure("b", "admin", 1000);
        t.RecordSuccess("b", "viewer");
    }
    EXPECT_TRUE(blocked);
    EXPECT_TRUE(t.IsBlocked("b", "admin", 1000));
    // The account's own good login does clear its count.
    for (int i = 0; i < 4; ++i) t.RecordFailure("c", "alice", 1000);
    t.RecordSuccess("c", "alice");
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(t.RecordFailure("c", "alice", 2000));
    EXPECT_FALSE(t.IsBlocked("c", "alice", 2000));
}

TEST(LoginThrottleTest, OnlyAWrongPasswordOfAnAccountIsAGuess) {
    CUserList users;
    users.AddUser("alice", "secret", UserAccount::kRemoteView);
    users.SetGuestSettings(GuestSettings{true, "LOOKONLY"});
    struct Case {
        const char* name;
        const char* password;
        bool right;
        LoginCheck expected;
    } cases[] = {
        {"alice", "secret", true, LoginCheck::Accepted},
        {"alice", "secret", false, LoginCheck::NoRight},
        {"alice", "wrong", true, LoginCheck::WrongPassword},
        {"Alice", "secret", true, LoginCheck::UnknownName},
        {"secret", "", true, LoginCheck::UnknownName},
        {"", "", true, LoginCheck::UnknownName},
        {"lookonly", "any", true, LoginCheck::Accepted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckAccountLogin(users, c.name, c.password, c.right), c.expected) << c.name << "/" << c.password;
}

TEST(LogRateLimitTest, OneLinePerAddressAndIntervalAndTheRestCounted) {
    CLogRateLimit limit(1000);
    const plat::Tick t0 = 0xFFFFFF00u;
    EXPECT_TRUE(limit.Allow("a", t0));
    for (int i = 0; i < 500; ++i) EXPECT_FALSE(limit.Allow("a", t0 + 10));
    // Another address has its own line.
    EXPECT_TRUE(limit.Allow("b", t0 + 10));
    EXPECT_TRUE(limit.TakeLeftOut(t0 + 999).empty());
    const auto leftOut = limit.TakeLeftOut(t0 + 1000);
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].first, "a");
    EXPECT_EQ(leftOut[0].second, 500);
    // A new interval writes a line again.
    EXPECT_TRUE(limit.Allow("a", t0 + 1001));
    EXPECT_FALSE(limit.Allow("a", t0 + 1002));
}
