// The harness itself, where it must say why rather than wait or hide: a program that ends
// while starting, a program that is not there, a start on the system's own ports, and a
// test process that dies without stopping its program.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "server_program.h"
#include "temp_dir.h"

namespace {

using namespace kova_test;

struct StartCase {
    const char* what;
    std::string program;
    int portOffset;
    const char* reason;  // in the failure text
};

TEST(ServerProgram, StartThatCannotSucceedSaysWhyAndLeavesNothingRunning) {
    const StartCase cases[] = {
        {"ends at once", "/bin/false", 33000, "ended while starting"},
        {"not there", "/nonexistent/KOVA", 33000, "cannot start"},
        {"system ports", "/bin/false", 0, "no port offset"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        ServerProgramOptions options;
        options.program = c.program;
        options.root = root.path();
        options.portOffset = c.portOffset;
        ServerProgram server(options);
        std::string why;
        EXPECT_FALSE(server.Start(&why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_FALSE(server.Running());
    }
}

// True while process `pid` runs (a zombie has ended).
bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return stat >> pidText >> name >> state && state != "Z";
}

// Starts a long program, writes its process id into `pidFile` and ends this process at once,
// as an aborting test does: no destructor runs.
void StartThenDieWithoutStopping(const std::string& root, const std::string& pidFile) {
    ServerProgramOptions options;
    options.program = "/bin/true";  // the launcher's $0
    options.launcher = {"/bin/sh", "-c", "exec sleep 600"};
    options.root = root;
    options.portOffset = 33000;
    options.ports = {};
    ServerProgram program(options);
    if (!program.Start(nullptr)) std::_Exit(1);
    std::ofstream(pidFile) << program.Pid();
    std::_Exit(0);
}

// A test process that aborts (here: ends without its destructors) takes its program with it,
// so the next test finds the ports free.
TEST(ServerProgram, TheProgramEndsWithTheTestProcessThatStartedIt) {
    // The dying process runs this test again from its start (a fresh process, safe with
    // threads): it finds the folder in its environment.
    constexpr const char* kFolder = "KOVA_TEST_DYING_PARENT_FOLDER";
    std::unique_ptr<TempDir> own;
    std::string folder;
    if (const char* given = std::getenv(kFolder)) {
        folder = given;
    } else {
        own = std::make_unique<TempDir>();
        folder = own->path();
        ::setenv(kFolder, folder.c_str(), 1);
    }
    const std::string pidFile = folder + "/pid";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartThenDieWithoutStopping(folder, pidFile), ::testing::ExitedWithCode(0), "");
    ::unsetenv(kFolder);
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    bool ended = false;
    for (int i = 0; i < 300 && !(ended = !Alive(pid)); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!ended) ::kill(pid, SIGKILL);
    EXPECT_TRUE(ended) << "the program outlived the test process that started it";
}

}  // namespace
