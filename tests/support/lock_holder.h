#pragma once
// Another program that keeps an advisory lock on a file (a backup tool, a reader that
// locks, a second server): a child process opens the file, made when missing, takes the lock
// and keeps it until the holder is dropped. The child only makes system calls, so forking a
// threaded test is safe.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kova_test {

class LockHolder {
public:
    // `how` is LOCK_SH or LOCK_EX. ok() tells whether the child holds the lock.
    LockHolder(const std::string& path, int how) {
        int ready[2], release[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        if (pipe2(release, O_CLOEXEC) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            close(release[1]);
            const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
            const char held = fd >= 0 && flock(fd, how) == 0 ? 1 : 0;
            if (write(ready[1], &held, 1) != 1) _exit(1);
            char byte;
            while (read(release[0], &byte, 1) > 0) {
            }
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char held = 0;
        ok_ = child_ > 0 && read(ready[0], &held, 1) == 1 && held == 1;
        close(ready[0]);
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool ok() const { return ok_; }
    // Ends the child and with it the lock.
    void Release() {
        if (release_ >= 0) close(release_);
        release_ = -1;
        if (child_ > 0) waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int release_ = -1;
    bool ok_ = false;
};

}  // namespace kova_test
