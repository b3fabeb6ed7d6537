/*
 * Drives the test's end of a loopback socket while pumping the Qt event loop, so that a server
 * running in the same thread gets its turn. PumpUntil is the one waiting loop: Send pumps through
 * the event loop when the socket cannot take more, and ReadReply and SeesEnd poll Drain through
 * PumpUntil. Drain gathers bytes into pending_, where ReadReply cuts off one whole reply at a
 * time. ended_ is set once the peer closes or the socket fails, and from then on Drain keeps
 * returning false.
 */
#include "tests/net/loopback_client.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "loopback_connect.h"

namespace kova_test {

// done is checked before each round, so a condition that already holds returns true without
// pumping. The time is checked only between rounds, so a round can run past timeoutMs by up to
// about 5.5 ms: 5 ms of events plus a 0.5 ms sleep.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        usleep(500);
    }
    return true;
}

// The condition never holds, so this always runs for the full `ms` and ignores PumpUntil's false.
void PumpFor(int ms) { PumpUntil([] { return false; }, ms); }

LoopbackClient::LoopbackClient(int port, const std::string& sourceAddress, int receiveBuffer)
    : fd_(ConnectLoopback(port, sourceAddress, receiveBuffer)) {}

LoopbackClient::~LoopbackClient() {
    if (fd_ >= 0) ::close(fd_);
}

// A partial send moves past the bytes taken. On EAGAIN the loop pumps events so the server can
// read and free space. On any other error, or a zero return, the rest of the data is dropped
// without a word.
void LoopbackClient::Send(const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } else {
            return;
        }
    }
}

void LoopbackClient::SendRequest(const std::string& name, const std::string& password, int32_t channel) {
    uint8_t request[video_protocol::kRequestBytes];
    video_protocol::WriteRequest(request, name, password, channel);
    Send(request, sizeof request);
}

// Reads until recv would block, so one call takes everything buffered now. A zero return (the
// peer's end) or any error other than EAGAIN/EWOULDBLOCK sets ended_ for good.
bool LoopbackClient::Drain(std::vector<uint8_t>* into) {
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            into->insert(into->end(), buffer, buffer + n);
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) ended_ = true;
        return !ended_;
    }
}

// whole() gives the size of the first complete reply in pending_: kNoFrameReplyBytes plus the
// head's length, with a negative length counted as 0. It gives 0 while the reply is incomplete.
// Bytes past that reply stay in pending_ for the next call.
bool LoopbackClient::ReadReply(std::vector<uint8_t>* reply, int timeoutMs) {
    auto whole = [this]() -> size_t {
        if (pending_.size() < video_protocol::kHeadBytes) return 0;
        const int32_t n = Head(pending_).length;
        const size_t size = video_protocol::kNoFrameReplyBytes + static_cast<size_t>(n < 0 ? 0 : n);
        return pending_.size() >= size ? size : 0;
    };
    // whole() is checked before Drain, so a reply already buffered is taken without reading, and
    // again after Drain for bytes that just arrived. The wait also ends when Drain reports the
    // end; then size is 0 and the call returns false.
    const bool got = PumpUntil([&] { return whole() != 0 || !Drain(&pending_) || whole() != 0; }, timeoutMs);
    const size_t size = whole();
    if (!got || size == 0) return false;
    reply->assign(pending_.begin(), pending_.begin() + static_cast<long>(size));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(size));
    return true;
}

// Bytes that arrive meanwhile go into pending_, where a later ReadReply still finds them.
bool LoopbackClient::SeesEnd(int timeoutMs) {
    return PumpUntil([&] { return !Drain(&pending_); }, timeoutMs);
}

video_protocol::ReplyHead LoopbackClient::Head(const std::vector<uint8_t>& reply) {
    video_protocol::ReplyHead head;
    video_protocol::ReadReplyHead(reply.data(), reply.size(), &head);
    return head;
}

}  // namespace kova_test
