/*
 * Wraps a non-blocking IPv4 TCP descriptor in two FdWatch objects, one for read readiness and one
 * for write readiness. Their callbacks, DispatchRead and DispatchWrite, turn readiness into the
 * virtual On* handlers. Attach creates the watches for each new descriptor and Close destroys
 * them, so watches exist only while fd_ is open. A connect is tracked by connecting_ and
 * connectAttempt_: either the write watch or a posted QTimer reports the result through
 * FinishConnect. alive_ lets delayed callbacks and dispatchers notice that a handler destroyed the
 * object.
 */
#include "platform/net/async_socket.h"

#include <QtCore/QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/loop/fd_watch.h"
#include "platform/net/send_what_fits.h"
#include "platform/net/socket_address.h"

namespace plat {

// Lambdas hold alive_ only through a weak_ptr, and dispatchers hold a shared copy of it.
AsyncSocket::AsyncSocket() : alive_(std::make_shared<bool>(true)) {}

// The flag is cleared before Close, so a dispatcher still on the stack sees through its copy that
// the object is gone.
AsyncSocket::~AsyncSocket() {
    *alive_ = false;
    Close();
}

bool AsyncSocket::Listen(int port, int backlog) {
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    // A restarted server must get its port back while old connections linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // On failure here (for example EADDRINUSE), the descriptor is closed directly because Attach
    // has not taken it yet.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0) {
        error_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // A listener gets only a read watch; readable means a connection is pending, which is reported
    // as OnAccept.
    Attach(fd, true);
    return true;
}

bool AsyncSocket::Accept(AsyncSocket& into) {
    if (fd_ < 0 || !listener_ || into.IsOpen()) return false;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        error_ = std::strerror(errno);
        // Only running out of descriptors or memory pauses accepting. Other errors, such as EAGAIN
        // when nothing is pending, just return false.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) PauseAccepting();
        return false;
    }
    into.Attach(fd, false);
    into.peer_ = DottedAddress(addr);
    return true;
}

bool AsyncSocket::HasPendingConnection() const {
    if (fd_ < 0 || !listener_) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

bool AsyncSocket::Connect(const std::string& address, int port, int timeoutMs) {
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    // IsDottedAddress and inet_pton together accept only numeric IPv4 text, so no name lookup can
    // block here.
    if (port <= 0 || port > 65535 || !IsDottedAddress(address) || ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        error_ = "not an IPv4 address and port: " + address + ":" + std::to_string(port);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error_ = std::strerror(errno);
        return false;
    }
    // errno is captured before Attach, whose calls could change it.
    int error = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
    Attach(fd, false);
    peer_ = address;
    connecting_ = true;
    // Each attempt gets a new number. A posted result or time-out from an earlier attempt sees a
    // different number and does nothing after a Close and a new Connect.
    const unsigned attempt = ++connectAttempt_;
    std::weak_ptr<bool> alive = alive_;
    // Reading starts with the connection; until then the write notification says it is
    // made or has failed.
    readWatch_->SetEnabled(false);
    if (error == EINPROGRESS) {
        writeWatch_->SetEnabled(true);
    } else {
        // Made or refused at once (possible on loopback): still reported from the loop, so
        // the caller never sees its handler run inside Connect.
        QTimer::singleShot(0, [this, alive, attempt, error] {
            const std::shared_ptr<bool> a = alive.lock();
            if (a && *a && connecting_ && connectAttempt_ == attempt) FinishConnect(error);
        });
    }
    if (timeoutMs > 0)
        QTimer::singleShot(timeoutMs, [this, alive, attempt] {
            const std::shared_ptr<bool> a = alive.lock();
            // This time-out races the write watch. Whichever runs first clears connecting_ (and a
            // failure closes the socket), so the other does nothing.
            if (a && *a && connecting_ && connectAttempt_ == attempt) FinishConnect(ETIMEDOUT);
        });
    return true;
}

void AsyncSocket::FinishConnect(int error) {
    // Cleared before OnConnect, so WantSend and SuspendReceive called from the handler take
    // effect.
    connecting_ = false;
    if (error != 0) {
        error_ = std::strerror(error);
        Close();
        peer_.clear();
    } else {
        writeWatch_->SetEnabled(false);
        // A SuspendReceive made while connecting is applied here.
        if (!readSuspended_) readWatch_->SetEnabled(true);
    }
    OnConnect(error);
}

void AsyncSocket::PauseAccepting() {
    // The pending connection stays in the backlog, so the read notification would fire again
    // at once; wait for descriptors to come free instead.
    readWatch_->SetEnabled(false);
    std::weak_ptr<bool> alive = alive_;
    QTimer::singleShot(1000, [this, alive] {
        const std::shared_ptr<bool> a = alive.lock();
        // readWatch_ is null after a Close, so it is checked before use.
        if (a && *a && readWatch_) readWatch_->SetEnabled(true);
    });
}

void AsyncSocket::Attach(int fd, bool listener) {
    fd_ = fd;
    listener_ = listener;
    // Per-connection flags are reset, so a reused object starts without a stale end or suspension.
    ended_ = closeSent_ = readSuspended_ = false;
    readWatch_ = std::make_unique<FdWatch>(fd, FdWatch::Kind::Read, [this] { DispatchRead(); });
    if (!listener) {
        writeWatch_ = std::make_unique<FdWatch>(fd, FdWatch::Kind::Write, [this] { DispatchWrite(); });
        // A connected socket is nearly always writable, so the write watch stays off until
        // WantSend or Connect turns it on.
        writeWatch_->SetEnabled(false);
    }
}

long AsyncSocket::Receive(void* data, size_t size) {
    wouldBlock_ = false;
    if (fd_ < 0) return -1;
    const ssize_t n = ::recv(fd_, data, size, 0);
    if (n > 0) return static_cast<long>(n);
    // A zero-length read also returns 0 but does not mean the stream ended.
    if (n == 0 && size > 0) {
        ended_ = true;
        return 0;
    }
    // EINTR is treated like an empty socket: the caller waits for the next notification.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        wouldBlock_ = true;
        return -1;
    }
    if (n < 0) {
        error_ = std::strerror(errno);
        // An error counts as an end too, so DispatchRead delivers OnClose after this OnReceive.
        ended_ = true;
    }
    return -1;
}

long AsyncSocket::Send(const void* data, size_t size) {
    wouldBlock_ = false;
    if (fd_ < 0) return -1;
    const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        wouldBlock_ = true;
        return -1;
    }
    error_ = std::strerror(errno);
    return -1;
}

long AsyncSocket::SendWhatFits(const void* data, size_t size) {
    const long sent = plat::SendWhatFits(data, size, [this](const uint8_t* bytes, size_t count) -> long {
        const long n = Send(bytes, count);
        if (n > 0) return n;
        // The callback returns 0 when the send space is full and -1 on a real failure.
        return n < 0 && WouldBlock() ? 0 : -1;
    });
    if (sent < 0) Close();
    return sent;
}

void AsyncSocket::WantSend(bool on) {
    // While connecting, the write notification reports the connection; sending starts in
    // OnConnect.
    if (writeWatch_ && !connecting_) writeWatch_->SetEnabled(on);
}

void AsyncSocket::SuspendReceive(bool suspended) {
    readSuspended_ = suspended;
    // While connecting, only the flag is recorded; FinishConnect applies it.
    if (readWatch_ && !connecting_) readWatch_->SetEnabled(!suspended);
}

void AsyncSocket::Close() {
    readWatch_.reset();
    writeWatch_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    listener_ = false;
    connecting_ = false;
}

void AsyncSocket::EndSending() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

int AsyncSocket::LocalPort() const {
    if (fd_ < 0) return 0;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    return ntohs(addr.sin_port);
}

std::string AsyncSocket::LocalAddress() const {
    if (fd_ < 0) return std::string();
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return std::string();
    return DottedAddress(addr);
}

void AsyncSocket::DispatchRead() {
    // The local copy keeps the flag readable even if OnReceive deletes this object; after that, no
    // member may be touched.
    const std::shared_ptr<bool> alive = alive_;
    if (listener_) {
        // Returns at once because OnAccept may have deleted the object.
        OnAccept();
        return;
    }
    OnReceive();
    if (!*alive) return;
    // OnClose is sent at most once per Attach. The fd_ test skips it when OnReceive already closed
    // the socket.
    if (ended_ && !closeSent_ && fd_ >= 0) {
        closeSent_ = true;
        // Nothing more will come; without this the level-triggered notification would fire
        // for the end of the stream again and again.
        if (readWatch_) readWatch_->SetEnabled(false);
        OnClose();
    }
}

void AsyncSocket::DispatchWrite() {
    if (connecting_) {
        int error = 0;
        socklen_t len = sizeof error;
        // After a non-blocking connect turns writable, SO_ERROR holds its result, with 0 meaning
        // connected.
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
        FinishConnect(error);
        return;
    }
    OnSend();
}

}  // namespace plat
