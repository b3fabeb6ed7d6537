#pragma once
// The test's end of a loopback TCP connection.
#include <string>

namespace kova_test {

// Connects to 127.0.0.1:`port`, from `sourceAddress` when given (any 127.x.y.z), with a
// small receive buffer when `receiveBuffer` > 0, and makes the socket non-blocking. The
// descriptor, or -1 when the connection cannot be made. A listener's backlog takes the
// connection before the listening side's loop runs.
int ConnectLoopback(int port, const std::string& sourceAddress = "", int receiveBuffer = 0);

}  // namespace kova_test
