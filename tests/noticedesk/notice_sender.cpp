/*
 * A test-side recorder. The constructor connects to a loopback port, and Send writes any slice of
 * a byte vector, retrying after partial sends. Shutdown closes only the writing side. SeesEnd runs
 * the UI loop, where the receiver lives, until a read shows the receiver closed. SendNotice chains
 * these steps for one whole record.
 */
#include "notice_sender.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "loopback_connect.h"
#include "ui_support.h"

namespace kova_test {

NoticeSender::NoticeSender(int port) : fd_(ConnectLoopback(port)) {}

NoticeSender::~NoticeSender() {
    if (fd_ >= 0) ::close(fd_);
}

bool NoticeSender::Send(const std::vector<uint8_t>& bytes) { return Send(bytes, 0, bytes.size()); }

bool NoticeSender::Send(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    size_t done = 0;
    while (fd_ >= 0 && done < count) {
        // MSG_NOSIGNAL makes a send to a closed receiver return an error instead of raising
        // SIGPIPE and ending the test process.
        const ssize_t n = ::send(fd_, bytes.data() + from + done, count - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    // A sender that never connected reports false, even for zero bytes.
    return fd_ >= 0;
}

void NoticeSender::Shutdown() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

bool NoticeSender::SeesEnd(int timeoutMs) {
    if (fd_ < 0) return true;
    return ProcessEventsUntil(
        [&] {
            char buf[256];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            // Zero means the receiver closed in order; any error other than would-block or
            // interrupted also counts as the end. Received bytes are discarded.
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
        },
        std::chrono::milliseconds(timeoutMs));
}

bool NoticeSender::StaysOpen(int ms) { return !SeesEnd(ms); }

void SendNotice(int port, const std::vector<uint8_t>& record) {
    NoticeSender sender(port);
    ASSERT_TRUE(sender.connected());
    ASSERT_TRUE(sender.Send(record));
    sender.Shutdown();
    EXPECT_TRUE(sender.SeesEnd());
}

}  // namespace kova_test
