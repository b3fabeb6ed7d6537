#pragma once
// The simulated telephone line program for a test: started with the given arguments, its two
// ends written into a modem list that $KOVA_MODEM_LIST names ("Line A", "Line B"), ended
// with SIGTERM when the object goes. The program's path comes from the build.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace kova_test {

class PhoneLineProcess {
public:
    explicit PhoneLineProcess(const std::string& program, std::vector<std::string> args = {}) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // Killed with the thread that started it, so an aborted test leaves no line behind.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], 1);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        // The program prints its modem list, then nothing more on standard output.
        std::string text;
        while (text.find("Line B =") == std::string::npos || text.back() != '\n') {
            pollfd p{out[0], POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0) break;
            char buf[512];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        close(out[0]);
        list_ = text;
        listPath_ = dir_.file("modems.conf");
        WriteWholeFile(listPath_, list_);
        setenv("KOVA_MODEM_LIST", listPath_.c_str(), 1);
    }
    ~PhoneLineProcess() {
        unsetenv("KOVA_MODEM_LIST");
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    PhoneLineProcess(const PhoneLineProcess&) = delete;
    PhoneLineProcess& operator=(const PhoneLineProcess&) = delete;

    bool ok() const { return pid_ > 0 && list_.find("Line A =") != std::string::npos && list_.find("Line B =") != std::string::npos; }
    const std::string& ModemList() const { return list_; }
    // A fault on the line breaks the call in progress.
    void Fault() const { kill(pid_, SIGUSR1); }
    // Ends the program and returns its exit status (for the tests of the program itself).
    int Stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    TempDir dir_;
    pid_t pid_ = -1;
    std::string list_;
    std::string listPath_;
};

}  // namespace kova_test
