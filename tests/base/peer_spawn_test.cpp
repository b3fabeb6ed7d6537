// The test peers' start: a peer dies with the thread that started it, so a test that aborts
// leaves no X server or mail server behind; a peer that is not installed says so at once.
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "peer_spawn.h"

extern char** environ;

namespace {

std::string CommandName(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(f, name);
    return name;
}

TEST(PeerSpawn, APeerEndsWithTheThreadThatStartedItAndAMissingOneIsNamed) {
    pid_t pid = -1;
    std::thread starter([&] {
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("120"), nullptr};
        ASSERT_EQ(kova_test::SpawnPeer(&pid, "sleep", nullptr, argv, environ), 0);
        // Wait until the peer runs, past the point where its death signal is set.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (CommandName(pid) != "sleep" && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    starter.join();
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    char* argv[] = {const_cast<char*>("kova-no-such-peer"), nullptr};
    EXPECT_EQ(kova_test::SpawnPeer(&pid, "kova-no-such-peer", nullptr, argv, environ), ENOENT);
}

}  // namespace
