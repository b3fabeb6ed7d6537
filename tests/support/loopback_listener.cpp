/*
 * Loopback servers for tests. LoopbackListener accepts on its own thread and hands each connection
 * to the serve callback one at a time, closing it when the callback returns; StalledListener fills
 * a backlog-0 queue so that further connects do not complete. Both take port 0 to let the kernel
 * choose a port and read the chosen one back. The read and write helpers work on non-blocking
 * sockets with a deadline.
 */
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace kova_test {

namespace {

// Binds and listens on address:*port and writes the bound port back through port; any failure
// closes the socket and throws runtime_error.
int ListenOn(const char* address, int backlog, int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    // A fixed port that a server of the test before had: its closed connections may wait.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(*port));
    if (::inet_pton(AF_INET, address, &a.sin_addr) != 1) throw std::runtime_error("address");
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        throw std::runtime_error("listen");
    }
    *port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

LoopbackListener::LoopbackListener(std::function<void(int fd)> serve, const char* address, int port)
    : serve_(std::move(serve)), port_(port) {
    fd_ = ListenOn(address, 16, &port_);
    // The wake pipe lets the destructor interrupt Run's poll, which otherwise waits without a
    // timeout.
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    thread_ = std::thread([this] { Run(); });
}

// The byte written makes Run return; joining before closing fd_ keeps the thread from polling a
// closed descriptor. A serve callback that never returns blocks this destructor.
LoopbackListener::~LoopbackListener() {
    const char stop = 1;
    (void)!::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void LoopbackListener::Run() {
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before accepting, so a stop request wins even when a connection is waiting too.
        if (fds[1].revents) return;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        // An accept that fails, such as for a connection already reset, is skipped and the loop
        // polls again.
        if (c < 0) continue;
        ++accepted_;
        serve_(c);
        ::close(c);
    }
}

StalledListener::StalledListener(const char* address, int port) : port_(port) {
    fd_ = ListenOn(address, 0, &port_);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address, &a.sin_addr);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    // The queue of a backlog-0 listener holds one connection; a few more make sure it is full.
    for (int i = 0; i < 3; ++i) {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        (void)::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers_.push_back(c);
    }
    // Gives the fillers' handshakes time to reach the queue before the test connects.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

StalledListener::~StalledListener() {
    for (int c : fillers_) ::close(c);
    ::close(fd_);
}

// Reads until size bytes arrive, the deadline passes, or the peer closes or errs, and returns
// whatever came; each recv asks for no more than is still missing.
std::string ReadFor(int fd, size_t size, int timeoutMs) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, size - got.size()), 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

// One poll and at most one recv, so it returns only what has arrived by then, or empty on timeout
// or close.
std::string ReadSome(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return {};
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// A size no connection reaches, so only the peer closing or the timeout ends the read.
std::string ReadToEnd(int fd, int timeoutMs) { return ReadFor(fd, static_cast<size_t>(-1) / 2, timeoutMs); }

// MSG_NOSIGNAL turns a closed peer into a failed send instead of SIGPIPE; on a non-blocking socket
// a full send buffer also makes this return false.
bool WriteText(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace kova_test
