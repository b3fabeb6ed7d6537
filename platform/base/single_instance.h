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
// real folder owned by the user and closed to others. When no such folder can be had, there
// is no raising, but the instance is still guarded by the second lock:
//
// The first instance also holds a lock file in the program's data folder
// ("<data folder>/.<program>.lock"), so two instances started with different runtime
// folders (another XDG_RUNTIME_DIR, or none) still never share one data folder and write the
// same files. When that lock cannot be taken for a reason other than another instance
// holding it, the guard has failed (NoGuard()) and the program must not run unguarded.
// Further folders whose files must have one user at a time (a profile, which names more
// files) are guarded by a lock file of the same name in each.
#include <functional>
#include <string>
#include <vector>

#include "platform/base/folders.h"

namespace plat {

class SingleInstance {
public:
    // `dataFolder`: where the program keeps its files; `alsoGuarded`: more folders, each of
    // which must exist (one that is the data folder or an earlier one counts once).
    explicit SingleInstance(const std::string& programName, const std::string& dataFolder = DataFolder(),
                            const std::vector<std::string>& alsoGuarded = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process holds the guard: no other instance runs.
    bool IsFirst() const { return first_ && problem_.empty(); }
    // True when the guard could not be taken at all; Problem() says why.
    bool NoGuard() const { return !problem_.empty(); }
    const std::string& Problem() const { return problem_; }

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
    void SetUpRaise(const std::string& base);

    bool first_ = true;
    int lockFd_ = -1;
    int dataLockFd_ = -1;
    std::vector<int> folderLockFds_;
    std::string problem_;
    int listenFd_ = -1;
    std::string socketPath_;
    std::function<void()> handler_;
};

}  // namespace plat
