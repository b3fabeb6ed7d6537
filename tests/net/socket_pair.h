#pragma once
// A connected pair of local stream sockets, both closed at the end (a side set to -1 is left
// alone).
#include <sys/socket.h>
#include <unistd.h>

namespace kova_test {

struct SocketPair {
    int a = -1;
    int b = -1;
    // `flags` are added to the socket type (SOCK_NONBLOCK ...); both are close-on-exec.
    explicit SocketPair(int flags = 0) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0, fds) == 0) {
            a = fds[0];
            b = fds[1];
        }
    }
    ~SocketPair() {
        if (a >= 0) ::close(a);
        if (b >= 0) ::close(b);
    }
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;
};

}  // namespace kova_test
