/*
 * Opens loopback connections from a chosen 127.x source address without blocking, then sends and
 * reads with a deadline on each call. Every wait goes through WaitFor, which polls the one
 * descriptor and retries when interrupted. SendAll, ReadExact, ReadSome and ReadUntilEnd each turn
 * EAGAIN or EINTR into a wait and any other result into failure or end. VideoRound builds on
 * SendAll and ReadExact: it reads the fixed head first, then the length that head announces.
 */
#include "wire_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "lib/protocol/video_protocol.h"

namespace kova_test {

// The steady clock is used so that deadlines computed from it do not move when the wall clock is
// changed.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int StartConnect(int port, const std::string& source, bool* done) {
    *done = false;
    // Non-blocking, so connect returns EINPROGRESS instead of waiting; the caller finishes the
    // connect with poll and ConnectSucceeded.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
            *done = true;
            return fd;
        }
        // Any other connect error, or a failed bind, falls through to closing the descriptor and
        // returning -1.
        if (errno == EINPROGRESS) return fd;
    }
    ::close(fd);
    return -1;
}

bool ConnectSucceeded(int fd) {
    int error = 0;
    socklen_t len = sizeof error;
    // A socket also becomes writable when its connect fails, so SO_ERROR decides whether the
    // pending connect really worked.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

WirePeer::WirePeer(int port, const std::string& source, int timeoutMs) {
    bool done = false;
    fd_ = StartConnect(port, source, &done);
    // When the connect finished at once there is nothing to wait for; on failure fd_ stays -1, so
    // connected() is false.
    if (fd_ < 0 || done) return;
    // A connect to a listener whose backlog is full waits for the kernel's retries, which
    // take minutes; this peer gives up at its deadline instead.
    if (!WaitFor(POLLOUT, SteadyMs() + timeoutMs) || !ConnectSucceeded(fd_)) {
        ::close(fd_);
        fd_ = -1;
    }
}

WirePeer::~WirePeer() {
    if (fd_ >= 0) ::close(fd_);
}

bool WirePeer::WaitFor(short events, int64_t deadlineMs) {
    for (;;) {
        const int64_t left = deadlineMs - SteadyMs();
        // The time left is recomputed on each pass, so a retry after EINTR waits only for what
        // remains of the deadline.
        if (left <= 0) return false;
        pollfd p{fd_, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        // poll also reports error or hang-up here, so the caller's next send or recv is what
        // reports such a failure.
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

bool WirePeer::SendAll(const void* data, size_t size, int timeoutMs) {
    if (fd_ < 0) return false;
    const int64_t deadline = SteadyMs() + timeoutMs;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL makes a send to a closed connection fail with EPIPE instead of raising
        // SIGPIPE.
        const ssize_t n = ::send(fd_, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

bool WirePeer::ReadExact(void* out, size_t size, int timeoutMs) {
    if (fd_ < 0) return false;
    const int64_t deadline = SteadyMs() + timeoutMs;
    auto* bytes = static_cast<uint8_t*>(out);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::recv(fd_, bytes + got, size - got, 0);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!WaitFor(POLLIN, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

size_t WirePeer::ReadSome(void* out, size_t size, int timeoutMs) {
    // A deadline that has already passed returns 0 at once, which ends Gather's loop.
    if (fd_ < 0 || timeoutMs <= 0) return 0;
    const int64_t deadline = SteadyMs() + timeoutMs;
    for (;;) {
        const ssize_t n = ::recv(fd_, out, size, 0);
        if (n > 0) return static_cast<size_t>(n);
        if (n == 0 || (errno != EAGAIN && errno != EINTR) || !WaitFor(POLLIN, deadline)) return 0;
    }
}

std::string WirePeer::ReadUntilEnd(int timeoutMs, bool* ended) {
    *ended = false;
    std::string got;
    if (fd_ < 0) return got;
    const int64_t deadline = SteadyMs() + timeoutMs;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            got.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            *ended = true;
            return got;
        } else if (!WaitFor(POLLIN, deadline)) {
            return got;
        }
    }
}

bool WirePeer::VideoRound(const std::string& name, const std::string& password, int channel,
                          std::vector<uint8_t>* reply, int timeoutMs) {
    const int64_t start = SteadyMs();
    uint8_t request[video_protocol::kRequestBytes];
    video_protocol::WriteRequest(request, name, password, channel);
    if (!SendAll(request, sizeof request, timeoutMs)) return false;
    reply->assign(video_protocol::kHeadBytes, 0);
    // Each read gets the time left of one overall budget, so the whole round is bounded by
    // timeoutMs. Bytes already waiting are still read after that budget is spent.
    if (!ReadExact(reply->data(), reply->size(), static_cast<int>(start + timeoutMs - SteadyMs()))) return false;
    video_protocol::ReplyHead head;
    if (!video_protocol::ReadReplyHead(reply->data(), reply->size(), &head)) return false;
    // For example, head.length 1000 gives rest = 1000 + kTrailBytes. The reply then grows to
    // kHeadBytes + rest and keeps the head at its front. A rest above kReplyBufferBytes is refused
    // before resizing.
    const size_t rest = static_cast<size_t>(head.length) + video_protocol::kTrailBytes;
    if (rest > video_protocol::kReplyBufferBytes) return false;
    reply->resize(video_protocol::kHeadBytes + rest);
    return ReadExact(reply->data() + video_protocol::kHeadBytes, rest,
                     static_cast<int>(start + timeoutMs - SteadyMs()));
}

}  // namespace kova_test
