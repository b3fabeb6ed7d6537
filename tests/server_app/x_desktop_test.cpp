// The tests' own X desktops: one started in a network of its own (as the whole-system test's
// are) takes a display that no desktop outside holds, and each display's socket file leads to
// the X server of the desktop that owns it (programs of a third network reach it only so); a
// test that is killed leaves neither its X server nor its window manager running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "x_desktop.h"

extern char** environ;

namespace {

// The process listening on the socket file of `display` (":N"), -1 when none answers there.
pid_t ServerOnSocketFile(const std::string& display) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%s", display.c_str() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    if (fd >= 0) ::close(fd);
    return ok ? peer.pid : -1;
}

// True once `pid` has ended (gone, or a zombie that nobody reaped yet), within `seconds`.
bool EndsWithin(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
        if (!stat) return true;
        char state = 0;
        const bool read = std::fscanf(stat, "%*d (%*[^)]) %c", &state) == 1;
        std::fclose(stat);
        if (!read || state == 'Z' || state == 'X') return true;
        ::usleep(50 * 1000);
    }
    return false;
}

TEST(TestDesktop, AKilledTestLeavesNoDesktopRunning) {
    char self[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* argv[] = {self, "--gtest_filter=TestDesktop.DISABLED_SaysItsDisplayAndKeepsIt",
                          "--gtest_also_run_disabled_tests", nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self, &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1) {
        if (c != '\n') {
            line += c;
        } else if (line.rfind("desktop ", 0) == 0) {
            break;
        } else {
            line.clear();
        }
    }
    std::istringstream words(line);
    std::string word, display;
    pid_t server = 0, manager = 0;
    words >> word >> display >> server >> manager;
    ASSERT_GT(server, 0) << "the test's desktop said: " << line;
    ASSERT_GT(manager, 0) << "the test's desktop said: " << line;

    // Killed as a hung test is: no destructor runs.
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(EndsWithin(server, 10)) << "Xvfb " << server << " on " << display << " outlived its test";
    EXPECT_TRUE(EndsWithin(manager, 10)) << "openbox " << manager << " outlived its test";
    // What a failure left running goes now, not with the machine.
    ::kill(server, SIGKILL);
    ::kill(manager, SIGKILL);
    ::close(in[1]);
    ::close(out[0]);
}

TEST(TestDesktop, OneInANetworkOfItsOwnTakesAnotherDisplayAndEachSocketFileLeadsToItsOwner) {
    const kova_test::XDesktop* here = kova_test::TestDesktop();
    ASSERT_TRUE(here && here->ok()) << (here ? here->error() : "no desktop");
    if (::system("unshare --user --map-root-user --net true 2>/dev/null") != 0)
        GTEST_SKIP() << "this machine gives no user and network namespaces";

    // This program again, in a network of its own, with its own desktop: it says which
    // display it has and keeps it until its input closes.
    char self[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    int in[2], out[2];
    ASSERT_EQ(::pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const char* argv[] = {"unshare",
                          "--user",
                          "--map-root-user",
                          "--net",
                          self,
                          "--gtest_filter=TestDesktop.DISABLED_SaysItsDisplayAndKeepsIt",
                          "--gtest_also_run_disabled_tests",
                          nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawnp(&child, "unshare", &actions, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    std::string said, last;
    bool whole = false;
    char c = 0;
    while (!whole && ::read(out[0], &c, 1) == 1) {
        if (c != '\n') {
            last += c;
            continue;
        }
        said += last + "\n";
        whole = last.rfind("desktop ", 0) == 0;
        if (!whole) last.clear();
    }
    std::istringstream line(last);
    std::string word, there;
    pid_t thereServer = 0;
    line >> word >> there >> thereServer;

    EXPECT_FALSE(there.empty()) << "the desktop in the other network said: " << said;
    EXPECT_NE(there, here->display());
    EXPECT_EQ(ServerOnSocketFile(here->display()), here->ServerPid()) << here->display();
    if (!there.empty()) {
        EXPECT_EQ(ServerOnSocketFile(there), thereServer) << there;
    }
    ::close(in[1]);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Run only by the test above, in the other network.
TEST(TestDesktop, DISABLED_SaysItsDisplayAndKeepsIt) {
    const kova_test::XDesktop* desktop = kova_test::TestDesktop();
    ASSERT_TRUE(desktop && desktop->ok()) << (desktop ? desktop->error() : "no desktop");
    std::printf("desktop %s %d %d\n", desktop->display().c_str(), static_cast<int>(desktop->ServerPid()),
                static_cast<int>(desktop->ManagerPid()));
    std::fflush(stdout);
    char c = 0;
    while (::read(0, &c, 1) > 0) {
    }
}

}  // namespace
