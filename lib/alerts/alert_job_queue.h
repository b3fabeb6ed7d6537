#pragma once
// One worker thread that runs the alert jobs the cameras post, one at a time and in posting
// order, so a camera's alarm thread never waits for a mail server, a notice receiver or a
// modem. The core starts it once and stops it once.
//
// Stop waits for the worker to end, however long the running job takes: the jobs bound
// their own network and modem waits and look at the stop event, and waiting for them is
// what keeps the queue, its events and the job from being freed under a running job.
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/base/event.h"
#include "lib/alerts/alert_job.h"

class CAlertJobQueue {
public:
    CAlertJobQueue();
    // Stops a running worker, then frees the jobs never run.
    ~CAlertJobQueue();
    CAlertJobQueue(const CAlertJobQueue&) = delete;
    CAlertJobQueue& operator=(const CAlertJobQueue&) = delete;

    // 1 when the worker was started; 0 when one already runs (or was started again after
    // Stop and has not been stopped since) or no thread could be made, the jobs then
    // waiting for a later Start. Once stopped, a worker started again ends at once.
    int Start();
    // Takes the job and appends it; safe from any thread. Jobs posted after Stop are never
    // run, only freed. Returns 1.
    int Post(std::unique_ptr<CAlertJob> job);
    // 0 when no worker runs; else sets the stop event, waits until the worker has ended
    // (the job it runs finishes first) and returns 1. Jobs still waiting are not run.
    int Stop();

private:
    void WorkerThread();

    plat::Event stopEvent_{true, false};  // set once, for the rest of the queue's life
    plat::Event workEvent_{true, false};  // set while the list holds a job

    std::mutex listLock_;  // the list, and setting and clearing the work event
    std::deque<std::unique_ptr<CAlertJob>> jobs_;

    std::mutex workerLock_;  // Start and Stop against each other
    std::thread worker_;
};
