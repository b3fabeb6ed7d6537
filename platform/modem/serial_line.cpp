/*
 * Wraps a non-blocking descriptor for a modem's serial device. Open locks the device, sets raw
 * 115,200 baud 8N1 with RTS/CTS, and records whether modem signals can be read; Close clears that
 * record. Writes wait by poll on the device and an optional stop event, and reads never wait.
 */
#include "platform/modem/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/base/event.h"

namespace plat {

SerialLine::~SerialLine() { Close(); }

bool SerialLine::Open(const std::string& path, bool assumeSignals, std::string* error, bool exclusive) {
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    // The non-blocking flock fails at once on a conflicting lock: an exclusive request fails if
    // any lock is held, a shared one only against an exclusive lock.
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        if (error) *error = path + ": in use";
        ::close(fd);
        return false;
    }
    termios t{};
    if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
        if (error) *error = path + ": not a serial device";
        ::close(fd);
        return false;
    }
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    // CLOCAL: a carrier that drops must not hang the device up under us; the line watches
    // the carrier itself. HUPCL: closing lowers DTR, which ends a call.
    t.c_cflag |= CS8 | CREAD | CLOCAL | HUPCL | CRTSCTS;
    // With VMIN and VTIME both 0, read returns at once with whatever is buffered.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Drops bytes queued in either direction before this open, so stale modem output is not read
    // as a reply.
    tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    int bits = 0;
    // Signals count only if TIOCMGET works and the caller did not ask to assume them; otherwise
    // the carrier and CTS/DSR checks always report true.
    hasSignals_ = !assumeSignals && ioctl(fd_, TIOCMGET, &bits) == 0;
    return true;
}

void SerialLine::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    hasSignals_ = false;
}

int SerialLine::Signals() const {
    int bits = 0;
    if (fd_ < 0 || ioctl(fd_, TIOCMGET, &bits) != 0) return 0;
    return bits;
}

bool SerialLine::CarrierDetect() const { return !hasSignals_ || (Signals() & TIOCM_CAR) != 0; }

bool SerialLine::ClearToSendAndReady() const {
    const int wanted = TIOCM_CTS | TIOCM_DSR;
    return !hasSignals_ || (Signals() & wanted) == wanted;
}

void SerialLine::PulseDtr(uint32_t ms) {
    if (!hasSignals_) return;
    int dtr = TIOCM_DTR;
    ioctl(fd_, TIOCMBIC, &dtr);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ioctl(fd_, TIOCMBIS, &dtr);
}

bool SerialLine::WriteAll(const uint8_t* data, size_t size, uint32_t timeoutMs, Event* stop) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (size > 0) {
        if (fd_ < 0) return false;
        const ssize_t n = ::write(fd_, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // The deadline covers all waits: with timeoutMs 1000 and 600 ms already spent, this poll
        // waits at most 400 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {stop ? stop->fd() : -1, POLLIN, 0}};
        if (::poll(fds, stop ? 2 : 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
        if (stop && stop->IsSet()) return false;
    }
    return true;
}

long SerialLine::ReadSome(uint8_t* buffer, size_t capacity) {
    if (fd_ < 0) return -1;
    const ssize_t n = ::read(fd_, buffer, capacity);
    if (n > 0) return static_cast<long>(n);
    // EAGAIN and EINTR mean no data yet, so they give 0 rather than the -1 that means the device
    // is gone.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;  // end of file or an error: the device went away
}

}  // namespace plat
