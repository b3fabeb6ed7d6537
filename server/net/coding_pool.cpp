/*
 * Runs submitted jobs on a fixed number of worker threads, at least one, which share one FIFO
 * queue guarded by a mutex and condition variable.
 */
#include "server/net/coding_pool.h"

CCodingPool::CCodingPool(int threads) : count_(threads < 1 ? 1 : threads) {}

CCodingPool::~CCodingPool() { Stop(); }

void CCodingPool::Start() {
    if (!threads_.empty()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Cleared under the lock so a pool stopped earlier starts again and accepts jobs.
        stopping_ = false;
    }
    for (int i = 0; i < count_; ++i) threads_.emplace_back([this] { Run(); });
}

void CCodingPool::Stop() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

void CCodingPool::Submit(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (stopping_) return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void CCodingPool::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            wake_.wait(hold, [this] { return stopping_ || !jobs_.empty(); });
            // Woken only when stopping or when work is queued, so an empty queue here means
            // stopping; a worker exits only once the queue has drained.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}
