// A telephone line on one machine: two modems on pseudo terminals that call each other, for
// running a server and a client over a modem call without modem hardware.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "line_options.h"
#include "line_trace.h"
#include "phone_line.h"

int main(int argc, char** argv) {
    phone::LineOptions options;
    bool help = false;
    std::string error;
    // A bad argument prints its reason followed by the usage, and the program exits with status 2.
    if (!phone::ParseLineOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &help, &error)) {
        std::fprintf(stderr, "phone_line: %s\n%s", error.c_str(), phone::kLineUsage);
        return 2;
    }
    if (help) {
        std::fputs(phone::kLineUsage, stdout);
        return 0;
    }
    std::FILE* traceFile = nullptr;
    if (options.tracePath == "-") {
        traceFile = stderr;
    } else if (!options.tracePath.empty()) {
        // The "e" in the mode opens the file close-on-exec in the C library used here.
        traceFile = std::fopen(options.tracePath.c_str(), "we");
        if (!traceFile) {
            std::perror(options.tracePath.c_str());
            return 1;
        }
    }
    // The signals arrive as reads in the line's loop, never in the middle of its work.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGUSR1}) sigaddset(&signals, s);
    // The signals are blocked before the signalfd is made, so their default actions never end the
    // process and they queue for the descriptor instead.
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, a write to a reader that has gone fails with an error instead of
    // ending the process.
    signal(SIGPIPE, SIG_IGN);
    const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);

    // This is the same steady clock, in microseconds, that PhoneLine::Now reads, so trace stamps
    // count from this moment.
    const auto started = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    phone::LineTrace trace(traceFile, options.decode, static_cast<phone::Micros>(started.count()));
    phone::PhoneLine line(options, trace);
    // error stays empty when only the signal descriptor failed, which is why the message falls
    // back.
    if (signalFd < 0 || !line.Create(&error)) {
        std::fprintf(stderr, "phone_line: %s\n", error.empty() ? "no signal descriptor" : error.c_str());
        return 1;
    }
    // Lines starting with # are remarks; the other two lines are the entries themselves, one per
    // end.
    std::printf("# A telephone line at %u bit/s. Modem list entries of its two ends:\n", options.bitsPerSecond);
    for (int e = 0; e < 2; ++e)
        std::printf("# Line %c answers to %s\nLine %c = %s data nosignals\n", "AB"[e], options.numbers[e].c_str(),
                    "AB"[e], line.DevicePath(e).c_str());
    std::fflush(stdout);

    // Drains every pending signal until the nonblocking read runs dry. SIGUSR1 breaks the call and
    // the loop goes on; SIGINT or SIGTERM returns false, which ends Run.
    line.Run(signalFd, [&] {
        signalfd_siginfo info{};
        while (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo != SIGUSR1) return false;
            line.Fault();
        }
        return true;
    });
    // stderr was not opened here, so it is left open.
    if (traceFile && traceFile != stderr) std::fclose(traceFile);
    close(signalFd);
    return 0;
}
