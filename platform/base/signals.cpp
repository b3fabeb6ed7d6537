/*
 * Turns SIGINT and SIGTERM into an increment of an eventfd counter, which the program's loop reads
 * on its own thread. The descriptor sits in an atomic so the signal handler reads it without a
 * lock.
 */
#include "platform/base/signals.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace plat {
namespace {

std::atomic<int> g_fd{-1};
std::once_flag g_init;
std::mutex g_handlerLock;
std::function<void()> g_handler;  // guarded by g_handlerLock

void OnCloseSignal(int) { RequestClose(); }

}  // namespace

void RequestClose() {
    int fd = g_fd.load(std::memory_order_acquire);
    if (fd < 0) return;
    // errno is restored because the handler may interrupt code about to read it; the nonblocking
    // write never stalls there.
    int saved = errno;
    uint64_t one = 1;
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;
    errno = saved;
}

void InitProcessSignals() {
    std::call_once(g_init, [] {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);

        int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (fd < 0) return;  // keep the default action: the signals still end the program
        // Stored before the handlers are installed, so an early signal finds the descriptor.
        g_fd.store(fd, std::memory_order_release);
        struct sigaction close {};
        close.sa_handler = OnCloseSignal;
        sigemptyset(&close.sa_mask);
        close.sa_flags = SA_RESTART;
        sigaction(SIGINT, &close, nullptr);
        sigaction(SIGTERM, &close, nullptr);
    });
}

int CloseRequestFd() { return g_fd.load(std::memory_order_acquire); }

void SetCloseRequestHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> l(g_handlerLock);
    g_handler = std::move(handler);
}

bool DispatchCloseRequest() {
    int fd = g_fd.load(std::memory_order_acquire);
    if (fd < 0) return false;
    uint64_t count = 0;
    // The read returns the summed count and resets it, so several signals make one dispatch; with
    // none pending it fails.
    if (read(fd, &count, sizeof count) != sizeof count || count == 0) return false;
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> l(g_handlerLock);
        // Copied under the lock and run outside it, so the handler may call SetCloseRequestHandler
        // itself.
        handler = g_handler;
    }
    if (handler) handler();
    return true;
}

}  // namespace plat
