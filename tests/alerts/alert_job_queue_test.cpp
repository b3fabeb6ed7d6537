// The alert job queue: order, start and stop, ownership of the jobs, many posters at once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/event.h"
#include "lib/alerts/alert_job_queue.h"

namespace {

// Guards a wait that should end at once against a hang; never a measurement.
constexpr uint32_t kHangGuardMs = 60000;

// What the test jobs did: the ids in the order they ran, and how many were freed.
struct Journal {
    explicit Journal(size_t expected = 0) : expected(expected) {}
    std::mutex lock;
    std::vector<int> ran;
    std::atomic<int> freed{0};
    size_t expected;
    plat::Event allRan;

    void Ran(int id) {
        std::lock_guard<std::mutex> hold(lock);
        ran.push_back(id);
        if (ran.size() == expected) allRan.Set();
    }
    std::vector<int> Ran() {
        std::lock_guard<std::mutex> hold(lock);
        return ran;
    }
};

class TestJob : public CAlertJob {
public:
    TestJob(Journal& journal, int id, std::function<void(plat::Event&)> body = {})
        : journal_(journal), id_(id), body_(std::move(body)) {}
    ~TestJob() override { ++journal_.freed; }

    int Run(plat::Event& stop) override {
        if (body_) body_(stop);
        journal_.Ran(id_);
        return 1;
    }

protected:
    bool LoadSettingsLocked(BlobReader&) override { return true; }
    void SaveSettingsLocked(BlobWriter&) const override {}
    void ClearLocked() override {}

private:
    Journal& journal_;
    int id_;
    std::function<void(plat::Event&)> body_;
};

std::vector<int> Sequence(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

TEST(AlertJobQueue, RunsJobsInPostingOrderAndFreesEachAfterItRan) {
    Journal journal(20);
    CAlertJobQueue queue;
    ASSERT_EQ(queue.Start(), 1);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(queue.Post(std::make_unique<TestJob>(journal, i)), 1);
    ASSERT_TRUE(journal.allRan.Wait(kHangGuardMs));
    EXPECT_EQ(queue.Stop(), 1);
    EXPECT_EQ(journal.Ran(), Sequence(20));
    EXPECT_EQ(journal.freed, 20);
}

TEST(AlertJobQueue, JobPostedBeforeStartRunsAfterIt) {
    Journal journal(3);
    CAlertJobQueue queue;
    for (int i = 0; i < 3; ++i) queue.Post(std::make_unique<TestJob>(journal, i));
    EXPECT_TRUE(journal.Ran().empty());
    ASSERT_EQ(queue.Start(), 1);
    ASSERT_TRUE(journal.allRan.Wait(kHangGuardMs));
    EXPECT_EQ(journal.Ran(), Sequence(3));
}

TEST(AlertJobQueue, StartAndStopReportWhetherAWorkerRan) {
    Journal journal;
    {
        CAlertJobQueue queue;
        EXPECT_EQ(queue.Stop(), 0);
        EXPECT_EQ(queue.Start(), 1);
        EXPECT_EQ(queue.Start(), 0);
        EXPECT_EQ(queue.Stop(), 1);  // idle: returns once the worker has seen the stop event
        EXPECT_EQ(queue.Stop(), 0);
        // Stopped for good: a job posted now is never run, even by a worker started again.
        queue.Post(std::make_unique<TestJob>(journal, 1));
        EXPECT_EQ(queue.Start(), 1);
        EXPECT_EQ(queue.Stop(), 1);
        EXPECT_EQ(journal.freed, 0);
    }
    EXPECT_TRUE(journal.Ran().empty());
    EXPECT_EQ(journal.freed, 1);
}

TEST(AlertJobQueue, DestroyedQueueFreesItsJobsUnrun) {
    Journal journal;
    {
        CAlertJobQueue queue;
        for (int i = 0; i < 5; ++i) queue.Post(std::make_unique<TestJob>(journal, i));
        queue.Post(nullptr);  // nothing to run, nothing to free
    }
    EXPECT_TRUE(journal.Ran().empty());
    EXPECT_EQ(journal.freed, 5);
}

TEST(AlertJobQueue, StopWaitsForTheRunningJobAndLeavesTheRestUnrun) {
    Journal journal;
    plat::Event started;
    std::atomic<bool> finished{false};
    {
        CAlertJobQueue queue;
        // The first job runs until it sees the stop event, as a modem job does.
        queue.Post(std::make_unique<TestJob>(journal, 0, [&](plat::Event& stop) {
            started.Set();
            stop.Wait();
            finished = true;
        }));
        for (int i = 1; i < 4; ++i) queue.Post(std::make_unique<TestJob>(journal, i));
        ASSERT_EQ(queue.Start(), 1);
        ASSERT_TRUE(started.Wait(kHangGuardMs));
        EXPECT_EQ(queue.Stop(), 1);
        // The running job ended and was freed before Stop returned.
        EXPECT_TRUE(finished);
        EXPECT_EQ(journal.Ran(), std::vector<int>{0});
        EXPECT_EQ(journal.freed, 1);
    }
    EXPECT_EQ(journal.Ran(), std::vector<int>{0});
    EXPECT_EQ(journal.freed, 4);
}

TEST(AlertJobQueue, DestroyingARunningQueueStopsItFirst) {
    Journal journal;
    plat::Event started;
    {
        CAlertJobQueue queue;
        queue.Start();
        queue.Post(std::make_unique<TestJob>(journal, 0, [&](plat::Event& stop) {
            started.Set();
            stop.Wait();
        }));
        ASSERT_TRUE(started.Wait(kHangGuardMs));
    }
    EXPECT_EQ(journal.Ran(), std::vector<int>{0});
    EXPECT_EQ(journal.freed, 1);
}

// Cameras' alarm threads post at the same moment: every job runs once, and the jobs of one
// thread run in the order that thread posted them.
TEST(AlertJobQueueConcurrency, ManyThreadsPostingAtOnce) {
    constexpr int kThreads = 8, kEach = 200;
    Journal journal(kThreads * kEach);
    CAlertJobQueue queue;
    ASSERT_EQ(queue.Start(), 1);
    std::latch go(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            go.arrive_and_wait();
            for (int i = 0; i < kEach; ++i) queue.Post(std::make_unique<TestJob>(journal, t * 1000 + i));
        });
    }
    for (auto& p : posters) p.join();
    ASSERT_TRUE(journal.allRan.Wait(kHangGuardMs));
    EXPECT_EQ(queue.Stop(), 1);

    std::vector<int> next(kThreads, 0);
    for (int id : journal.Ran()) {
        const int t = id / 1000;
        ASSERT_EQ(id % 1000, next[t]) << "thread " << t;
        ++next[t];
    }
    EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
    EXPECT_EQ(journal.freed, kThreads * kEach);
}

// Posting while the queue stops: each job either ran or is freed unrun, exactly once.
TEST(AlertJobQueueConcurrency, PostingWhileTheQueueStops) {
    constexpr int kThreads = 4, kEach = 300;
    Journal journal;
    {
        CAlertJobQueue queue;
        queue.Start();
        std::latch go(kThreads + 1);
        std::vector<std::thread> posters;
        for (int t = 0; t < kThreads; ++t) {
            posters.emplace_back([&, t] {
                go.arrive_and_wait();
                for (int i = 0; i < kEach; ++i) queue.Post(std::make_unique<TestJob>(journal, t * 1000 + i));
            });
        }
        go.arrive_and_wait();
        EXPECT_EQ(queue.Stop(), 1);
        for (auto& p : posters) p.join();
        EXPECT_EQ(journal.freed, static_cast<int>(journal.Ran().size()));
    }
    EXPECT_EQ(journal.freed, kThreads * kEach);
}

}  // namespace
