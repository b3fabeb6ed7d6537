#pragma once
// The base of the remote servers' sockets: an asynchronous socket whose sending side can be
// ended on its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/async_socket.h"

class CRemoteSocket : public plat::AsyncSocket {
public:
    // EndSending (the platform's) keeps the socket open for reading, so bytes the peer still
    // sends do not reset the connection before the peer has read the answer.
};

// Listens on `port` (0: any free port, for tests) or, when it is negative, on the system's
// `wellKnown` port shifted by KOVA_PORT_OFFSET. Empty when listening; else the line that says
// why not and what to do, for the caller to log; written to the error stream too unless
// `toStderr` is false (a caller that reports it itself).
std::string ListenOrExplain(plat::AsyncSocket& socket, int port, int wellKnown, const char* what, int backlog,
                            bool toStderr = true);
