/*
 * Runs posted jobs one at a time on its own thread. Post queues each job under lock_ and wakes the
 * thread, and Run takes jobs in order. Busy and Drain read running_ and the queue. The destructor
 * sets stop_ and joins the thread.
 */
#include "line_worker.h"

namespace monitor {

LineWorker::LineWorker() : thread_(&LineWorker::Run, this) {}

LineWorker::~LineWorker() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void LineWorker::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

bool LineWorker::Busy() const {
    std::lock_guard<std::mutex> hold(lock_);
    return running_ || !jobs_.empty();
}

void LineWorker::Drain() {
    std::unique_lock<std::mutex> hold(lock_);
    // Drain is woken by the notify after each job and returns only when nothing runs or waits.
    changed_.wait(hold, [this] { return !running_ && jobs_.empty(); });
}

void LineWorker::Run() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        changed_.wait(hold, [this] { return stop_ || !jobs_.empty(); });
        // Stop takes effect only on an empty queue, so jobs posted before destruction still run.
        if (jobs_.empty()) return;  // stopping, and nothing is left to run
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        // The lock is released while a job runs, so Post, Busy and Drain never wait on a slow
        // modem step.
        hold.unlock();
        job();
        hold.lock();
        running_ = false;
        changed_.notify_all();
    }
}

}  // namespace monitor
