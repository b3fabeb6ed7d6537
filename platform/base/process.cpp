/*
 * Starts programs by absolute path. SpawnProgram double-forks and learns through a close-on-exec
 * pipe whether exec succeeded; RunProgram uses posix_spawn and waits for the exit code. In the
 * child, both reset SIGPIPE and the signal mask, and both keep descriptors from 3 up from reaching
 * the new program. FindProgram turns a bare name into such a path.
 */
#include "platform/base/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace plat {
namespace {

std::vector<char*> ArgVector(const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // With args given, args[0] is the name the program sees and path is not added; argv borrows
    // the strings, so path and args must outlive it.
    if (args.empty()) argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    // access checks X_OK, and S_ISREG refuses a folder even when it is searchable.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

pid_t WaitFor(pid_t pid, int& status) {
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    return r;
}

// In the forked child, before exec: only async-signal-safe calls. Whatever we ignore or
// block (SIGPIPE) must not be passed on, and no descriptor may survive the exec even if a
// library opened one without close-on-exec.
void PrepareChild() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Marks descriptors from 3 up close-on-exec instead of closing them, so report[1] can still be
    // written if execv fails.
    close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
}

}  // namespace

bool SpawnProgram(const std::string& path, const std::vector<std::string>& args, bool /*minimised*/) {
    if (path.empty() || path.front() != '/') return false;
    std::vector<char*> argv = ArgVector(path, args);

    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    pid_t middle = fork();
    if (middle == 0) {
        pid_t child = fork();
        if (child == 0) {
            PrepareChild();
            execv(path.c_str(), argv.data());
            int e = errno;
            // Only a failed execv gets here; the errno sent makes the parent's read return more
            // than zero.
            ssize_t n = write(report[1], &e, sizeof e);
            (void)n;
            _exit(127);
        }
        // The middle process exits at once, so the grandchild is reparented and never needs
        // reaping here.
        _exit(child < 0 ? 1 : 0);
    }
    // Without closing the parent's write end, the read below would never see end of file.
    close(report[1]);
    if (middle < 0) {
        close(report[0]);
        return false;
    }
    int status = 0;
    bool forked = WaitFor(middle, status) == middle && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    int err = 0;
    ssize_t n;
    do {
        // Blocks until the grandchild's exec closes the last write end (0 bytes) or it writes an
        // errno.
        n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    return forked && n == 0;
}

int RunProgram(const std::string& path, const std::vector<std::string>& args) {
    if (path.empty() || path.front() != '/') return -1;
    std::vector<char*> argv = ArgVector(path, args);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return -1;
    int status = 0;
    if (WaitFor(pid, status) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string FindProgram(const std::string& name) {
    if (name.empty()) return std::string();
    if (name.find('/') != std::string::npos)
        return name.front() == '/' && IsExecutableFile(name) ? name : std::string();
    const char* env = std::getenv("PATH");
    std::string path = env ? env : "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
    size_t start = 0;
    // Example: PATH "/usr/bin:" gives "/usr/bin", then an empty entry, which is skipped, after
    // which start passes the end.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir.front() != '/') continue;  // never the current folder
        std::string candidate = dir + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::string();
}

}  // namespace plat
