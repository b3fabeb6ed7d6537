#pragma once
// A few threads that code video replies (and write the servers' log lines) away from the UI
// thread, so many viewers never stall the window. Jobs start in the order given, on
// whichever thread is free.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CCodingPool {
public:
    explicit CCodingPool(int threads);
    // Runs the jobs already given, then joins the threads.
    ~CCodingPool();
    CCodingPool(const CCodingPool&) = delete;
    CCodingPool& operator=(const CCodingPool&) = delete;

    void Submit(std::function<void()> job);

private:
    void Run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
