/*
 * Opens a remote server's listening socket, taking the platform port for `wellKnown` when `port`
 * is negative. A failure becomes one explanatory line, which is returned and, by default, also
 * printed to stderr.
 */
#include "server/net/remote_socket.h"

#include <cstdio>

#include "platform/base/ports.h"

std::string ListenOrExplain(plat::AsyncSocket& socket, int port, int wellKnown, const char* what, int backlog,
                            bool toStderr) {
    if (port < 0) port = plat::PortNumber(wellKnown);
    if (socket.Listen(port, backlog)) return std::string();
    const std::string line = std::string(what) + ": cannot listen on TCP port " + std::to_string(port) + ": " +
                             socket.LastError() +
                             " (another program holds the port, or ports below 1024 need permission;"
                             " KOVA_PORT_OFFSET moves the ports)";
    if (toStderr) std::fprintf(stderr, "%s\n", line.c_str());
    return line;
}
