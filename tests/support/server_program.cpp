/*
 * Runs a built program as a child process of the test, inside a folder of its own, and ends it
 * again. The constructor fixes the port offset and makes the folders. Start builds the
 * environment, forks and execs through SpawnChild, then tries each configured port on loopback
 * until it accepts, the deadline passes or the child ends. Stop and Wait both go through Reap,
 * which sends SIGKILL once its patience runs out and gathers the exit status, the output log and
 * any sanitizer logs. pid_ is positive only while a started child has not been reaped.
 */
#include "server_program.h"

#include <fcntl.h>
#include <signal.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "loopback_connect.h"
#include "temp_dir.h"

extern char** environ;

namespace kova_test {

namespace {

// Each sanitizer writes "sanitizer.<pid>" in the root; SanitizerReport collects every file
// starting with "sanitizer.".
constexpr const char* kSanitizerLog = "sanitizer";  // the sanitizers add ".<pid>"
constexpr const char* kOutputLog = "output.log";

// The variables the program gets from us; the test's own values of them are not passed on.
bool OwnedName(const std::string& entry, const std::vector<std::pair<std::string, std::string>>& set) {
    for (const auto& [name, value] : set)
        if (entry.compare(0, name.size() + 1, name + "=") == 0) return true;
    return false;
}

// Keeps the test's own options and appends the extra ones, then the log path; e.g. old
// "detect_leaks=1", more "a=b", path "/r/sanitizer" gives
// "detect_leaks=1:a=b:log_path=/r/sanitizer".
std::string WithLogPath(const char* variable, const std::string& path, const std::string& more = {}) {
    const char* old = std::getenv(variable);
    std::string options = old && *old ? std::string(old) + ":" : std::string();
    if (!more.empty()) options += more + ":";
    return options + "log_path=" + path;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

// Starts `program` with its output appended to `output`, no input, in `folder`. The child is
// killed when the thread that started it ends, so a test that aborts leaves no program
// behind on its ports. -1, with the reason, when it could not be started.
pid_t SpawnChild(const std::string& program, const std::vector<char*>& argv, const std::vector<char*>& envp,
                 const std::string& output, const std::string& folder, std::string* failure) {
    // The pipe exists before the fork so the child can report why it never reached the exec; the
    // parent closes its write end right after the fork, so only the child's copy keeps the pipe
    // open.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *failure = std::strerror(errno);
        return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to the exec.
        int err = 0;
        // If the parent had already died before prctl took effect, getppid no longer equals the
        // saved pid, so the child reports ESRCH instead of running on as an orphan.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) err = ESRCH;
        // The test's own descriptors (its peers' sockets, its pipes) stay with the test.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        // Each step runs only while every earlier one succeeded, so the errno of the first failure
        // is the one reported; O_APPEND keeps output from earlier runs in the same root.
        const int out = err ? -1 : ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        const int in = out < 0 ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (!err && (out < 0 || in < 0)) err = errno;
        // Descriptors made by dup2 lack close-on-exec, so 0, 1 and 2 survive the exec while the
        // originals close.
        if (!err && (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir(folder.c_str()) != 0))
            err = errno;
        if (!err) {
            ::execve(program.c_str(), argv.data(), envp.data());
            err = errno;
        }
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    // The write end is already closed here, so a failed fork leaves only the read end to close.
    if (pid < 0) {
        *failure = std::strerror(errno);
        ::close(report[0]);
        return -1;
    }
    // The pipe closes at the exec; an error number arrives only when the child did not get there.
    int err = 0;
    ssize_t n;
    // Retries on EINTR; n is 0 after a successful exec and sizeof err when the child failed before
    // it.
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // The child has already called _exit(127), so this waitpid reaps it without a long wait.
    if (n == static_cast<ssize_t>(sizeof err)) {
        ::waitpid(pid, nullptr, 0);
        *failure = std::strerror(err);
        return -1;
    }
    return pid;
}

}  // namespace

// An explicit portOffset of 0 or more wins over KOVA_PORT_OFFSET; text that atoi cannot parse
// gives 0, which Start refuses.
ServerProgram::ServerProgram(ServerProgramOptions options) : options_(std::move(options)) {
    if (options_.portOffset >= 0) {
        offset_ = options_.portOffset;
    } else if (const char* text = std::getenv("KOVA_PORT_OFFSET"); text && *text) {
        offset_ = std::atoi(text);
    }
    // mkdir errors are ignored, so folders left over from an earlier run in the same root are
    // reused.
    for (const char* folder : {"config", "data", "home", "runtime", "tmp"})
        ::mkdir((options_.root + "/" + folder).c_str(), 0700);
}

ServerProgram::~ServerProgram() {
    // SIGKILL followed by a blocking waitpid, so no zombie outlives the object.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

// The inherited variables whose names are not set here come first, then the set ones, keeping only
// the last entry for each name; e.g. an options entry {"HOME","/x"} drops both the test's HOME and
// root/home.
std::vector<std::string> ServerProgram::Environment() const {
    const std::string& root = options_.root;
    std::vector<std::pair<std::string, std::string>> set = {
        {"HOME", root + "/home"},
        {"XDG_CONFIG_HOME", ConfigHome()},
        {"XDG_DATA_HOME", root + "/home/.local/share"},
        {"XDG_CACHE_HOME", root + "/home/.cache"},
        {"XDG_RUNTIME_DIR", root + "/runtime"},
        {"TMPDIR", root + "/tmp"},
        {"KOVA_DATA_DIR", DataFolder()},
        {"KOVA_PORT_OFFSET", std::to_string(offset_)},
        {"KOVA_SYNTHETIC_DEVICES", std::to_string(options_.syntheticDevices)},
        {"KOVA_SYNTHETIC_FPS", std::to_string(options_.syntheticFps)},
        {"KOVA_NULL_AUDIO", "1"},
        // Reports go to files of their own, so that nothing the program prints can hide one.
        {"ASAN_OPTIONS", WithLogPath("ASAN_OPTIONS", root + "/" + kSanitizerLog, options_.asanOptions)},
        {"UBSAN_OPTIONS", WithLogPath("UBSAN_OPTIONS", root + "/" + kSanitizerLog)},
    };
    if (options_.display.empty()) {
        set.emplace_back("QT_QPA_PLATFORM", "offscreen");
        // DISPLAY is set to empty rather than left out, so the test's own display never reaches
        // the program.
        set.emplace_back("DISPLAY", "");
    } else {
        set.emplace_back("QT_QPA_PLATFORM", "xcb");
        set.emplace_back("DISPLAY", options_.display);
    }
    for (const auto& extra : options_.env) set.push_back(extra);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!OwnedName(*e, set)) env.emplace_back(*e);
    // Later entries of `set` win: the options' own variables override ours.
    for (size_t i = 0; i < set.size(); ++i) {
        bool overridden = false;
        for (size_t j = i + 1; j < set.size(); ++j) overridden = overridden || set[j].first == set[i].first;
        if (!overridden) env.push_back(set[i].first + "=" + set[i].second);
    }
    return env;
}

bool ServerProgram::Start(std::string* why) {
    auto fail = [why](const std::string& text) {
        if (why) *why = text;
        return false;
    };
    if (pid_ > 0) return fail("already running");
    // The system's own ports may belong to a server the developer runs.
    if (offset_ <= 0) return fail("no port offset: set KOVA_PORT_OFFSET or the options' portOffset");
    std::vector<std::string> env = Environment();
    std::vector<char*> envp;
    // envp and argv point into the strings of env and command, which must stay unchanged until
    // SpawnChild has forked.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> command = options_.launcher;
    command.push_back(options_.program);
    command.insert(command.end(), options_.arguments.begin(), options_.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    // With a launcher, the launcher's path is executed and the program becomes one of its
    // arguments.
    const std::string& program = command.front();

    const std::string output = options_.root + "/" + kOutputLog;
    std::string failure;
    // The root is also the child's working folder, so relative paths it writes land there.
    pid_ = SpawnChild(program, argv, envp, output, options_.root, &failure);
    if (pid_ < 0) return fail("cannot start " + program + ": " + failure);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.startSeconds);
    size_t answered = 0;
    // Ports are tried in order and each is counted once it answers; one deadline, counted from the
    // spawn, covers all of them. An empty list returns true at once.
    while (answered < options_.ports.size()) {
        int status = 0;
        // A child that ended is reaped here, so pid_ goes to -1 and its log and sanitizer report
        // become the reason.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return fail("the program ended while starting (status " + std::to_string(status) + "):\n" +
                        ReadWholeFile(output) + SanitizerReport());
        }
        const int fd = ConnectLoopback(Port(options_.ports[answered]));
        if (fd >= 0) {
            ::close(fd);
            ++answered;
            continue;
        }
        // On timeout pid_ stays set, so Stop or the destructor still ends the program.
        if (std::chrono::steady_clock::now() > deadline)
            return fail("port " + std::to_string(Port(options_.ports[answered])) + " never answered:\n" +
                        ReadWholeFile(output));
        Pause();
    }
    return true;
}

ServerEnding ServerProgram::Stop() {
    // Without a running child, Stop only gathers the logs.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    return Reap(std::chrono::seconds(options_.stopSeconds));
}

ServerEnding ServerProgram::Wait(int seconds) { return Reap(std::chrono::seconds(seconds)); }

// Polls waitpid every 100 ms until the deadline, so a 60 s patience allows about 600 polls before
// the SIGKILL.
ServerEnding ServerProgram::Reap(std::chrono::seconds patience) {
    ServerEnding end;
    if (pid_ > 0) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) Pause();
        if (done == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
        // done == 0 means the program was killed here, so it counts as not exited, with status -1.
        end.exited = done == 0 ? false : WIFEXITED(status);
        end.status = end.exited ? WEXITSTATUS(status) : -1;
    }
    // The logs are read even when no child was running, so Wait after a failed Start still returns
    // them.
    end.sanitizerReport = SanitizerReport();
    end.output = ReadWholeFile(options_.root + "/" + kOutputLog);
    return end;
}

std::string ServerProgram::SanitizerReport() const {
    std::string report;
    // Files are joined in the order readdir lists them, which has no set order.
    for (const std::string& name : FilesIn(options_.root))
        if (name.rfind(std::string(kSanitizerLog) + ".", 0) == 0)
            report += ReadWholeFile(options_.root + "/" + name);
    return report;
}

}  // namespace kova_test
