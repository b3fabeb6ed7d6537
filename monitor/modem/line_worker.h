#pragma once
// A thread that runs the modem line's slow steps (open, dial, hang up, close) one after
// another in the order they were asked for, so that no caller waits for the modem. Ending
// the worker runs what is still queued (the last close) and joins the thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace monitor {

class LineWorker {
public:
    LineWorker();
    ~LineWorker();
    LineWorker(const LineWorker&) = delete;
    LineWorker& operator=(const LineWorker&) = delete;

    void Post(std::function<void()> job);
    // True while a job runs or waits.
    bool Busy() const;
    // Waits until every job posted so far has run (tests, and the end of the program).
    void Drain();

private:
    void Run();

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace monitor
