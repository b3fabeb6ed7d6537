#include "server/net/remote_socket.h"

long CRemoteSocket::SendAll(const uint8_t* buffer, size_t length) {
    size_t sent = 0;
    while (sent < length) {
        const long n = Send(buffer + sent, length - sent);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && WouldBlock()) break;
        Close();
        return -1;
    }
    return static_cast<long>(sent);
}
