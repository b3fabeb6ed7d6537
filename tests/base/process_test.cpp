// Starting programs: no shell, no inherited descriptors, no zombies, exit codes.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "platform/base/event.h"
#include "platform/base/process.h"
#include "platform/base/signals.h"
#include "platform/base/single_instance.h"
#include "temp_dir.h"

namespace {

using kova_test::ReadWholeFile;
using kova_test::TempDir;

// Waits for a file the spawned program writes last; the limit only stops a hang.
std::string AwaitFile(const std::string& path) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (access(path.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ReadWholeFile(path);
}

// True only for an open descriptor whose close-on-exec flag is set. A negative descriptor counts
// as false, so an absent descriptor fails the checks below.
bool CloseOnExec(int fd) { return fd >= 0 && (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

TEST(Process, SpawnedProgramHoldsNoDescriptorOfOursAndIsNoChild) {
    TempDir dir;
    // Descriptors of several kinds, one of them opened carelessly without close-on-exec.
    int careless = open(dir.file("parent-secret.txt").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(careless, 0);
    plat::Event event(true, true);
    plat::SingleInstance guard("kova-spawn-test");
    ASSERT_TRUE(guard.IsFirst());
    // Sets up the close-request descriptor checked below, and the SIGPIPE handling whose mask the
    // child reports.
    plat::InitProcessSignals();
    EXPECT_TRUE(CloseOnExec(event.fd()));
    EXPECT_TRUE(CloseOnExec(guard.RaiseRequestFd()));
    EXPECT_TRUE(CloseOnExec(plat::CloseRequestFd()));

    const std::string out = dir.file("out");
    // The script writes its descriptor list and ignored-signal mask to a temporary name, then
    // renames it. The output therefore appears under the final name only once it is complete,
    // which is what AwaitFile waits for.
    const std::string script = "ls -l /proc/self/fd > '" + out + ".tmp'; grep SigIgn /proc/self/status >> '" + out +
                               ".tmp'; mv '" + out + ".tmp' '" + out + "'";
    ASSERT_TRUE(plat::SpawnProgram("/bin/sh", {"sh", "-c", script}, true));
    std::string listing = AwaitFile(out);
    // The careless descriptor stays open until the child has written its listing, so it was open
    // the whole time the child ran.
    close(careless);
    ASSERT_NE(listing.find("SigIgn"), std::string::npos) << listing;

    std::istringstream lines(listing);
    std::string line;
    int fds = 0;
    while (std::getline(lines, line)) {
        // Each ls -l line for a descriptor ends in "N -> target". The descriptor number is the
        // last word before the arrow.
        size_t arrow = line.find(" -> ");
        if (arrow != std::string::npos) {
            std::string before = line.substr(0, arrow);
            int fd = std::atoi(before.substr(before.rfind(' ') + 1).c_str());
            std::string target = line.substr(arrow + 4);
            ++fds;
            // Only descriptors 0 to 2, or ones pointing into /proc such as the one ls opens to
            // read /proc/self/fd, may appear. Any other descriptor is one the child took over from
            // this process.
            EXPECT_TRUE(fd <= 2 || target.rfind("/proc/", 0) == 0) << "inherited: " << line;
        } else if (line.rfind("SigIgn:", 0) == 0) {
            // SigIgn is a hex mask in which bit n-1 stands for signal n. The SIGPIPE bit must be
            // clear, so the ignore set by InitProcessSignals must not carry over into the child.
            unsigned long long ignored = std::strtoull(line.c_str() + 7, nullptr, 16);
            EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << "SIGPIPE still ignored: " << line;
        }
    }
    // Descriptors 0, 1 and 2 must show up, which proves the listing was actually parsed.
    EXPECT_GE(fds, 3);
    // The program runs detached: nothing of ours is left to reap.
    int status = 0;
    // waitpid(-1) fails with ECHILD only when this process has no children left, so the spawned
    // program is not our child.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Process, SpawnReportsWhatCouldNotStart) {
    TempDir dir;
    EXPECT_FALSE(plat::SpawnProgram("/no/such/program", {}));
    // A bare name is neither searched on PATH nor handed to a shell, so it fails to start.
    EXPECT_FALSE(plat::SpawnProgram("sh", {"sh", "-c", "true"}));  // never searched, never a shell
    ASSERT_TRUE(kova_test::WriteWholeFile(dir.file("data.txt"), "not a program"));
    EXPECT_FALSE(plat::SpawnProgram(dir.file("data.txt"), {}));
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
}

TEST(Process, RunProgramGivesExitCode) {
    EXPECT_EQ(plat::RunProgram("/bin/true", {"true"}), 0);
    EXPECT_EQ(plat::RunProgram("/bin/false", {}), 1);
    EXPECT_EQ(plat::RunProgram("/bin/sh", {"sh", "-c", "exit 7"}), 7);
    // A child killed by a signal gives -1, the same as a program that could not start. The kill
    // works here because SIGPIPE has its default action again in the child.
    EXPECT_EQ(plat::RunProgram("/bin/sh", {"sh", "-c", "kill -PIPE $$"}), -1);  // SIGPIPE acts again
    EXPECT_EQ(plat::RunProgram("/no/such/program", {}), -1);
    EXPECT_EQ(plat::RunProgram("true", {}), -1);
}

TEST(Process, FindProgramOnPath) {
    const std::string sh = plat::FindProgram("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_EQ(sh.front(), '/');
    EXPECT_EQ(plat::FindProgram("/bin/sh"), "/bin/sh");
    // A relative path containing a slash is neither searched on PATH nor taken as it stands.
    EXPECT_EQ(plat::FindProgram("bin/sh"), "");
    EXPECT_EQ(plat::FindProgram("kova-no-such-program"), "");
    EXPECT_EQ(plat::FindProgram(""), "");

    TempDir dir;
    ASSERT_TRUE(kova_test::WriteWholeFile(dir.file("kova-probe"), "#!/bin/sh\n"));
    ASSERT_TRUE(kova_test::WriteWholeFile(dir.file("kova-plain"), "#!/bin/sh\n"));
    ASSERT_EQ(chmod(dir.file("kova-probe").c_str(), 0755), 0);
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    // PATH starts with empty entries and a relative folder. These are skipped, and the program is
    // found in the absolute temporary folder.
    setenv("PATH", ("::relative/dir:" + dir.path()).c_str(), 1);
    EXPECT_EQ(plat::FindProgram("kova-probe"), dir.file("kova-probe"));
    if (geteuid() != 0) {
        // kova-plain has no execute bit, so it is not found. Root passes that check, which is why
        // this is skipped for root.
        EXPECT_EQ(plat::FindProgram("kova-plain"), "");  // root may execute anything
    }
    // A PATH that was unset comes back as empty, not unset.
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
