#pragma once
// The base of the remote servers' sockets: an asynchronous socket with a send that pushes
// out as much of a buffer as the socket takes now.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/async_socket.h"

class CRemoteSocket : public plat::AsyncSocket {
public:
    // Sends until all `length` bytes are gone or the send space is full; returns the bytes
    // sent (the write notification finishes the rest). Any other failure closes the socket
    // and returns -1.
    long SendAll(const uint8_t* buffer, size_t length);
    // EndSending (the platform's) keeps the socket open for reading, so bytes the peer still
    // sends do not reset the connection before the peer has read the answer.
};

// Listens on `port` (0: any free port, for tests) or, when it is negative, on the system's
// `wellKnown` port shifted by KOVA_PORT_OFFSET. Empty when listening; else the line that says
// why not and what to do, for the caller to log; written to the error stream too unless
// `toStderr` is false (a caller that reports it itself).
std::string ListenOrExplain(plat::AsyncSocket& socket, int port, int wellKnown, const char* what, int backlog,
                            bool toStderr = true);
