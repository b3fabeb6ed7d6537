// The harness itself, where it must say why rather than wait or hide: a program that ends
// while starting, a program that is not there, and a start on the system's own ports.
#include <gtest/gtest.h>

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

}  // namespace
