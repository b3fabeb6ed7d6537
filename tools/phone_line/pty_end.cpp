#include "pty_end.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace phone {

PtyEnd::~PtyEnd() {
    if (master_ >= 0) ::close(master_);
}

bool PtyEnd::Create(std::string* error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        *error = std::string("pseudo terminal: ") + std::strerror(errno);
        return false;
    }
    const char* name = ::ptsname(master_);
    if (!name) {
        *error = std::string("pseudo terminal name: ") + std::strerror(errno);
        return false;
    }
    path_ = name;
    // Raw from the start, so that nothing a modem line sends before it sets the device up
    // is turned into other bytes.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        *error = path_ + ": " + std::strerror(errno);
        return false;
    }
    termios t{};
    if (tcgetattr(slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    ::close(slave);
    // That open and close leave the master hung up; reading the hang-up clears nothing, but
    // the next open by a modem line does.
    return true;
}

long PtyEnd::Read(uint8_t* buffer, size_t capacity) {
    const ssize_t n = ::read(master_, buffer, capacity);
    if (n > 0) return static_cast<long>(n);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;
}

size_t PtyEnd::Write(const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(master_, data + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // full, or nobody has the device open
    }
    return done;
}

void PtyEnd::DropUnread() { tcflush(master_, TCIFLUSH); }

bool PtyEnd::HungUp() const {
    pollfd p{master_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

}  // namespace phone
