#pragma once
// One running copy per program and user. The first instance holds a lock file (flock) and
// listens on a local socket beside it; a later instance finds the lock taken, and can ask
// the first, through the socket, to raise its window.
//
// The first instance learns of a request through RaiseRequestFd(): the program's loop
// watches it and calls HandleRaiseRequests() on its own thread, which runs the handler
// once per request. No thread of our own is involved.
//
// Folder: $XDG_RUNTIME_DIR, else /tmp/kova-<uid>, created 0700 and used only when it is a
// real folder owned by the user and closed to others. When no folder can be had, the
// guard cannot work and the instance counts as the first, so the program still runs.
#include <functional>
#include <string>

namespace plat {

class SingleInstance {
public:
    explicit SingleInstance(const std::string& programName);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process holds the guard: no other instance runs.
    bool IsFirst() const { return first_; }

    // Second instance: asks the first to raise its window. True when it was asked.
    bool AskFirstToRaise() const;

    // First instance: readable while a raise request is pending; -1 when there is no
    // socket (second instance, or no folder).
    int RaiseRequestFd() const { return listenFd_; }
    void SetRaiseHandler(std::function<void()> handler);
    // Takes every pending request without blocking, running the handler for each; returns
    // how many there were.
    int HandleRaiseRequests();

    // The folder the guard lives in, or empty when none could be had.
    static std::string GuardFolder();

private:
    bool first_ = true;
    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string socketPath_;
    std::function<void()> handler_;
};

}  // namespace plat
