#pragma once
// Process-wide signal set-up. SIGPIPE is ignored (a peer that goes away must not kill the
// program; sockets also send with MSG_NOSIGNAL). SIGINT and SIGTERM become a request to
// close cleanly: the signal handler only makes CloseRequestFd() readable; the program's
// loop watches that descriptor and calls DispatchCloseRequest() on its own thread, which
// runs the registered handler there (for the server: close the main window, so "End
// program" is logged and every thread is joined).
#include <functional>

namespace plat {

// Call once, early in main, before other threads start. Later calls change nothing.
void InitProcessSignals();

// Readable while a close request is pending; -1 before InitProcessSignals.
int CloseRequestFd();

// The handler run by DispatchCloseRequest (replaces the previous one; empty clears it).
void SetCloseRequestHandler(std::function<void()> handler);

// Takes a pending close request (however many signals came) and runs the handler on the
// calling thread. False when none was pending.
bool DispatchCloseRequest();

// Makes a close request as a signal would; safe in a signal handler.
void RequestClose();

}  // namespace plat
