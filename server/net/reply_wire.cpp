/*
 * Coordinates one reply between the UI thread and the coding thread through busy_ and parked_,
 * both guarded by lock_. Begin opens a reply, ParkIfBusy records reads suspended meanwhile, and
 * Deliver sends without blocking, then clears both flags. Shut uses only the atomic shut_, so it
 * can run during a delivery.
 */
#include "server/net/reply_wire.h"

#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// A failed duplicate leaves fd_ at -1, and Deliver then sends nothing.
CReplyWire::CReplyWire(int fd) : fd_(fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1) {}

CReplyWire::~CReplyWire() {
    if (fd_ >= 0) ::close(fd_);
}

void CReplyWire::Begin() {
    std::lock_guard<std::mutex> hold(lock_);
    busy_ = true;
    parked_ = false;
}

bool CReplyWire::ParkIfBusy() {
    std::lock_guard<std::mutex> hold(lock_);
    if (busy_) parked_ = true;
    return busy_;
}

bool CReplyWire::IsBusy() const {
    std::lock_guard<std::mutex> hold(lock_);
    return busy_;
}

CReplyWire::Delivery CReplyWire::Deliver(const uint8_t* data, size_t size) {
    Delivery d;
    if (shut_) {
        d.failed = true;
    } else if (fd_ >= 0) {
        while (d.sent < size) {
            const ssize_t n = ::send(fd_, data + d.sent, size - d.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                d.sent += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // A full socket leaves the rest to the loop, which waits for send space; anything
            // else ends the connection there.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) d.failed = true;
            break;
        }
    }
    std::lock_guard<std::mutex> hold(lock_);
    // Example: the socket takes 600 of 1000 bytes, so sent is 600 and callLoop is true for the
    // other 400.
    d.callLoop = parked_ || d.failed || d.sent < size;
    busy_ = false;
    parked_ = false;
    return d;
}

void CReplyWire::Shut() {
    if (shut_.exchange(true)) return;
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}
