/*
 * A blocking-style TCP client built on a non-blocking descriptor. Every wait goes through WaitFor,
 * which polls the socket together with an optional stop Event's descriptor under a time limit.
 * Connect resolves a host name and tries each IPv4 address through ConnectOne, all within one time
 * budget. SendAll, Receive and ReceiveAll retry send and recv around those waits and return a
 * Result, with the reason left in error_.
 */
#include "platform/net/blocking_socket.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/base/event.h"
#include "platform/base/tick.h"

namespace plat {

BlockingSocket::BlockingSocket(Event* stop) : stop_(stop) {}

BlockingSocket::~BlockingSocket() { Close(); }

void BlockingSocket::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

namespace {
constexpr char kStoppedText[] = "stopped";
}  // namespace

BlockingSocket::Result BlockingSocket::WaitFor(short events, uint32_t timeoutMs) {
    // The stop event's descriptor is readable while it is set, so a stop that came first
    // still ends the poll at once. A socket that is ready as well wins: a connection that
    // has been made, or a reply that has arrived, is taken, and the stop ends the next wait.
    // Otherwise a stop racing a finished connect would report the connect as failed.
    const Tick start = TickCount();
    for (;;) {
        const uint32_t spent = static_cast<uint32_t>(TickDiff(TickCount(), start));
        // The remaining time is recomputed on each pass, so a poll cut short by EINTR resumes with
        // what is left. For example, with a 5000 ms limit and EINTR after 1200 ms, the next poll
        // waits 3800 ms.
        const uint32_t left = spent >= timeoutMs ? 0 : timeoutMs - spent;
        pollfd fds[2] = {{fd_, events, 0}, {stop_ ? stop_->fd() : -1, POLLIN, 0}};
        const int n = ::poll(fds, stop_ ? 2 : 1, static_cast<int>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = std::strerror(errno);
            return Result::Failed;
        }
        // Any event counts as Ok, including POLLERR and POLLHUP; the caller's next send, recv or
        // SO_ERROR check reports the error.
        if (fds[0].revents != 0) return Result::Ok;
        if (stop_ && (fds[1].revents & POLLIN)) {
            error_ = kStoppedText;
            return Result::Stopped;
        }
        // Reached only after a poll with a zero timeout found nothing, so the full time has
        // passed.
        if (left == 0) {
            error_ = "timed out after " + std::to_string(timeoutMs) + " ms";
            return Result::TimedOut;
        }
    }
}

BlockingSocket::Result BlockingSocket::ConnectOne(const void* addr, unsigned addrLen, uint32_t timeoutMs) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return Result::Failed;
    }
    // A connect can succeed immediately, and then there is nothing to wait for.
    if (::connect(fd_, static_cast<const sockaddr*>(addr), addrLen) == 0) return Result::Ok;
    if (errno != EINPROGRESS) {
        error_ = std::strerror(errno);
        Close();
        return Result::Failed;
    }
    const Result waited = WaitFor(POLLOUT, timeoutMs);
    if (waited != Result::Ok) {
        // A time-out's error text is replaced with one that names the connection.
        if (waited == Result::TimedOut) error_ = "connection timed out";
        Close();
        return waited;
    }
    // Once the socket is writable, SO_ERROR holds whether the connect succeeded.
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) {
        error_ = std::strerror(err);
        Close();
        return Result::Failed;
    }
    return Result::Ok;
}

BlockingSocket::Result BlockingSocket::Connect(const std::string& host, int port, uint32_t timeoutMs) {
    Close();
    // A stop already set ends the call before any name lookup.
    if (stop_ && stop_->IsSet()) {
        error_ = kStoppedText;
        return Result::Stopped;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (rc != 0 || !list) {
        error_ = rc != 0 ? ::gai_strerror(rc) : "no address";
        return Result::Failed;
    }
    const Tick start = TickCount();
    Result result = Result::Failed;
    for (addrinfo* a = list; a; a = a->ai_next) {
        // All addresses share one budget. If the first is refused after 300 ms of a 10000 ms
        // budget, the second gets 9700 ms. If the first uses all of it, the loop ends with
        // TimedOut.
        const uint32_t spent = static_cast<uint32_t>(TickDiff(TickCount(), start));
        if (spent >= timeoutMs) {
            error_ = "connection timed out";
            result = Result::TimedOut;
            break;
        }
        result = ConnectOne(a->ai_addr, a->ai_addrlen, timeoutMs - spent);
        // Failed and TimedOut move on to the next address, and the loop ends with the last result.
        // Ok and Stopped end the loop at once.
        if (result == Result::Ok || result == Result::Stopped) break;
    }
    ::freeaddrinfo(list);
    return result;
}

BlockingSocket::Result BlockingSocket::SendAll(const void* data, size_t size, uint32_t timeoutMs) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        if (fd_ < 0) return Result::Failed;
        const ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            error_ = std::strerror(errno);
            return Result::Failed;
        }
        // Each wait gets the full timeoutMs rather than what remains, so the limit bounds time
        // without progress, not the whole transfer.
        const Result waited = WaitFor(POLLOUT, timeoutMs);
        if (waited != Result::Ok) return waited;
    }
    return Result::Ok;
}

BlockingSocket::Result BlockingSocket::Receive(void* data, size_t size, size_t* received, uint32_t timeoutMs) {
    *received = 0;
    if (fd_ < 0) return Result::Failed;
    for (;;) {
        const ssize_t n = ::recv(fd_, data, size, 0);
        if (n > 0) {
            *received = static_cast<size_t>(n);
            return Result::Ok;
        }
        if (n == 0) {
            error_ = "the peer closed the connection";
            return Result::Closed;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            error_ = std::strerror(errno);
            return Result::Failed;
        }
        // As in SendAll, every wait gets the full timeoutMs.
        const Result waited = WaitFor(POLLIN, timeoutMs);
        if (waited != Result::Ok) return waited;
    }
}

BlockingSocket::Result BlockingSocket::ReceiveAll(void* data, size_t size, uint32_t timeoutMs) {
    auto* p = static_cast<uint8_t*>(data);
    while (size > 0) {
        size_t got = 0;
        // Each Receive may return fewer bytes than asked, so this loops until all `size` bytes
        // arrive. A size of 0 returns Ok without reading.
        const Result r = Receive(p, size, &got, timeoutMs);
        if (r != Result::Ok) return r;
        p += got;
        size -= got;
    }
    return Result::Ok;
}

}  // namespace plat
