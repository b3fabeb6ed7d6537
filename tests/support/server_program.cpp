#include "server_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "loopback_connect.h"
#include "temp_dir.h"

extern char** environ;

namespace kova_test {

namespace {

constexpr const char* kSanitizerLog = "sanitizer";  // the sanitizers add ".<pid>"
constexpr const char* kOutputLog = "output.log";

// The variables the program gets from us; the test's own values of them are not passed on.
bool OwnedName(const std::string& entry, const std::vector<std::pair<std::string, std::string>>& set) {
    for (const auto& [name, value] : set)
        if (entry.compare(0, name.size() + 1, name + "=") == 0) return true;
    return false;
}

std::string WithLogPath(const char* variable, const std::string& path, const std::string& more = {}) {
    const char* old = std::getenv(variable);
    std::string options = old && *old ? std::string(old) + ":" : std::string();
    if (!more.empty()) options += more + ":";
    return options + "log_path=" + path;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

}  // namespace

ServerProgram::ServerProgram(ServerProgramOptions options) : options_(std::move(options)) {
    if (options_.portOffset >= 0) {
        offset_ = options_.portOffset;
    } else if (const char* text = std::getenv("KOVA_PORT_OFFSET"); text && *text) {
        offset_ = std::atoi(text);
    }
    for (const char* folder : {"config", "data", "home", "runtime", "tmp"})
        ::mkdir((options_.root + "/" + folder).c_str(), 0700);
}

ServerProgram::~ServerProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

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
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> command = options_.launcher;
    command.push_back(options_.program);
    command.insert(command.end(), options_.arguments.begin(), options_.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string& program = command.front();

    const std::string output = options_.root + "/" + kOutputLog;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, options_.root.c_str());
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        return fail("cannot start " + program + ": " + std::strerror(rc));
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.startSeconds);
    size_t answered = 0;
    while (answered < options_.ports.size()) {
        int status = 0;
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
        if (std::chrono::steady_clock::now() > deadline)
            return fail("port " + std::to_string(Port(options_.ports[answered])) + " never answered:\n" +
                        ReadWholeFile(output));
        Pause();
    }
    return true;
}

ServerEnding ServerProgram::Stop() {
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    return Reap(std::chrono::seconds(options_.stopSeconds));
}

ServerEnding ServerProgram::Wait(int seconds) { return Reap(std::chrono::seconds(seconds)); }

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
        end.exited = done == 0 ? false : WIFEXITED(status);
        end.status = end.exited ? WEXITSTATUS(status) : -1;
    }
    end.sanitizerReport = SanitizerReport();
    end.output = ReadWholeFile(options_.root + "/" + kOutputLog);
    return end;
}

std::string ServerProgram::SanitizerReport() const {
    std::string report;
    for (const std::string& name : FilesIn(options_.root))
        if (name.rfind(std::string(kSanitizerLog) + ".", 0) == 0)
            report += ReadWholeFile(options_.root + "/" + name);
    return report;
}

}  // namespace kova_test
