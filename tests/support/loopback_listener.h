#pragma once
// Peers on loopback for the tests of network clients, on plain POSIX sockets (no loop):
// a listener that hands each connection to a function, and one that never takes a
// connection at all.
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace kova_test {

class LoopbackListener {
public:
    // Each accepted connection goes to `serve` on the listener's thread, one after another,
    // and is closed when `serve` returns. Listens on `address` (a loopback address) and
    // `port` (0: a free one).
    explicit LoopbackListener(std::function<void(int fd)> serve, const char* address = "127.0.0.1", int port = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }

private:
    void Run();

    std::function<void(int)> serve_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

// A listening port whose queue is full: a connection to it is neither refused nor accepted,
// so a client's connect waits for its time-out, as for a host that is down.
class StalledListener {
public:
    explicit StalledListener(const char* address = "127.0.0.1", int port = 0);
    ~StalledListener();
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// Reads from `fd` until `size` bytes came or the peer closed or `timeoutMs` passed.
std::string ReadFor(int fd, size_t size, int timeoutMs);
// What has come (at least one byte), or nothing when the peer closed or `timeoutMs` passed.
std::string ReadSome(int fd, int timeoutMs);
// Reads until the peer closes or `timeoutMs` passes.
std::string ReadToEnd(int fd, int timeoutMs);
bool WriteText(int fd, const std::string& text);

}  // namespace kova_test
