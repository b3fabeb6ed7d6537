#pragma once
// The one loop that pushes a buffer into a non-blocking socket: it goes on after short sends
// until the bytes are gone or the send space is full, so a sender only keeps what is left
// and waits for the socket to take more.
#include <cstddef>
#include <cstdint>

namespace plat {

// `send(bytes, count)` returns the bytes the socket took (> 0), 0 when its send space is
// full, or -1 when the connection failed. Returns the bytes sent (fewer than `size` when
// the space filled up), or -1 on a failure.
template <class Send>
long SendWhatFits(const void* data, size_t size, Send&& send) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    while (sent < size) {
        const long n = send(bytes + sent, size - sent);
        if (n < 0) return -1;
        if (n == 0) break;
        sent += static_cast<size_t>(n);
    }
    return static_cast<long>(sent);
}

}  // namespace plat
