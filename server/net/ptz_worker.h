#pragma once
// Pan/tilt/zoom commands leave the UI thread here: one worker thread sends them one after
// another (a command's serial frames take a while, and two must never overlap), from a
// bounded queue shared by every source (the main window's pad, the command port). A full
// queue refuses the command rather than let a burst pile up.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct PtzCommand {
    int protocol = 0;  // 0: six-byte frames, 1: three-byte frames
    int port = 0;      // serial port index 0-3
    int code = 0;      // 600-611
    int speed = 0;
    bool operator==(const PtzCommand&) const = default;
};

class CPtzWorker {
public:
    static constexpr size_t kMaxQueued = 16;
    // Sends one command and returns when its frames are out.
    using Sender = std::function<void(const PtzCommand&)>;

    explicit CPtzWorker(Sender sender);
    // Sends what is queued, then joins the thread.
    ~CPtzWorker();
    CPtzWorker(const CPtzWorker&) = delete;
    CPtzWorker& operator=(const CPtzWorker&) = delete;

    // Queues a command; false when the queue is full. Any thread.
    bool Post(const PtzCommand& command);
    size_t Queued() const;

private:
    void Run();

    Sender sender_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::deque<PtzCommand> queue_;
    bool stopping_ = false;
    std::thread thread_;
};
