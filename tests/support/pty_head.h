#pragma once
// A pseudo-terminal pair standing in for a camera head on a serial line: the code under test
// opens the slave's path as its serial port, the test reads what arrived on the master. The
// head keeps the slave open itself, as a cable keeps the line up between frames.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kova_test {

class PtyHead {
public:
    PtyHead() {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        fcntl(master_, F_SETFD, FD_CLOEXEC);
        fcntl(slave_, F_SETFD, FD_CLOEXEC);
        if (const char* name = ttyname(slave_)) path_ = name;
    }
    ~PtyHead() { Unplug(); }
    PtyHead(const PtyHead&) = delete;
    PtyHead& operator=(const PtyHead&) = delete;

    bool ok() const { return master_ >= 0 && !path_.empty(); }
    const std::string& path() const { return path_; }

    // Everything that arrives until `count` bytes are there or `timeoutMs` passes.
    std::vector<uint8_t> Read(size_t count, int timeoutMs = 5000) {
        std::vector<uint8_t> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.size() < count && master_ >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            uint8_t buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
        return got;
    }
    // What is there now, waiting at most `timeoutMs` for a first byte.
    std::vector<uint8_t> Drain(int timeoutMs = 50) { return Read(SIZE_MAX, timeoutMs); }

    // The line settings the port was left with.
    termios Settings() const {
        termios t{};
        tcgetattr(slave_, &t);
        return t;
    }

    // The adapter is pulled out: the device node goes away.
    void Unplug() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
        slave_ = master_ = -1;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace kova_test
