/*
 * Owns a close-on-exec duplicate of a socket descriptor. It wraps recv and send in non-blocking
 * calls that retry after interrupts, fold "would block" into 0, and fold both errors and an
 * orderly end into -1. SendWhatFits loops Send through the shared helper.
 */
#include "platform/net/stream_fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/net/send_what_fits.h"

namespace plat {

namespace {

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

}  // namespace

StreamFd::StreamFd(int fd) : fd_(fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1) {}

StreamFd::~StreamFd() {
    if (fd_ >= 0) ::close(fd_);
}

long StreamFd::Receive(void* data, size_t size) {
    if (fd_ < 0) return -1;
    ssize_t n;
    do n = ::recv(fd_, data, size, MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && WouldBlock()) return 0;
    // A recv that returns 0 means the peer ended the connection, so it joins the errors as -1;
    // this includes a call with a size of 0.
    return n > 0 ? static_cast<long>(n) : -1;
}

long StreamFd::Send(const void* data, size_t size) {
    if (fd_ < 0) return -1;
    ssize_t n;
    do n = ::send(fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    if (n < 0 && WouldBlock()) return 0;
    return n > 0 ? static_cast<long>(n) : -1;
}

long StreamFd::SendWhatFits(const void* data, size_t size) {
    return plat::SendWhatFits(data, size, [this](const uint8_t* bytes, size_t count) { return Send(bytes, count); });
}

void StreamFd::Shutdown() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace plat
