// The set a connection thread waits on: what it reports for which key, a change of what is
// watched, a descriptor no longer watched, and a wake-up from another thread that ends the
// waiting for good even while descriptors are ready.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/net/ready_set.h"
#include "tests/net/socket_pair.h"

namespace {

using plat::ReadySet;

// Non-blocking, as a connection thread's sockets are.
struct Pair : kova_test::SocketPair {
    Pair() : SocketPair(SOCK_NONBLOCK) {}
};

// One round of Wait: what it reported, and whether it went on.
struct Round {
    bool more = false;
    std::vector<ReadySet::Ready> ready;
};

Round WaitOnce(ReadySet& set) {
    Round r;
    r.more = set.Wait([&](const ReadySet::Ready& ready) { r.ready.push_back(ready); });
    return r;
}

TEST(ReadySetTest, ReportsEachKeyForWhatItIsWatchedFor) {
    ReadySet set;
    ASSERT_TRUE(set.Open());
    Pair quiet, talking;
    int quietKey = 0, talkingKey = 0;
    ASSERT_TRUE(set.Add(quiet.a, &quietKey));
    ASSERT_TRUE(set.Add(talking.a, &talkingKey));
    ASSERT_EQ(1, ::write(talking.b, "x", 1));

    Round r = WaitOnce(set);
    EXPECT_TRUE(r.more);
    ASSERT_EQ(1u, r.ready.size());
    EXPECT_EQ(&talkingKey, r.ready[0].key);
    EXPECT_TRUE(r.ready[0].readable);
    EXPECT_FALSE(r.ready[0].writable);

    // Watched for writing, the quiet one is ready at once (its send space is free); the
    // unread byte of the other is reported again.
    ASSERT_TRUE(set.Change(quiet.a, &quietKey, ReadySet::Want::Write));
    r = WaitOnce(set);
    ASSERT_EQ(2u, r.ready.size());
    for (const ReadySet::Ready& ready : r.ready) {
        const bool quietOne = ready.key == &quietKey;
        EXPECT_EQ(quietOne, ready.writable);
        EXPECT_EQ(!quietOne, ready.readable);
    }

    // No longer watched: only the quiet one stays.
    set.Remove(talking.a);
    r = WaitOnce(set);
    ASSERT_EQ(1u, r.ready.size());
    EXPECT_EQ(&quietKey, r.ready[0].key);
}

TEST(ReadySetTest, AHangUpAloneIsReportedAsAFailure) {
    ReadySet set;
    ASSERT_TRUE(set.Open());
    Pair p;
    int key = 0;
    ASSERT_TRUE(set.Add(p.a, &key, ReadySet::Want::Write));
    ASSERT_TRUE(set.Change(p.a, &key, ReadySet::Want::Read));
    ::shutdown(p.b, SHUT_RDWR);
    const Round r = WaitOnce(set);
    ASSERT_EQ(1u, r.ready.size());
    // The end of the stream reads as readable: a read then says it ended.
    EXPECT_TRUE(r.ready[0].readable);
}

TEST(ReadySetTest, RefusesWhatCannotBeWatched) {
    ReadySet closed;
    int key = 0;
    Pair p;
    EXPECT_FALSE(closed.Add(p.a, &key));
    EXPECT_FALSE(WaitOnce(closed).more);
    ReadySet set;
    ASSERT_TRUE(set.Open());
    EXPECT_FALSE(set.Add(-1, &key));
    EXPECT_FALSE(set.Add(p.a, nullptr));  // a key of null is the wake-up's
    EXPECT_FALSE(set.Change(p.a, &key, ReadySet::Want::Read));  // never added
    ASSERT_TRUE(set.Add(p.a, &key));
    EXPECT_FALSE(set.Add(p.a, &key));  // twice
}

TEST(ReadySetConcurrencyTest, AWakeFromAnotherThreadEndsTheWaitingForGood) {
    ReadySet set;
    ASSERT_TRUE(set.Open());
    Pair p;
    int key = 0;
    ASSERT_TRUE(set.Add(p.a, &key));
    int rounds = 0;
    std::thread waiter([&] {
        while (set.Wait([&](const ReadySet::Ready&) { ++rounds; })) {
        }
    });
    set.Wake();
    waiter.join();
    EXPECT_EQ(0, rounds);

    // Woken once, it stays woken, even with a descriptor ready beside the wake-up.
    ASSERT_EQ(1, ::write(p.b, "x", 1));
    const Round r = WaitOnce(set);
    EXPECT_FALSE(r.more);
    EXPECT_TRUE(r.ready.empty());
}

}  // namespace
