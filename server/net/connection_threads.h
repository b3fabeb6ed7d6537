#pragma once
// The threads that serve the video connections, so neither reading a request nor coding and
// sending its reply passes through the UI loop. Each thread waits on the sockets of the
// connections it was given (a ready set) and serves whichever is ready; a connection stays
// with one thread for its life. Connections are spread over the threads in turn. The threads
// exist only between Start and Stop, so a server that is switched off holds none.
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/net/ready_set.h"

class CVideoConnection;

class CConnectionThreads {
public:
    explicit CConnectionThreads(int threads);
    // Stops (see Stop).
    ~CConnectionThreads();
    CConnectionThreads(const CConnectionThreads&) = delete;
    CConnectionThreads& operator=(const CConnectionThreads&) = delete;

    // Starts the threads (nothing when they run already). False when the system refused.
    bool Start();
    // Wakes and joins the threads; the connections they still held are finished and let go.
    void Stop();
    // Threads running now.
    int ThreadCount() const { return static_cast<int>(workers_.size()); }

    // Gives `connection` to a thread, which serves it until it ends or is shut. False when
    // no thread runs or its socket cannot be watched (then the caller ends it).
    bool Add(std::shared_ptr<CVideoConnection> connection);

private:
    struct Worker {
        plat::ReadySet ready;
        std::mutex lock;
        std::unordered_map<CVideoConnection*, std::shared_ptr<CVideoConnection>> held;
        std::thread thread;
    };
    static void Run(Worker& worker);
    static void Drop(Worker& worker, CVideoConnection* connection);

    const int count_;
    std::vector<std::unique_ptr<Worker>> workers_;
    size_t next_ = 0;
};
