/*
 * Drives a serial device through POSIX calls. Open checks the line settings, resolves the name
 * through ComPortPath, opens the node non-blocking, takes it exclusively and puts it in raw mode.
 * Write and Close then share the descriptor in `fd_`, each bounded by a deadline on the steady
 * clock. The descriptor stays non-blocking after Open, which is why Write waits with poll instead
 * of blocking in write.
 */
#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/serial/com_ports.h"

namespace {

// Whole-call budgets: each counts from the start of one Write or one Close, not per chunk.
constexpr int kWriteTimeoutMs = 1000;
constexpr int kDrainTimeoutMs = 1000;

// Only these rates map to a speed constant; any other rate, such as 14400, makes Open fail with
// EINVAL.
bool SpeedOf(int baudRate, speed_t& speed) {
    struct Rate {
        int baud;
        speed_t speed;
    };
    static constexpr Rate kRates[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                                      {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
    for (const Rate& r : kRates)
        if (r.baud == baudRate) {
            speed = r.speed;
            return true;
        }
    return false;
}

bool SizeOf(int dataBits, tcflag_t& size) {
    switch (dataBits) {
        case 5: size = CS5; return true;
        case 6: size = CS6; return true;
        case 7: size = CS7; return true;
        case 8: size = CS8; return true;
        default: return false;
    }
}

// Clamped at 0 because a negative poll timeout would mean waiting without end.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

bool CSerialPort::Open(const std::string& name, int baudRate, int parity, int dataBits, int stopBits) {
    // Any port this object already holds is released first, so a failed Open also leaves the
    // object closed.
    Close();
    speed_t speed;
    tcflag_t size;
    if (!SpeedOf(baudRate, speed) || !SizeOf(dataBits, size) || parity < plat::kNoParity ||
        parity > plat::kEvenParity || (stopBits != plat::kOneStopBit && stopBits != plat::kTwoStopBits)) {
        errno = EINVAL;
        return false;
    }
    const std::string path = plat::ComPortPath(name);
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    // Non-blocking: a port whose carrier is down must not hold the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // close can overwrite errno; saving it keeps the cause of the first failure for the caller.
    auto fail = [fd] {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    };
    if (!isatty(fd)) {
        errno = ENOTTY;
        return fail();
    }
    // Not shared: no second opener of the device, and none among programs that take the
    // customary lock.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) return fail();
    termios t{};
    if (tcgetattr(fd, &t) != 0) return fail();
    // Raw mode turns off line editing, echo and character translation, so bytes pass unchanged.
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    // Every framing bit is cleared before the requested ones are set, so nothing from the device's
    // previous settings survives. With CRTSCTS off there is no hardware flow control, and CLOCAL
    // makes the port ignore the modem control lines.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CLOCAL | CREAD;
    if (parity != plat::kNoParity) t.c_cflag |= PARENB | (parity == plat::kOddParity ? PARODD : 0);
    if (stopBits == plat::kTwoStopBits) t.c_cflag |= CSTOPB;
    // INPCK off means received parity goes unchecked; with IXON and IXOFF off, the flow-control
    // characters stay ordinary data.
    t.c_iflag &= ~(INPCK | IXON | IXOFF);
    // With VMIN and VTIME at 0, a read returns at once with whatever is there.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) return fail();
    fd_ = fd;
    return true;
}

size_t CSerialPort::Write(const uint8_t* bytes, size_t count) {
    if (fd_ < 0 || !bytes) return 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    size_t done = 0;
    // Partial writes advance `done`; the loop runs until every byte is out or a stop below ends
    // it.
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Any error other than EAGAIN fails the call, and 0 is returned even when part of the
        // buffer went out.
        if (n < 0 && errno != EAGAIN) return 0;
        // EAGAIN, or a zero return, means the output queue is full, so wait for room until the
        // deadline. A timeout, a poll failure, or an error or hang-up flag on the device ends the
        // write with 0.
        pollfd p{fd_, POLLOUT, 0};
        const int left = MsLeft(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return 0;
    }
    return done;
}

int CSerialPort::Close() {
    if (fd_ < 0) return 0;
    // Let the frame reach the line, for a second at most; what is still queued then would
    // make the close wait as long as the driver likes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainTimeoutMs);
    // Polls the output queue once a millisecond; a failing ioctl ends the loop at once with
    // `queued` as last read.
    int queued = 0;
    while (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && MsLeft(deadline) > 0) usleep(1000);
    // What remains is discarded so the close does not block draining it.
    if (queued > 0) tcflush(fd_, TCOFLUSH);
    // The exclusive mark stays on the device while anyone else still holds it open.
    ioctl(fd_, TIOCNXCL);
    const int fd = fd_;
    // `fd_` is marked closed before close runs, so the object counts as closed even when close
    // reports failure.
    fd_ = -1;
    return ::close(fd) == 0 ? 1 : 0;
}
