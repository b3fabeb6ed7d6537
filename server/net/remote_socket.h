#pragma once
// The base of the remote servers' sockets: an asynchronous socket with a send that pushes
// out as much of a buffer as the socket takes now.
#include <cstddef>
#include <cstdint>

#include "platform/net/async_socket.h"

class CRemoteSocket : public plat::AsyncSocket {
public:
    // Sends until all `length` bytes are gone or the send space is full; returns the bytes
    // sent (the write notification finishes the rest). Any other failure closes the socket
    // and returns -1.
    long SendAll(const uint8_t* buffer, size_t length);
};
