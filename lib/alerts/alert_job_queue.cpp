/*
 * The worker blocks on the work and stop events, takes the front job under the list lock and runs
 * it with the lock released. Post and the worker share only the deque and the work event; Start
 * and Stop share only the thread.
 */
#include "lib/alerts/alert_job_queue.h"

#include <system_error>
#include <utility>
#include <vector>

CAlertJobQueue::CAlertJobQueue() = default;

CAlertJobQueue::~CAlertJobQueue() {
    Stop();
    // The jobs left in the list go with it, unrun.
}

int CAlertJobQueue::Start() {
    std::lock_guard<std::mutex> hold(workerLock_);
    if (worker_.joinable()) return 0;
    try {
        worker_ = std::thread(&CAlertJobQueue::WorkerThread, this);
    } catch (const std::system_error&) {
        return 0;
    }
    return 1;
}

int CAlertJobQueue::Post(std::unique_ptr<CAlertJob> job) {
    if (!job) return 1;
    std::lock_guard<std::mutex> hold(listLock_);
    jobs_.push_back(std::move(job));
    workEvent_.Set();
    return 1;
}

int CAlertJobQueue::Stop() {
    std::lock_guard<std::mutex> hold(workerLock_);
    if (!worker_.joinable()) return 0;
    stopEvent_.Set();
    worker_.join();
    return 1;
}

void CAlertJobQueue::WorkerThread() {
    const std::vector<plat::Event*> events{&workEvent_, &stopEvent_};
    for (;;) {
        const int which = plat::Event::WaitAny(events, plat::kInfinite);
        // Both events can be set at once, so stop wins even when the wait reports the work event.
        // Any result but index 0 ends the loop.
        if (stopEvent_.IsSet() || which != 0) break;
        std::unique_ptr<CAlertJob> job;
        {
            std::lock_guard<std::mutex> hold(listLock_);
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Post sets the event under this same lock, so clearing it here cannot leave a
            // just-posted job with its event cleared.
            if (jobs_.empty()) workEvent_.Reset();
        }
        if (job) job->Run(stopEvent_);
        // The job is freed here, on the worker, after its run.
    }
}
