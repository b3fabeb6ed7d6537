#pragma once
// A few threads that code video replies (and write the servers' log lines) away from the UI
// thread, so many viewers never stall the window. Jobs start in the order given, on
// whichever thread is free. The threads exist only between Start and Stop, so a server
// that is switched off holds none.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CCodingPool {
public:
    explicit CCodingPool(int threads);
    // Stops (see Stop).
    ~CCodingPool();
    CCodingPool(const CCodingPool&) = delete;
    CCodingPool& operator=(const CCodingPool&) = delete;

    // Starts the threads (nothing when they run already).
    void Start();
    // Runs the jobs already given, then joins the threads. Jobs given while stopped are
    // dropped.
    void Stop();
    bool IsRunning() const { return !threads_.empty(); }
    // Threads running now.
    int ThreadCount() const { return static_cast<int>(threads_.size()); }

    void Submit(std::function<void()> job);

private:
    void Run();

    const int count_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = true;
    std::vector<std::thread> threads_;
};
