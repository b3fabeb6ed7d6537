#include "platform/base/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/base/folders.h"
#include "platform/base/user_folders.h"

namespace plat {
namespace {

// The socket file name must fit sockaddr_un; false when it does not.
bool SocketAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Takes the exclusive lock of `path` without waiting. -1 with `*held` true when another
// holds it; -1 with `*held` false and `*error` set when the lock cannot be had at all.
int TakeLock(const std::string& path, bool* held, std::string* error) {
    *held = false;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return -1;
    }
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return fd;
    *held = errno == EWOULDBLOCK;
    if (!*held) *error = path + ": " + std::strerror(errno);
    close(fd);
    return -1;
}

}  // namespace

std::string SingleInstance::GuardFolder() {
    const std::string runtime = UserRuntimeFolder();
    if (!runtime.empty()) {
        struct stat st {};
        if (stat(runtime.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return runtime;
    }
    // /tmp is shared: only a folder that is ours and private is used.
    std::string folder = "/tmp/kova-" + std::to_string(getuid());
    return MakeOwnPrivateFolder(folder) ? folder : std::string();
}


SingleInstance::SingleInstance(const std::string& programName, const std::string& dataFolder,
                               const std::vector<std::string>& alsoGuarded) {
    if (programName.empty() || programName.find('/') != std::string::npos) {
        problem_ = "no valid program name";
        return;
    }
    // The folders' locks first: they are what keeps two instances off the same files.
    if (dataFolder.empty()) {
        problem_ = "no data folder";
        return;
    }
    auto lockPath = [&programName](const std::string& folder) {
        return folder + (folder.back() == '/' ? "." : "/.") + programName + ".lock";
    };
    bool held = false;
    dataLockFd_ = TakeLock(lockPath(dataFolder), &held, &problem_);
    if (dataLockFd_ < 0) {
        first_ = false;
        if (!held) return;  // problem_ says why
    }
    std::vector<std::pair<dev_t, ino_t>> locked;
    if (struct stat st {}; dataLockFd_ >= 0 && fstat(dataLockFd_, &st) == 0) locked.emplace_back(st.st_dev, st.st_ino);
    for (const std::string& folder : alsoGuarded) {
        if (folder.empty()) continue;
        // A second descriptor of a lock this instance holds would find it taken.
        struct stat st {};
        if (stat(lockPath(folder).c_str(), &st) == 0 &&
            std::find(locked.begin(), locked.end(), std::make_pair(st.st_dev, st.st_ino)) != locked.end())
            continue;
        const int fd = TakeLock(lockPath(folder), &held, &problem_);
        if (fd < 0) {
            first_ = false;
            if (!held) return;
            continue;
        }
        folderLockFds_.push_back(fd);
        if (fstat(fd, &st) == 0) locked.emplace_back(st.st_dev, st.st_ino);
    }
    const std::string folder = GuardFolder();
    if (folder.empty()) return;
    SetUpRaise(folder + "/" + programName);
}

void SingleInstance::SetUpRaise(const std::string& base) {
    socketPath_ = base + ".sock";
    bool held = false;
    std::string error;
    lockFd_ = TakeLock(base + ".lock", &held, &error);
    // Another instance of the same runtime folder: the one to ask to raise its window.
    if (held) first_ = false;
    // The second of two instances with different runtime folders, or one whose runtime lock
    // fails: it may not take over the socket of the first.
    if (lockFd_ < 0 || !first_) return;
    // Holding the lock: a socket file left there belongs to an instance that has ended.
    sockaddr_un addr;
    if (!SocketAddress(socketPath_, addr)) return;
    unlink(socketPath_.c_str());
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 8) != 0) {
        close(listenFd_);
        listenFd_ = -1;
    }
}

SingleInstance::~SingleInstance() {
    if (listenFd_ >= 0) {
        close(listenFd_);
        unlink(socketPath_.c_str());
    }
    if (lockFd_ >= 0) close(lockFd_);  // the lock goes with the descriptor
    if (dataLockFd_ >= 0) close(dataLockFd_);
    for (const int fd : folderLockFds_) close(fd);
}

bool SingleInstance::AskFirstToRaise() const {
    if (first_ || socketPath_.empty()) return false;
    sockaddr_un addr;
    if (!SocketAddress(socketPath_, addr)) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int rc;
    do {
        rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    } while (rc != 0 && errno == EINTR);
    close(fd);  // the connection itself is the request
    return rc == 0;
}

void SingleInstance::SetRaiseHandler(std::function<void()> handler) { handler_ = std::move(handler); }

int SingleInstance::HandleRaiseRequests() {
    if (listenFd_ < 0) return 0;
    int count = 0;
    for (;;) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;
        }
        close(fd);
        ++count;
        if (handler_) handler_();
    }
    return count;
}

}  // namespace plat
