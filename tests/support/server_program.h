#pragma once
// A built program (the server, or any other of ours) started as a person starts it, as a
// child process of the test: its profile, data folder, home and runtime folder inside a
// folder of the test, the ports shifted by the test's offset, simulated cameras, Qt's
// offscreen platform or a given X display. Start waits until every port answers; Stop ends
// it with SIGTERM, as a service manager does, and tells how it ended and whether the
// sanitizers reported anything.
//
// The test writes the program's settings (profile and configuration file) into ConfigHome()
// and DataFolder() before Start.
//
// The program is killed when the thread that started it ends (a parent-death signal), so a
// test that aborts leaves nothing running on its ports: start it from a thread that outlives
// it, as the test's main thread does.
#include <sys/types.h>

#include <chrono>

#include <string>
#include <utility>
#include <vector>

namespace kova_test {

struct ServerProgramOptions {
    std::string program;  // absolute path of the built program
    // A command the program is started through (its path first, then its arguments), e.g. a
    // script that runs it on a second host; empty: the program itself.
    std::vector<std::string> launcher;
    std::vector<std::string> arguments;  // given to the program after its path
    std::string root;     // an existing folder; the program's folders are made inside it
    // Added to the system's port numbers; -1: the test's own (KOVA_PORT_OFFSET, which the
    // test runner sets for tests that start servers). Start refuses an offset of 0.
    int portOffset = -1;
    int syntheticDevices = 2;  // two cameras each
    int syntheticFps = 10;
    std::string display;                                     // empty: Qt's offscreen platform
    std::vector<std::pair<std::string, std::string>> env;   // more variables for the program
    std::string asanOptions;  // added to the AddressSanitizer's options ("name=value:...")
    // The system's numbers Start waits for on loopback; none: Start returns once it started.
    std::vector<int> ports = {80, 81, 912, 913, 914};
    int startSeconds = 120;  // how long Start waits for the ports before it gives up
    int stopSeconds = 60;    // how long Stop waits after SIGTERM before SIGKILL
};

struct ServerEnding {
    bool exited = false;  // ended by itself (not by a signal)
    int status = -1;      // exit status when `exited`
    std::string sanitizerReport;  // what the sanitizers wrote; empty when nothing
    std::string output;           // the program's standard output and error
};

class ServerProgram {
public:
    explicit ServerProgram(ServerProgramOptions options);
    // A program still running is killed (SIGKILL) and reaped.
    ~ServerProgram();
    ServerProgram(const ServerProgram&) = delete;
    ServerProgram& operator=(const ServerProgram&) = delete;

    // XDG_CONFIG_HOME of the program (its profile lies in "<ConfigHome>/<program name>").
    std::string ConfigHome() const { return options_.root + "/config"; }
    // KOVA_DATA_DIR of the program: logs, the configuration file.
    std::string DataFolder() const { return options_.root + "/data"; }
    // A system port number as the program listens on it.
    int Port(int wellKnown) const { return wellKnown + offset_; }

    // Starts the program and waits until every port of the options accepts a connection.
    // False, with the reason in `why`, when it could not start, ended, or the ports did not
    // answer in time (the program is then still running; Stop ends it).
    bool Start(std::string* why);
    bool Running() const { return pid_ > 0; }
    // The running program's process (through a launcher that execs it, the same one).
    pid_t Pid() const { return pid_; }
    // SIGTERM, then waits for the end (SIGKILL after stopSeconds).
    ServerEnding Stop();
    // Waits up to `seconds` for the program to end by itself (SIGKILL after that).
    ServerEnding Wait(int seconds);

private:
    std::vector<std::string> Environment() const;
    std::string SanitizerReport() const;
    ServerEnding Reap(std::chrono::seconds patience);

    ServerProgramOptions options_;
    int offset_ = 0;
    pid_t pid_ = -1;
};

}  // namespace kova_test
