// Password guessing from one address is slowed down without touching other addresses.
#include <gtest/gtest.h>

#include "server/net/login_throttle.h"

TEST(LoginThrottleTest, FiveFailuresWithinTheWindowBlockThatAddressForTheBlockTime) {
    CLoginThrottle t;  // 5 failures in 60 s block for 60 s
    const plat::Tick t0 = 0xFFFFF000u;  // across the tick counter's wrap
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(t.RecordFailure("10.0.0.1", t0 + i * 1000));
    EXPECT_FALSE(t.IsBlocked("10.0.0.1", t0 + 4000));
    EXPECT_TRUE(t.RecordFailure("10.0.0.1", t0 + 5000));
    EXPECT_TRUE(t.IsBlocked("10.0.0.1", t0 + 5000));
    EXPECT_TRUE(t.IsBlocked("10.0.0.1", t0 + 64999));
    EXPECT_FALSE(t.IsBlocked("10.0.0.2", t0 + 6000));
    EXPECT_FALSE(t.IsBlocked("10.0.0.1", t0 + 65000));
    // After the block the count starts again.
    EXPECT_FALSE(t.RecordFailure("10.0.0.1", t0 + 65001));
}

TEST(LoginThrottleTest, FailuresSpreadBeyondTheWindowOrClearedByALoginDoNotBlock) {
    CLoginThrottle t;
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(t.RecordFailure("a", static_cast<plat::Tick>(i) * 15000)) << i;
    for (int i = 0; i < 4; ++i) t.RecordFailure("b", 1000);
    t.RecordSuccess("b");
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(t.RecordFailure("b", 2000));
    EXPECT_FALSE(t.IsBlocked("b", 2000));
}
